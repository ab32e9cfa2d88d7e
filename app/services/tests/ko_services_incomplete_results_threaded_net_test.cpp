// A result that ends before its picture does is a failed result: never a grey picture, never copied to the
// documents folder. Results are decoded off the main queue, which stays free meanwhile.
#include "support/TransferTest.h"

#include <core/DispatchQueue.h>
#include <core/FileManager.h>

#include <testkit/Gate.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace aiservices {
namespace {

namespace fs = std::filesystem;

void appendLittleEndian16(std::string& out, int value) {
    out += char(value & 0xff);
    out += char((value >> 8) & 0xff);
}

// A baseline greyscale JPEG declaring `width` × `height` whose scan stops after a few hundred bytes, with
// no end marker: 322 bytes that a lenient decoder fills out with grey.
std::string jpegHeaderOf(int width, int height) {
    std::string bytes("\xff\xd8\xff\xdb\x00\x43\x00", 7);
    bytes += std::string(64, '\x01');
    bytes += std::string("\xff\xc0\x00\x0b\x08", 5);
    bytes += {char(height >> 8), char(height & 0xff), char(width >> 8), char(width & 0xff)};
    bytes += std::string("\x01\x01\x11\x00", 4);
    // One code of one bit in each table: every block is a zero DC difference and an end of block.
    for (char tableClass : {'\x00', '\x10'})
        bytes += std::string("\xff\xc4\x00\x14", 4) + tableClass + '\x01' + std::string(15, '\0') + '\0';
    bytes += std::string("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 10);
    bytes.resize(322, '\0');
    return bytes;
}

// The same JPEG's headers, then two bytes of scan data and its end marker: whole-looking, but its data
// stops at the marker long before the picture is whole.
std::string jpegStoppingAtItsEndOf(int width, int height) {
    std::string bytes = jpegHeaderOf(width, height).substr(0, 138);
    return bytes + std::string("\x00\x00\xff\xd9", 4);
}

// A `width` × `height` GIF of four colours. Its codes are three bits wide throughout: a clear code before
// every two pixels.
std::string gifOf(int width, int height) {
    std::string bytes = "GIF89a";
    appendLittleEndian16(bytes, width);
    appendLittleEndian16(bytes, height);
    bytes += std::string("\x81\x00\x00", 3);
    bytes += std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12);
    bytes += '\x2c';
    for (int value : {0, 0, width, height})
        appendLittleEndian16(bytes, value);
    bytes += std::string("\x00\x02", 2);
    std::string codes;
    std::uint32_t pending = 0;
    int bits = 0;
    auto put = [&](int code) {
        pending |= std::uint32_t(code) << bits;
        for (bits += 3; bits >= 8; bits -= 8, pending >>= 8)
            codes += char(pending & 0xff);
    };
    constexpr int kClear = 4;
    constexpr int kEnd = 5;
    for (int i = 0; i < width * height; ++i) {
        if (i % 2 == 0)
            put(kClear);
        put((i / width + i) % 4);
    }
    put(kEnd);
    if (bits > 0)
        codes += char(pending & 0xff);
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::string block = codes.substr(at, 255);
        bytes += char(block.size());
        bytes += block;
    }
    return bytes + std::string("\x00\x3b", 2);
}

// A lossy WebP of `width` × `height` noise.
std::string webpOf(int width, int height) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 4 == 3 ? 255 : std::uint8_t(random());
    auto image = gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels, 0, true);
    auto encoded = gfx::ImageEncoder::webp(*image, 0.8);
    return encoded ? std::string(encoded->begin(), encoded->end()) : std::string();
}

std::string firstHalf(const std::string& bytes) {
    return bytes.substr(0, bytes.size() / 2);
}

// Where each decode of a client ran; decodes wait at the gate while it is held. Shared with the decoder,
// which may run after the test's end.
struct DecodeWatch {
    std::mutex mutex;
    std::vector<bool> onMain;
    bool held{false};
    testkit::Gate gate;

    std::vector<bool> decodesOnMain() {
        std::lock_guard lock(mutex);
        return onMain;
    }
};

class IncompleteResultTest : public TransferTest {
protected:
    // A client whose results go through the standard decoding, watched by `watch`.
    std::shared_ptr<KOServices> makeWatchedClient(std::shared_ptr<DecodeWatch> watch) {
        auto given = configuration();
        given.resultDecoder = [watch](const fs::path& file) {
            bool held = false;
            {
                std::lock_guard lock(watch->mutex);
                watch->onMain.push_back(core::DispatchQueue::main().isCurrent());
                held = watch->held;
            }
            if (held)
                watch->gate.wait();
            return KOServices::standardResultDecoding(file);
        };
        return makeTransferClient(given);
    }

    // Files anywhere under `folder`.
    static std::vector<fs::path> filesUnder(const fs::path& folder) {
        std::vector<fs::path> files;
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file())
                files.push_back(fs::relative(it->path(), folder));
        return files;
    }

    std::size_t errorLines(const std::string& text, std::size_t offset) const {
        std::size_t count = 0;
        for (const auto& line : logLines("ERROR", offset))
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
};

