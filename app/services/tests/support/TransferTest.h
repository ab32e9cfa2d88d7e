#pragma once

#include "KOServicesTest.h"

#include <net/CloudStorage.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <core/ManualClock.h>
#include <core/RunLoop.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace aiservices {

// What the completions of a callback-form download delivered, and on which thread.
struct DownloadRecord : std::enable_shared_from_this<DownloadRecord> {
    mutable std::mutex mutex;
    int calls{0};
    std::shared_ptr<gfx::Image> image;
    std::optional<std::vector<std::string>> urlStrings;
    std::optional<KOServicesError> error;
    std::thread::id thread;

    KOServices::DownloadCompletion single() {
        return [self = shared_from_this()](
                   core::Expected<std::shared_ptr<gfx::Image>, KOServicesError> outcome) {
            std::lock_guard lock(self->mutex);
            self->recordCall();
            if (outcome)
                self->image = std::move(*outcome);
            else
                self->error = outcome.error();
        };
    }
    KOServices::DownloadResultsCompletion several() {
        return [self = shared_from_this()](
                   core::Expected<KOServices::DownloadedResults, KOServicesError> outcome) {
            std::lock_guard lock(self->mutex);
            self->recordCall();
            if (outcome) {
                self->urlStrings = std::move(outcome->urlStrings);
                self->image = std::move(outcome->image);
            } else {
                self->error = outcome.error();
            }
        };
    }
    // Under the lock: a new call replaces what the one before delivered.
    void recordCall() {
        ++calls;
        image.reset();
        urlStrings.reset();
        error.reset();
        thread = std::this_thread::get_id();
    }
    int callCount() const {
        std::lock_guard lock(mutex);
        return calls;
    }
    std::optional<KOServicesError> lastError() const {
        std::lock_guard lock(mutex);
        return error;
    }
    std::shared_ptr<gfx::Image> lastImage() const {
        std::lock_guard lock(mutex);
        return image;
    }
    std::optional<std::vector<std::string>> lastURLs() const {
        std::lock_guard lock(mutex);
        return urlStrings;
    }
    std::thread::id lastThread() const {
        std::lock_guard lock(mutex);
        return thread;
    }
};

// Clients whose storage is the fake server's, on a manual clock, with the documents folder in a
// temporary home. Completions record into DownloadRecords that the fixture keeps alive, so a late
// completion never reaches a finished test.
class TransferTest : public KOServicesTest {
protected:
    void SetUp() override {
        KOServicesTest::SetUp();
        m_previousClock = core::RunLoop::main().clock();
        core::RunLoop::main().setClock(clock);
    }

    void TearDown() override {
        // No wait of this test may fire in a later one.
        for (auto& weak : m_clients) {
            if (auto client = weak.lock())
                client->cancel();
        }
        KOServicesTest::TearDown();
        core::RunLoop::main().setClock(m_previousClock);
    }

    KOServices::Configuration transferConfiguration() {
        auto given = configuration();
        given.storage = &storage;
        return given;
    }
    // With the fake server's storage; `given` for the rest, when given.
    std::shared_ptr<KOServices>
    makeTransferClient(std::optional<KOServices::Configuration> given = std::nullopt) {
        if (given)
            given->storage = &storage;
        auto client = makeClient(given ? *given : transferConfiguration());
        m_clients.push_back(client);
        return client;
    }
    std::shared_ptr<DownloadRecord> record() {
        auto made = std::make_shared<DownloadRecord>();
        m_records.push_back(made);
        return made;
    }

    // Pumps the main queue until `client` waits for its next attempt. A wait that came due clears itself
    // on the global queue a moment later: after advancing the clock, first wait for the next attempt's
    // GET (untilDownloads), then for its wait.
    bool untilWaiting(const KOServices& client) {
        return core::RunLoop::main().runUntil([&] { return client.isWaitingToDownload(); }, 20);
    }
    void setReachable(bool reachable) {
        source->setReachable(reachable);
        EXPECT_TRUE(
            core::RunLoop::main().runUntil([&] { return reachability->isReachable() == reachable; }, 20));
    }
    bool untilCalled(const DownloadRecord& record, int calls = 1) {
        return core::RunLoop::main().runUntil([&] { return record.callCount() >= calls; }, 20);
    }
    bool untilDownloads(std::size_t count) {
        return core::RunLoop::main().runUntil([&] { return server.downloadRequests().size() >= count; }, 20);
    }

    // The debug lines since `offset` that hold `text`, from `text` on.
    std::vector<std::string> debugLines(const std::string& text, std::size_t offset = 0) const {
        std::vector<std::string> found;
        for (const auto& line : logLines("DEBUG", offset)) {
            auto at = line.find(text);
            if (at != std::string::npos)
                found.push_back(line.substr(at));
        }
        return found;
    }

    // A w × h image of one colour; opaque or with the given alpha.
    static std::shared_ptr<gfx::Image> solid(int width, int height, std::uint8_t red, std::uint8_t green,
                                             std::uint8_t blue,
                                             std::optional<std::uint8_t> alpha = std::nullopt) {
        std::vector<std::uint8_t> pixels;
        for (int i = 0; i < width * height; ++i) {
            pixels.push_back(red);
            pixels.push_back(green);
            pixels.push_back(blue);
            pixels.push_back(alpha.value_or(255));
        }
        return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels, 0,
                                      !alpha.has_value());
    }
    static std::string png(const gfx::Image& image) {
        auto bytes = gfx::ImageEncoder::png(image);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }
    static std::string pngOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return png(*solid(4, 3, red, green, blue));
    }

    std::shared_ptr<core::ManualClock> clock{std::make_shared<core::ManualClock>()};
    testkit::TemporaryFolder documentsHome{testkit::TemporaryFolder::asHome()};
    net::CloudStorage storage{server.storageURL(), server.publicBaseURL(), net::HttpClient::shared()};

private:
    std::shared_ptr<core::Clock> m_previousClock;
    std::vector<std::weak_ptr<KOServices>> m_clients;
    std::vector<std::shared_ptr<DownloadRecord>> m_records;
};

} // namespace aiservices
