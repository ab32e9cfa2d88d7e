// A storage that answers result downloads as an attacker would: each reply ends in a clear failure, with
// memory bounded and nothing fetched from anywhere else.
#include "support/TransferTest.h"

#include <core/FileManager.h>

#include <testkit/LoopbackServer.h>
#include <testkit/MemoryBound.h>
#include <testkit/PeakMemory.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

namespace aiservices {
namespace {

std::uint32_t crc32Of(const std::string& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string bigEndian(std::uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string chunk(const std::string& type, const std::string& data) {
    return bigEndian(std::uint32_t(data.size())) + type + data + bigEndian(crc32Of(type + data));
}

// A few hundred bytes declaring a `width` × `height` RGB picture.
std::string pngHeaderOf(std::uint32_t width, std::uint32_t height) {
    const std::string header = bigEndian(width) + bigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", std::string(64, '\0')) + chunk("IEND", "");
}

class HostileStorageTest : public TransferTest {
protected:
    HostileStorageTest() {
        elsewhere.server().Get(R"(/.*)", [this](const httplib::Request&, httplib::Response& response) {
            ++elsewhereRequests;
            response.set_content(pngOf(1, 2, 3), "image/png");
        });
        elsewhere.start();
        auto& routes = hostile.server();
        routes.Get("/public/results/redirect.png",
                   [this](const httplib::Request&, httplib::Response& response) {
                       response.set_redirect(elsewhere.url("/results/redirect.png"));
                   });
        routes.Get("/public/results/oversized.png", [](const httplib::Request&, httplib::Response& response) {
            // Announced at 33 MiB; the little that is sent costs nothing to make.
            response.set_content_provider(
                std::size_t(33) << 20, "image/png",
                [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    const std::string block(std::min<std::size_t>(length, 65536), '\0');
                    (void)offset;
                    return sink.write(block.data(), block.size());
                });
        });
        routes.Get("/public/results/drip.png", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("image/png", [this](std::size_t, httplib::DataSink& sink) {
                // A byte at a time, far below the pace the download asks for, until the client gives up.
                if (stopping || !sink.is_writable())
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return sink.write("\x89", 1);
            });
        });
        routes.Get("/public/results/fine.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(pngOf(1, 2, 3), "image/png");
        });
        routes.Get("/public/results/page.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body>Sign in to continue</body></html>", "text/html");
        });
        routes.Get("/public/results/huge.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(pngHeaderOf(7000, 6000), "image/png"); // 42 megapixels
        });
        hostile.start();
        hostileStorage = std::make_unique<net::CloudStorage>(
            hostile.url("/storage/"), hostile.url("/public/"), net::HttpClient::shared());
        // A one-second window, so the drip runs out in a moment rather than half a minute.
        hostileStorage->setDownloadPace({100, 1});
    }
    ~HostileStorageTest() override { stopping = true; }

    std::shared_ptr<KOServices> makeHostileClient() {
        auto given = configuration();
        given.storage = hostileStorage.get();
        auto client = makeClient(given);
        clients.push_back(client);
        return client;
    }

    std::atomic<bool> stopping{false};
    std::atomic<int> elsewhereRequests{0};
    testkit::LoopbackServer elsewhere;
    testkit::LoopbackServer hostile;
    std::unique_ptr<net::CloudStorage> hostileStorage;
    std::vector<std::shared_ptr<KOServices>> clients;
};

TEST_F(HostileStorageTest, EveryHostileReplyEndsInAClearFailureWithMemoryBounded) {
    struct Case {
        const char* path;
        KOServicesError error;
    };
    const KOServicesError downloadTimeout = KOServicesError::timeout(KOServicesError::Timeout::download);
    // One ordinary download first: what the first one in a process sets up (the HTTP client's threads and
    // connection cache, the TLS library, the decoders' tables) is the process's, not a hostile reply's.
    {
        auto client = makeHostileClient();
        auto done = record();
        client->download("results/fine.png", 0, done->single());
        ASSERT_TRUE(untilCalled(*done));
        ASSERT_TRUE(done->lastImage());
        // Its mirror copy goes, so that what is left below is the hostile replies' only.
        std::filesystem::remove_all(documentsHome / "Documents" / "results");
    }
    for (const auto& item : {
             // Another origin is never asked.
             Case{"results/redirect.png", KOServicesError::networkError()},
             // Refused from its announced length, before the body.
             Case{"results/oversized.png", KOServicesError::outputEmpty()},
             // Too slow to finish: the time-out of its last try.
             Case{"results/drip.png", downloadTimeout},
             // Not an image, on its last try.
             Case{"results/page.png", downloadTimeout},
             // Over the 40-megapixel limit, refused before its pixels are made.
             Case{"results/huge.png", KOServicesError::outputEmpty()},
         }) {
        SCOPED_TRACE(item.path);
        const testkit::PeakMemory memory;
        auto client = makeHostileClient();
        auto done = record();
        client->download(item.path, 0, done->single());
        ASSERT_TRUE(untilCalled(*done));
        EXPECT_EQ(done->callCount(), 1);
        EXPECT_EQ(done->lastError(), item.error);
        EXPECT_FALSE(done->lastImage());
        std::printf("[ memory   ] %-24s +%.1f MiB\n", item.path, double(memory.growth()) / (1 << 20));
        EXPECT_LT(memory.growth(), testkit::memoryBound(32u << 20));
    }
    EXPECT_EQ(elsewhereRequests, 0);
    // No temporary download and no mirror copy is left.
    std::vector<std::string> left;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(core::FileManager::temporaryDirectory()))
        if (entry.is_regular_file())
            left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(documentsHome / "Documents" / "results"));
}

} // namespace
} // namespace aiservices