TEST_F(IncompleteResultTest, AResultThatEndsBeforeItsPictureIsAFailedResultAndIsNeverCopied) {
    struct Case {
        const char* what;
        std::string path;
        std::string bytes;
        std::string contentType;
    };
    const std::string gif = gifOf(64, 48);
    const std::string webp = webpOf(64, 64);
    const std::vector<Case> cases = {
        {"a 322-byte JPEG declaring 7000 x 5700", "results/2024-01-01/header.jpg", jpegHeaderOf(7000, 5700),
         "image/jpeg"},
        {"a 142-byte JPEG declaring 7000 x 5700 whose data stops at its end marker",
         "results/2024-01-01/stops.jpg", jpegStoppingAtItsEndOf(7000, 5700), "image/jpeg"},
        {"a GIF cut in its frame", "results/2024-01-01/cut.gif", firstHalf(gif), "image/gif"},
        {"a WebP cut in half", "results/2024-01-01/cut.webp", firstHalf(webp), "image/webp"},
    };
    ASSERT_EQ(cases[0].bytes.size(), 322u);
    ASSERT_EQ(cases[1].bytes.size(), 142u);
    auto watch = std::make_shared<DecodeWatch>();
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        server.publish(item.path, item.bytes, item.contentType);
        const auto offset = logSize();

        // One download with tries left: refused at the first, never tried again.
        auto single = record();
        auto client = makeWatchedClient(watch);
        client->download(item.path, 2, single->single());
        ASSERT_TRUE(untilCalled(*single));
        EXPECT_EQ(single->lastError(), KOServicesError::outputEmpty());
        EXPECT_FALSE(single->lastImage());
        EXPECT_EQ(single->lastThread(), std::this_thread::get_id());

        // A poll with budget left: refused at the first poll.
        auto poll = record();
        auto polling = makeWatchedClient(watch);
        polling->downloadResults({item.path}, 6, std::nullopt, poll->several());
        ASSERT_TRUE(untilCalled(*poll));
        EXPECT_EQ(poll->lastError(), KOServicesError::outputEmpty());
        EXPECT_FALSE(poll->lastImage());

        EXPECT_EQ(server.downloadCount(item.path), 2u);
        // The reason is in the log, once per download.
        EXPECT_EQ(errorLines("a result does not decode whole", offset), 2u);
    }
    EXPECT_EQ(filesUnder(documentsHome.path() / "Documents"), std::vector<fs::path>{});
    EXPECT_EQ(filesUnder(core::FileManager::temporaryDirectory()), std::vector<fs::path>{});

    // The same GIF and WebP whole are results, and kept.
    const std::vector<Case> wholes = {
        {"the GIF whole", "results/2024-01-01/whole.gif", gif, "image/gif"},
        {"the WebP whole", "results/2024-01-01/whole.webp", webp, "image/webp"}};
    for (const auto& item : wholes) {
        SCOPED_TRACE(item.what);
        server.publish(item.path, item.bytes, item.contentType);
        auto done = record();
        auto client = makeWatchedClient(watch);
        client->download(item.path, 0, done->single());
        ASSERT_TRUE(untilCalled(*done));
        EXPECT_TRUE(done->lastImage());
        EXPECT_EQ(documentsHome.read("Documents/" + item.path), item.bytes);
    }
    EXPECT_EQ(watch->decodesOnMain(), std::vector<bool>(cases.size() * 2 + wholes.size(), false));
}

TEST_F(IncompleteResultTest, TheMainQueueRunsOnWhileAResultDecodesAndTheOutcomeArrivesThere) {
    server.publish("results/2024-01-01/whole.png", pngOf(10, 20, 30));
    auto watch = std::make_shared<DecodeWatch>();
    watch->held = true;
    auto client = makeWatchedClient(watch);
    auto done = record();
    client->download("results/2024-01-01/whole.png", 0, done->single());

    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return watch->gate.waiting() == 1; }, 20));
    bool mainRan = false;
    core::DispatchQueue::main().async([&] { mainRan = true; });
    EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return mainRan; }, 20));
    EXPECT_EQ(done->callCount(), 0);

    watch->gate.open();
    ASSERT_TRUE(untilCalled(*done));
    ASSERT_TRUE(done->lastImage());
    EXPECT_EQ(done->lastImage()->pixelWidth(), 4);
    EXPECT_EQ(done->lastThread(), std::this_thread::get_id());
    EXPECT_EQ(watch->decodesOnMain(), std::vector<bool>{false});
    // A whole result is still kept in the documents folder.
    EXPECT_EQ(documentsHome.read("Documents/results/2024-01-01/whole.png"), pngOf(10, 20, 30));
    EXPECT_EQ(filesUnder(core::FileManager::temporaryDirectory()), std::vector<fs::path>{});
}

TEST_F(IncompleteResultTest, ACancelWhileAResultDecodesEndsItWithCancel) {
    server.publish("results/2024-01-01/whole.png", pngOf(10, 20, 30));
    for (bool poll : {false, true}) {
        SCOPED_TRACE(poll ? "poll" : "single download");
        auto watch = std::make_shared<DecodeWatch>();
        watch->held = true;
        auto client = makeWatchedClient(watch);
        auto done = record();
        if (poll)
            client->downloadResults({"results/2024-01-01/whole.png"}, 6, std::nullopt, done->several());
        else
            client->download("results/2024-01-01/whole.png", 3, done->single());
        ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return watch->gate.waiting() == 1; }, 20));

        client->cancel();
        watch->gate.open();
        ASSERT_TRUE(untilCalled(*done));
        EXPECT_EQ(done->lastError(), KOServicesError::cancel());
        EXPECT_FALSE(done->lastImage());
        EXPECT_FALSE(client->isWaitingToDownload());
        clock->advance(10);
        core::RunLoop::main().drainMain();
        EXPECT_EQ(done->callCount(), 1);
    }
    EXPECT_EQ(server.downloadCount("results/2024-01-01/whole.png"), 2u);
}

} // namespace
} // namespace aiservices
