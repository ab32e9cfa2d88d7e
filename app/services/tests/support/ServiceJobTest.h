#pragma once

#include "TransferTest.h"

#include <aiservices/AIEnhancerServices.h>
#include <aiservices/RemoveServices.h>

#include <gfx/ImageDecoder.h>

namespace aiservices {

// What a feature client's completion delivered, and where.
struct JobRecord {
    mutable std::mutex mutex;
    int calls{0};
    bool onMainThread{true};
    std::shared_ptr<gfx::Image> image;
    std::optional<std::string> imagePath;
    std::optional<std::string> sourcePath;
    std::optional<KOServicesError> error;
    // The callbacks in the order they ran ("face", "complete").
    std::vector<std::string> order;

    void record(std::shared_ptr<gfx::Image> delivered, std::optional<KOServicesError> failure) {
        std::lock_guard lock(mutex);
        ++calls;
        onMainThread = onMainThread && core::RunLoop::isMainThread();
        image = std::move(delivered);
        error = failure;
        order.push_back("complete");
    }
    int callCount() const {
        std::lock_guard lock(mutex);
        return calls;
    }
};

// The feature clients against the fake server; completions record into JobRecords kept by the fixture.
class ServiceJobTest : public TransferTest {
protected:
    template <typename Client> std::shared_ptr<Client> makeService() {
        auto client = std::make_shared<Client>(transferConfiguration());
        m_services.push_back(client);
        return client;
    }
    std::shared_ptr<JobRecord> newRecord() {
        auto made = std::make_shared<JobRecord>();
        m_jobRecords.push_back(made);
        return made;
    }
    static AIEnhancerServices::Completion imageCompletion(std::shared_ptr<JobRecord> record) {
        return [record](KOServicesOutcome<std::shared_ptr<gfx::Image>> outcome) {
            if (outcome)
                record->record(std::move(*outcome), std::nullopt);
            else
                record->record(nullptr, outcome.error());
        };
    }
    static RemoveServices::Completion removeCompletion(std::shared_ptr<JobRecord> record) {
        return [record](KOServicesOutcome<RemoveServices::Result> outcome) {
            if (!outcome) {
                record->record(nullptr, outcome.error());
                return;
            }
            record->record(outcome->image, std::nullopt);
            std::lock_guard lock(record->mutex);
            record->imagePath = outcome->imagePath;
            record->sourcePath = outcome->imageName;
        };
    }

    // Waits for the completion and for a second one that must not come.
    bool untilDone(const JobRecord& record, int calls = 1) {
        bool done = core::RunLoop::main().runUntil([&] { return record.callCount() >= calls; }, 20);
        core::RunLoop::main().drainMain();
        return done;
    }
    // Lets `tries` waits between download attempts pass on the clock, counting from `downloadsBefore`, the
    // downloads the server had seen before the job started. (Read once the job runs, it may already hold
    // the job's first attempt, and the wait for one more would never end.)
    void passDownloadWaits(const KOServices& client, int tries, std::size_t downloadsBefore) {
        const auto before = downloadsBefore;
        for (int attempt = 1; attempt <= tries; ++attempt) {
            ASSERT_TRUE(untilDownloads(before + attempt));
            ASSERT_TRUE(untilWaiting(client));
            clock->advance(3);
        }
    }

    std::vector<std::string> contents(const std::string& eventName) const {
        std::vector<std::string> found;
        for (const auto& event : analytics.events()) {
            if (event.name != eventName)
                continue;
            auto content = event.parameters.find("Content");
            found.push_back(content != event.parameters.end() && content->second.asString()
                                ? *content->second.asString()
                                : std::string("<none>"));
        }
        return found;
    }
    static std::string reply(const std::string& data) { return R"({"status":"200","data":)" + data + "}"; }
    static testsupport::FakeAIServer::Reply held(const std::string& data) {
        testsupport::FakeAIServer::Reply reply{200, ServiceJobTest::reply(data)};
        reply.hold = true;
        return reply;
    }
    static std::shared_ptr<gfx::Image> decode(const std::string& bytes) {
        auto decoded = gfx::ImageDecoder::decode(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        return decoded ? decoded.value() : nullptr;
    }

    void TearDown() override {
        for (auto& weak : m_services) {
            if (auto client = weak.lock())
                client->cancel();
        }
        // A report still being sent keeps its client alive, and so does a cancelled download retry until
        // its time comes: let that time pass and wait for every client to go, so nothing of this test runs
        // on after it.
        clock->advance(10);
        EXPECT_TRUE(core::RunLoop::main().runUntil(
            [&] {
                return std::all_of(m_services.begin(), m_services.end(),
                                   [](const auto& weak) { return weak.expired(); });
            },
            20));
        TransferTest::TearDown();
    }

private:
    std::vector<std::weak_ptr<KOServices>> m_services;
    std::vector<std::shared_ptr<JobRecord>> m_jobRecords;
};

} // namespace aiservices
