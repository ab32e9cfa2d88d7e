// A vector picture in the image loader's disk cache costs what drawing it does, whatever its file's size:
// a load that allows SVG reads and draws it on the loader's queue and completes in a later turn of the
// main queue, while a bitmap still comes from the disk cache inside the call. The SVG seam records the
// thread of every check, load and drawing; no verdict here depends on how fast the machine is.
#include <net/HttpClient.h>
#include <net/ImageLoader.h>

#include <core/RunLoop.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>
#include <gfx/SvgDrawLog.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using net::ImageLoader;

// Allowed, and costly at a thumbnail's size: discs that each cover the picture.
std::string costlyIcon() {
    std::string discs;
    for (int i = 0; i < 200; ++i)
        discs += R"(<circle cx="50" cy="50" r="50" fill-opacity="0.5"/>)";
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)" + discs + "</svg>";
}

// The threads the seam saw work on `document` on: main or not, by step.
class SvgThreads {
public:
    explicit SvgThreads(std::string document) : m_document(std::move(document)) {
        gfx::SvgDrawLog::setObserver([this](const gfx::SvgDrawLog::Event& event) {
            if (std::string_view(reinterpret_cast<const char*>(event.document.data()),
                                 event.document.size()) != m_document)
                return;
            const std::lock_guard lock(m_mutex);
            m_seen.push_back({event.step, core::RunLoop::isMainThread()});
        });
    }
    ~SvgThreads() { gfx::SvgDrawLog::setObserver({}); }
    SvgThreads(const SvgThreads&) = delete;
    SvgThreads& operator=(const SvgThreads&) = delete;

    int count(gfx::SvgDrawLog::Step step, bool onMain) const {
        const std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto& [seenStep, seenOnMain] : m_seen)
            n += seenStep == step && seenOnMain == onMain;
        return n;
    }

private:
    const std::string m_document;
    mutable std::mutex m_mutex;
    std::vector<std::pair<gfx::SvgDrawLog::Step, bool>> m_seen;
};

class ImageLoaderSvgCacheTest : public ::testing::Test {
protected:
    ImageLoaderSvgCacheTest() {
        ImageLoader::Configuration configuration;
        configuration.diskCacheFolder = folder.path() / "Images";
        loader = std::make_unique<ImageLoader>(configuration, client);
    }
    ~ImageLoaderSvgCacheTest() override {
        loader.reset();
        core::RunLoop::main().drainMain();
    }

    void cache(const std::string& key, const std::string& bytes) {
        loader->diskCache().store(key, bytes);
        loader->diskCache().waitForPendingWrites();
    }

    struct Outcome {
        bool insideTheCall{false};
        bool onMain{false};
        ImageLoader::Result result;
    };
    Outcome load(const std::string& address, const ImageLoader::LoadOptions& options) {
        std::optional<ImageLoader::Result> result;
        Outcome outcome;
        loader->load(address, options, [&](const ImageLoader::Result& r) {
            outcome.onMain = core::RunLoop::isMainThread();
            result = r;
        });
        outcome.insideTheCall = result.has_value();
        EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return result.has_value(); }, 60));
        outcome.result = result.value_or(ImageLoader::Result{});
        return outcome;
    }

    static ImageLoader::LoadOptions shapeIcon(const std::string& key) {
        ImageLoader::LoadOptions options;
        options.maxPixelSize = 100;
        options.allowSvg = true;
        options.cacheKey = key;
        return options;
    }

    testkit::TemporaryFolder folder;
    net::HttpClient client;
    std::unique_ptr<ImageLoader> loader;
};

TEST_F(ImageLoaderSvgCacheTest, ACachedVectorPictureIsDrawnOffTheMainQueue) {
    const std::string icon = costlyIcon();
    cache("/shape/more/discs.svg", icon);
    const SvgThreads threads(icon);
    const auto first =
        load("https://resources.invalid/shape/more/discs.svg", shapeIcon("/shape/more/discs.svg"));
    EXPECT_FALSE(first.insideTheCall);
    EXPECT_TRUE(first.onMain);
    ASSERT_TRUE(first.result.image);
    EXPECT_EQ(first.result.cacheType, ImageLoader::CacheType::Disk);
    EXPECT_EQ(first.result.image->pixelWidth(), 100);
    for (const auto step :
         {gfx::SvgDrawLog::Step::Check, gfx::SvgDrawLog::Step::Load, gfx::SvgDrawLog::Step::Draw}) {
        EXPECT_EQ(threads.count(step, true), 0);
        EXPECT_EQ(threads.count(step, false), 1);
    }
    // Drawn once, then kept: the next load takes it from memory inside the call.
    const auto again =
        load("https://resources.invalid/shape/more/discs.svg", shapeIcon("/shape/more/discs.svg"));
    EXPECT_TRUE(again.insideTheCall);
    EXPECT_EQ(again.result.cacheType, ImageLoader::CacheType::Memory);
    EXPECT_EQ(again.result.image, first.result.image);
    EXPECT_EQ(threads.count(gfx::SvgDrawLog::Step::Draw, false), 1);
}

TEST_F(ImageLoaderSvgCacheTest, ABitmapStillComesFromTheDiskCacheInsideTheCall) {
    const auto pixels =
        gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 2, 2, std::vector<std::uint8_t>(16, 200));
    ASSERT_TRUE(pixels);
    const auto png = gfx::ImageEncoder::png(*pixels);
    ASSERT_TRUE(png);
    cache("https://resources.invalid/cover.png", std::string(png->begin(), png->end()));
    const auto cover = load("https://resources.invalid/cover.png", {});
    EXPECT_TRUE(cover.insideTheCall);
    ASSERT_TRUE(cover.result.image);
    EXPECT_EQ(cover.result.cacheType, ImageLoader::CacheType::Disk);
}

// A cached file that the model refuses is dropped and asked for again; the address here leads nowhere, so
// the load fails, in a later turn of the main queue, and nothing of it was drawn.
TEST_F(ImageLoaderSvgCacheTest, ARefusedCachedPictureIsDroppedAndFetchedAgain) {
    const std::string refused =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9"><style>rect{fill:red}</style></svg>)";
    cache("/shape/more/refused.svg", refused);
    const SvgThreads threads(refused);
    const auto outcome =
        load("http://127.0.0.1:1/shape/more/refused.svg", shapeIcon("/shape/more/refused.svg"));
    EXPECT_FALSE(outcome.insideTheCall);
    EXPECT_TRUE(outcome.onMain);
    EXPECT_FALSE(outcome.result.image);
    EXPECT_TRUE(outcome.result.error);
    EXPECT_FALSE(loader->diskCache().contains("/shape/more/refused.svg"));
    EXPECT_EQ(threads.count(gfx::SvgDrawLog::Step::Check, true), 0);
    EXPECT_EQ(threads.count(gfx::SvgDrawLog::Step::Load, false), 0);
    EXPECT_EQ(threads.count(gfx::SvgDrawLog::Step::Draw, false), 0);
}

} // namespace
