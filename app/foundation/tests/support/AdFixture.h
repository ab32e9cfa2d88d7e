#pragma once

// A screen on the manual clock with the scripted ads and consent services, and a GADManager whose
// remote configuration comes from a loopback server that counts its requests. The program's log goes
// to a file that the test reads back.

#include <foundation/ads/AdTestMode.h>
#include <foundation/ads/GADManager.h>

#include <services/Ads.h>
#include <services/Consent.h>
#include <services/RecordingAds.h>
#include <services/RecordingConsent.h>

#include <net/HttpClient.h>
#include <net/RemoteConfig.h>

#include <ui/ViewController.h>

#include <core/Logger.h>
#include <core/RunLoop.h>

#include <testkit/LoopbackServer.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace foundation {

// The remote-configuration document on 127.0.0.1, with the number of requests it answered.
class AdConfigServer {
public:
    AdConfigServer() {
        m_server.server().Get("/config.json", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            response.status = m_status;
            response.set_content(m_document, "application/json");
            ++m_requests;
        });
        m_server.start();
    }

    void serve(int status, std::string document) {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_document = std::move(document);
    }
    int requests() const { return m_requests; }
    std::string url() const { return m_server.url("/config.json"); }

private:
    std::mutex m_mutex;
    int m_status{200};
    std::string m_document{"{}"};
    std::atomic<int> m_requests{0};
    testkit::LoopbackServer m_server;
};

// One line of the program's log.
struct AdLogLine {
    std::string level; // "DEBUG", "INFO", "ERROR"
    std::string function;
    std::string message;
};

class AdFixture : public testkit::ScreenTest {
protected:
    // `fetchInterval`: seconds a fetched configuration stays fresh (0: every reload asks the server).
    explicit AdFixture(double fetchInterval = 0) : m_fetchInterval(fetchInterval) {}

    void SetUp() override {
        services::Ads::setShared(ads);
        services::Consent::setShared(consent);
        remote =
            std::make_unique<net::RemoteConfig>(server.url(), m_fetchInterval, home / "remote.json", client);
        GADManager::setShared(GADManager::create(remote.get()));
        ASSERT_TRUE(core::Logger::setLogFile(home / "APP.log"));
        root = ui::make<ui::ViewController>();
        present(root);
    }

    void TearDown() override {
        core::RunLoop::main().drainMain();
        core::Logger::closeLogFile();
        setIsTest(false);
        // The next manager must not point at this test's configuration service.
        GADManager::setShared(nullptr);
        services::Ads::setShared(nullptr);
        services::Consent::setShared(nullptr);
    }

    // Waits (in real time; the clock stands still) until the server was asked `count` times and the
    // manager has no reload on its way; false when it was asked more often.
    bool waitForConfigRequests(int count) {
        bool reached = runUntil(
            [&] { return server.requests() >= count && !GADManager::shared().isReloadingRemoteConfig(); },
            10);
        runTurns(3);
        return reached && server.requests() == count;
    }

    // The log lines written so far by `function`.
    std::vector<AdLogLine> logLines(const std::string& function) const {
        std::vector<AdLogLine> lines;
        std::istringstream text(home.read("APP.log").value_or(""));
        std::string line;
        const std::string marker = " " + function + ": ";
        while (std::getline(text, line)) {
            auto at = line.find(marker);
            auto open = line.find(" [");
            auto close = line.find("] ");
            if (at == std::string::npos || open == std::string::npos || close == std::string::npos)
                continue;
            lines.push_back(
                {line.substr(open + 2, close - open - 2), function, line.substr(at + marker.size())});
        }
        return lines;
    }

    // The ad-unit ids of the recorded calls named `operation`, in order.
    std::vector<std::string> requested(const std::string& operation) const {
        std::vector<std::string> ids;
        for (const auto& call : ads->calls()) {
            if (call.operation == operation)
                ids.push_back(call.adUnitID);
        }
        return ids;
    }

    testkit::TemporaryFolder home{testkit::TemporaryFolder::asHome()};
    AdConfigServer server;
    net::HttpClient client;
    std::unique_ptr<net::RemoteConfig> remote;
    std::shared_ptr<services::RecordingAds> ads{std::make_shared<services::RecordingAds>()};
    std::shared_ptr<services::RecordingConsent> consent{std::make_shared<services::RecordingConsent>()};
    std::shared_ptr<ui::ViewController> root;

private:
    double m_fetchInterval;
};

} // namespace foundation
