#pragma once

#include <aiservices/KOServices.h>

#include <net/HttpClient.h>
#include <net/ManualReachabilitySource.h>
#include <net/Reachability.h>

#include <core/Logger.h>
#include <core/RunLoop.h>
#include <core/Task.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/TemporaryFolder.h>

#include "FakeAIServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace aiservices {

// What a job run by the tests ended with.
template <typename T> struct Outcome {
    std::optional<T> value;
    std::optional<KOServicesError> error;
    // An exception of another kind (its text).
    std::optional<std::string> other;
};

// A job running in a task; finished() turns true once its outcome is in.
template <typename T> class Job {
public:
    explicit Job(std::function<T()> body) : m_state(std::make_shared<State>()) {
        m_task = core::Task::run([state = m_state, body = std::move(body)] {
            Outcome<T> outcome;
            try {
                outcome.value = body();
            } catch (const KOServicesError& error) {
                outcome.error = error;
            } catch (const std::exception& error) {
                outcome.other = error.what();
            }
            std::lock_guard lock(state->mutex);
            state->outcome = std::move(outcome);
        });
    }

    bool finished() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->outcome.has_value();
    }
    Outcome<T> outcome() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->outcome.value_or(Outcome<T>{});
    }
    const core::Task& task() const { return *m_task; }

private:
    struct State {
        std::mutex mutex;
        std::optional<Outcome<T>> outcome;
    };
    std::shared_ptr<State> m_state;
    std::optional<core::Task> m_task;
};

// Clients against a fake AI server on a reachable network, with the log in a file of the test's own.
// After each test neither the log nor the analytics hold a secret, a uid or token the server saw, or
// anything registered with forbid().
class KOServicesTest : public ::testing::Test {
protected:
    static constexpr const char* kAppVersion = "9.8.7";
    static constexpr const char* kFunctionName = "ko/eraser/predict/";

    void SetUp() override {
        ASSERT_TRUE(core::Logger::setLogFile(logFile()));
        reachability = std::make_shared<net::Reachability>(source);
    }

    void TearDown() override {
        server.release();
        core::RunLoop::main().runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; },
                                       20);
        core::RunLoop::main().drainMain();
        core::Logger::closeLogFile();
        auto log = logText();
        std::vector<std::string> secrets = {tokenSecrets.suffix, tokenSecrets.key, tokenSecrets.iv};
        for (const auto& request : server.requests()) {
            if (request.uid)
                secrets.push_back(*request.uid);
            if (request.token)
                secrets.push_back(*request.token);
        }
        secrets.insert(secrets.end(), forbidden.begin(), forbidden.end());
        for (const auto& secret : secrets) {
            EXPECT_EQ(log.find(secret), std::string::npos) << "the log shows \"" << secret << "\"";
            for (const auto& event : analytics.events()) {
                for (const auto& [key, value] : event.parameters) {
                    auto text = value.asString() ? *value.asString() : std::string();
                    EXPECT_EQ(text.find(secret), std::string::npos) << event.name << " shows " << secret;
                }
            }
        }
    }

    KOServices::Configuration configuration() {
        KOServices::Configuration configuration;
        configuration.host = server.baseURL();
        configuration.translationURL = server.translationBaseURL();
        configuration.secrets = {tokenSecrets.suffix, tokenSecrets.key, tokenSecrets.iv};
        configuration.appVersion = kAppVersion;
        configuration.requestTimeoutSeconds = 5;
        configuration.reachability = reachability;
        return configuration;
    }
    std::shared_ptr<KOServices> makeClient(std::optional<KOServices::Configuration> given = std::nullopt) {
        return std::make_shared<KOServices>("corvane_test/upload/", kFunctionName, 30,
                                            given ? *given : configuration());
    }

    // Pumps the main queue (where replies arrive) until the job is done.
    template <typename T> Outcome<T> wait(const Job<T>& job) {
        // A job that never ends fails the test instead of hanging it.
        EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return job.finished(); }, 20));
        if (job.finished())
            job.task().wait();
        return job.outcome();
    }
    template <typename T> Outcome<T> run(std::function<T()> body) { return wait(Job<T>(std::move(body))); }

    Outcome<KOServices::Dictionary> request(KOServices& client, const std::string& path,
                                            const KOServices::Dictionary& parameters,
                                            bool reportError = true) {
        auto url = server.baseURL() + path;
        return run<KOServices::Dictionary>([&client, url, parameters, reportError] {
            return client.requestKOService(url, parameters, reportError);
        });
    }

    // Drops the test's hold on `client` and waits until it is gone: a report it started keeps it alive
    // until the report ended, so afterwards every report it would send is in.
    void release(std::shared_ptr<KOServices>& client) {
        std::weak_ptr<KOServices> weak = client;
        client.reset();
        EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return weak.expired(); }, 20));
    }

    std::filesystem::path logFile() const { return home / "APP.log"; }
    std::string logText() const { return home.read("APP.log").value_or(""); }
    // Lines of the log at `level` ("ERROR", "INFO", "DEBUG") written since `offset`.
    std::vector<std::string> logLines(const std::string& level, std::size_t offset = 0) const {
        std::vector<std::string> lines;
        auto text = logText();
        std::size_t start = std::min(offset, text.size());
        while (start < text.size()) {
            auto end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            auto line = text.substr(start, end - start);
            if (line.find(" [" + level + "] ") != std::string::npos)
                lines.push_back(line);
            start = end + 1;
        }
        return lines;
    }
    std::size_t logSize() const { return logText().size(); }
    void forbid(std::string text) { forbidden.push_back(std::move(text)); }

    testkit::TemporaryFolder home;
    testkit::RecordedAnalytics analytics;
    const testsupport::FakeAIServer::Secrets tokenSecrets{"test-origin-0017x", "TestTokenKey0016",
                                                          "TestTokenIV00016"};
    testsupport::FakeAIServer server{tokenSecrets};
    std::shared_ptr<net::ManualReachabilitySource> source{
        std::make_shared<net::ManualReachabilitySource>(true)};
    std::shared_ptr<net::Reachability> reachability;
    std::vector<std::string> forbidden;
};

} // namespace aiservices
