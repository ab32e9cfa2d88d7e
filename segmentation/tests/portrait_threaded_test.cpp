// The portrait segmentation class over the generated test models (see engine_test.cpp): the square the
// photo is fitted into, the crop back to the photo's frame, the queue's order and cancellation, and that
// every failure (missing models, a photo too thin to fit, memory running out) completes with null.
#include <OrlinSegmentation/OrlinPortraitSegmentation.h>

#include <gfx/Image.h>
#include <tesselo/log.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

// OpenCV runs inference on TBB worker threads. Neither library is instrumented, so ThreadSanitizer sees
// the memory copies inside them but not the synchronisation around them; what they call is not watched.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libopencv_dnn.so\n"
           "called_from_lib:libtbb.so\n";
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Log lines from the engine, written on the objects' queues.
std::mutex g_logMutex;
std::string g_log;

void captureLog(const char* format, va_list args) {
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    std::lock_guard lock(g_logMutex);
    g_log += line;
}

std::unique_ptr<testkit::TemporaryFolder> g_root;
fs::path g_testBundle;
fs::path g_emptyBundle;

class TestModelSegmentation : public OrlinPortraitSegmentation {
protected:
    fs::path modelsBundlePath() const override { return g_testBundle; }
};

class MissingModelSegmentation : public OrlinPortraitSegmentation {
protected:
    fs::path modelsBundlePath() const override { return g_emptyBundle; }
};

// Runs out of memory making the mask buffer of the request whose photo is `failingWidth` wide.
class OutOfMemorySegmentation : public TestModelSegmentation {
public:
    int failingWidth = 0;

protected:
    SegMat::ImageBuffer CGImageToImageData(const gfx::Image& image, gfx::Size size) const override {
        m_failNext = image.pixelWidth() == failingWidth;
        return TestModelSegmentation::CGImageToImageData(image, size);
    }
    SegMat::ImageBuffer output(int width, int height) const override {
        if (m_failNext)
            throw std::bad_alloc();
        return TestModelSegmentation::output(width, height);
    }

private:
    mutable bool m_failNext = false; // only touched on the object's queue
};

// Records the scheduling of the thread that reads the models' location (the loading thread).
class NiceRecordingSegmentation : public TestModelSegmentation {
public:
    mutable std::atomic<int> loadNice{-100};
    mutable std::atomic<int> loadPolicy{-1};

protected:
    fs::path modelsBundlePath() const override {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        if (errno == 0)
            loadNice = nice;
        loadPolicy = sched_getscheduler(0);
        return TestModelSegmentation::modelsBundlePath();
    }
};

// Shows the square a photo is fitted into.
class SquareSegmentation : public OrlinPortraitSegmentation {
public:
    using OrlinPortraitSegmentation::resizeImageTo512x512;
    using OrlinPortraitSegmentation::Square;
};

// Collects completions from the queue's thread.
struct Completions {
    struct Entry {
        int index;
        std::thread::id thread;
        std::shared_ptr<gfx::Image> mask;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Entry> entries;

    OrlinPortraitSegmentation::Completion recorder(int index) {
        return [this, index](std::shared_ptr<gfx::Image> mask) {
            std::lock_guard lock(mutex);
            entries.push_back({index, std::this_thread::get_id(), std::move(mask)});
            changed.notify_all();
        };
    }

    bool waitForCount(size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 120s, [&] { return entries.size() >= count; });
    }
};

// A photo of w × h pixels: rows above `split` white, the rest black; opaque.
std::shared_ptr<gfx::Image> photo(int width, int height, int split, double scale = 1) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            uint8_t v = y < split ? 255 : 0;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    auto image = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels));
    return scale == 1 ? image : image->withScale(scale, gfx::Image::Orientation::Up);
}

uint8_t alphaAt(const gfx::Image& mask, int x, int y) {
    return mask.row(y)[x];
}

// Alpha inside the test models' foreground: 0.1 · (normalised white) + 0.5 · 255 · 0.00392.
const int kForeground = static_cast<int>((0.1 * (255 * 0.017125 - 2.1179342) + 0.5 * 255 * 0.00392) * 255);

// Waits (without sleeping a fixed time) until the object is gone, so no queue work outlives the test.
void waitUntilDestroyed(std::weak_ptr<OrlinPortraitSegmentation> object) {
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!object.expired() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(object.expired());
}

class PortraitSegmentationTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        TESSELO::log_set_callback(captureLog);
        g_root = std::make_unique<testkit::TemporaryFolder>();
        g_testBundle = *g_root / "Models.bundle";
        g_emptyBundle = *g_root / "Empty.bundle";
        fs::create_directories(g_testBundle);
        fs::create_directories(g_emptyBundle);
        fs::copy_file(fs::path(ORLIN_TEST_MODEL_DIR) / "test_seg.model",
                      g_testBundle / "portrait_seg_v5.1.model");
        fs::copy_file(fs::path(ORLIN_TEST_MODEL_DIR) / "test_matting.model",
                      g_testBundle / "portrait_matting_v5.1.model");
    }
    static void TearDownTestSuite() { g_root.reset(); }

    void SetUp() override {
        std::lock_guard lock(g_logMutex);
        g_log.clear();
    }
};

TEST_F(PortraitSegmentationTest, RequestsMadeRightAfterCreationCompleteAfterTheLoadInOrderOnTheQueue) {
    Completions done;
    auto segmentation = OrlinPortraitSegmentation::create<TestModelSegmentation>();
    const int sizes[][2] = {{64, 64}, {120, 40}, {40, 120}, {33, 77}, {200, 150}};
    for (int i = 0; i < 5; ++i)
        segmentation->maskForImage(photo(sizes[i][0], sizes[i][1], sizes[i][1]), done.recorder(i));
    ASSERT_TRUE(done.waitForCount(5));

    std::lock_guard lock(done.mutex);
    for (int i = 0; i < 5; ++i) {
        const auto& entry = done.entries[static_cast<size_t>(i)];
        EXPECT_EQ(entry.index, i);
        EXPECT_EQ(entry.thread, done.entries[0].thread);
        EXPECT_NE(entry.thread, std::this_thread::get_id());
        ASSERT_TRUE(entry.mask);
        EXPECT_EQ(entry.mask->pixelWidth(), sizes[i][0]);
        EXPECT_EQ(entry.mask->pixelHeight(), sizes[i][1]);
        // The models were loaded before the first request ran: the whole-white photo is foreground.
        EXPECT_NEAR(alphaAt(*entry.mask, sizes[i][0] / 2, sizes[i][1] / 2), kForeground, 2);
    }
    std::weak_ptr<OrlinPortraitSegmentation> weak = segmentation;
    segmentation.reset();
    waitUntilDestroyed(weak);
}

TEST_F(PortraitSegmentationTest, MaskCoversThePhotosFrameWithBlackPixelsAndTheMatteAsAlpha) {
    // Photos white above `split`, black below: the test models make white foreground and black
    // background, so the mask's split shows where the photo's rows went.
    struct Case {
        int width, height, split;
        double scale;
    };
    const Case cases[] = {
        {1000, 500, 250, 1}, // drawn at (0, 128) with size 512 × 256 in the square
        {500, 1000, 500, 1}, // drawn at (128, 0) with size 256 × 512
        {300, 300, 150, 1},  // fills the square
        {400, 200, 100, 2},  // 200 × 100 points: the mask has the size in points
        {301, 97, 60, 1},    // fitted at 512 × 165, centred at whole pixels (row 173)
    };
    Completions done;
    auto segmentation = OrlinPortraitSegmentation::create<TestModelSegmentation>();
    for (size_t i = 0; i < std::size(cases); ++i)
        segmentation->maskForImage(photo(cases[i].width, cases[i].height, cases[i].split, cases[i].scale),
                                   done.recorder(static_cast<int>(i)));
    ASSERT_TRUE(done.waitForCount(std::size(cases)));

    std::lock_guard lock(done.mutex);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto& mask = done.entries[i].mask;
        ASSERT_TRUE(mask);
        const int width = static_cast<int>(c.width / c.scale), height = static_cast<int>(c.height / c.scale);
        const int split = static_cast<int>(c.split / c.scale);
        EXPECT_EQ(mask->pixelWidth(), width);
        EXPECT_EQ(mask->pixelHeight(), height);
        EXPECT_EQ(mask->scale(), 1.0);
        ASSERT_EQ(mask->format(), gfx::Image::Format::A8);

        // Away from the split (a few pixels of interpolation), foreground above and background below,
        // right up to the frame: the square around the photo repeats its edges and is cut away exactly,
        // so the first and last columns and the first row are the photo's, with no seam.
        const int margin = std::max(width, height) / 40 + 2;
        for (int x : {0, 1, width / 3, width - 2, width - 1}) {
            for (int y : {0, 1, split - margin})
                EXPECT_NEAR(alphaAt(*mask, x, y), kForeground, 3) << x << "," << y;
            for (int y : {split + margin, height - 2, height - 1})
                EXPECT_EQ(alphaAt(*mask, x, y), 0) << x << "," << y;
        }
    }
}

TEST_F(PortraitSegmentationTest, FailuresCompleteWithNullAfterALogLineAndTheObjectLivesOn) {
    // Without models: no mask at all rather than a transparent one that would erase the cut-out.
    {
        Completions done;
        auto segmentation = OrlinPortraitSegmentation::create<MissingModelSegmentation>();
        segmentation->maskForImage(photo(90, 60, 60), done.recorder(0));
        segmentation->maskForImage(photo(60, 90, 90), done.recorder(1));
        ASSERT_TRUE(done.waitForCount(2));
        std::lock_guard lock(done.mutex);
        for (const auto& entry : done.entries)
            EXPECT_FALSE(entry.mask);
        std::lock_guard logLock(g_logMutex);
        EXPECT_EQ(g_log, "start!\nhandle is invalild\nmask request failed!\n"
                         "start!\nhandle is invalild\nmask request failed!\n");
        g_log.clear();
    }

    // With models: a photo too thin to fit into the square, then memory running out in the middle of
    // a job; the next request still gets its mask.
    Completions done;
    auto segmentation = OrlinPortraitSegmentation::create<OutOfMemorySegmentation>();
    segmentation->failingWidth = 120;
    segmentation->maskForImage(photo(20000, 10, 10), done.recorder(0));
    segmentation->maskForImage(photo(10, 400, 400), done.recorder(1));
    segmentation->maskForImage(photo(120, 80, 80), done.recorder(2));
    segmentation->maskForImage(photo(80, 80, 80), done.recorder(3));
    ASSERT_TRUE(done.waitForCount(4));
    {
        std::lock_guard lock(done.mutex);
        EXPECT_FALSE(done.entries[0].mask);
        EXPECT_FALSE(done.entries[1].mask); // 13 × 512 in the square
        EXPECT_FALSE(done.entries[2].mask);
        ASSERT_TRUE(done.entries[3].mask);
        EXPECT_NEAR(alphaAt(*done.entries[3].mask, 40, 40), kForeground, 2);
    }
    std::lock_guard logLock(g_logMutex);
    // After the load's own lines.
    EXPECT_TRUE(g_log.ends_with("init done!\ninput format error!\ninput format error!\n"
                                "mask memory malloc error!\nstart!\nrun done!\n"))
        << g_log;
    std::weak_ptr<OrlinPortraitSegmentation> weak = segmentation;
    segmentation.reset();
    waitUntilDestroyed(weak);
}

TEST_F(PortraitSegmentationTest, CancelledRequestsNeverComplete) {
    Completions done;
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool blocking = false, released = false;

    auto segmentation = OrlinPortraitSegmentation::create<MissingModelSegmentation>();
    // The first request holds the queue until the others are cancelled.
    segmentation->maskForImage(photo(20, 20, 20), [&](std::shared_ptr<gfx::Image>) {
        std::unique_lock lock(gateMutex);
        blocking = true;
        gateChanged.notify_all();
        gateChanged.wait_for(lock, 60s, [&] { return released; });
    });
    {
        std::unique_lock lock(gateMutex);
        ASSERT_TRUE(gateChanged.wait_for(lock, 60s, [&] { return blocking; }));
    }
    segmentation->maskForImage(photo(20, 20, 20), done.recorder(1));
    segmentation->maskForImage(photo(20, 20, 20), done.recorder(2));
    segmentation->cancelAllOperations();
    segmentation->maskForImage(photo(20, 20, 20), done.recorder(3));
    {
        std::lock_guard lock(gateMutex);
        released = true;
        gateChanged.notify_all();
    }
    ASSERT_TRUE(done.waitForCount(1));
    std::lock_guard lock(done.mutex);
    ASSERT_EQ(done.entries.size(), 1u);
    EXPECT_EQ(done.entries[0].index, 3);
}

TEST_F(PortraitSegmentationTest, TheSquareAroundThePhotoMirrorsItsEdgesThenFadesToTheirMeanColour) {
    // Every pixel of the photo differs: red and green carry the column, blue and alpha the row.
    auto gradient = [](int width, int height) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(x >> 8);
                p[2] = static_cast<uint8_t>(y);
                p[3] = 255;
            }
        }
        return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels));
    };
    // The photo's mirror is kept in full this far out, and is the backdrop colour from this far out.
    constexpr int kMirrored = 4, kBackdrop = 20;
    struct Case {
        int width, height;
    };
    // Wide and tall photos, a margin of a few pixels, and margins several times the fitted side.
    const Case cases[] = {{1000, 500}, {500, 1000}, {512, 500}, {512, 60}, {40, 512}, {3000, 100}};
    SquareSegmentation segmentation;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto square = segmentation.resizeImageTo512x512(*gradient(c.width, c.height));
        ASSERT_TRUE(square);
        const int side = OrlinPortraitSegmentation::kSide;
        auto pixel = [&](int x, int y) { return square->pixels.row(y) + static_cast<size_t>(x) * 4; };
        // Where a square coordinate lands in the photo: mirrored at the photo's first and last pixel.
        auto inside = [](int index, int first, int length) {
            int offset = index - first;
            const int period = 2 * (length - 1);
            offset %= period;
            if (offset < 0)
                offset += period;
            return first + (offset < length ? offset : period - offset);
        };
        // The backdrop: the mean colour of the fitted photo's outermost pixels.
        double sum[3] = {};
        int count = 0;
        for (int y = square->top; y < square->top + square->height; ++y) {
            for (int x = square->left; x < square->left + square->width; ++x) {
                if (y != square->top && y != square->top + square->height - 1 && x != square->left &&
                    x != square->left + square->width - 1)
                    continue;
                for (int channel = 0; channel < 3; ++channel)
                    sum[channel] += pixel(x, y)[channel];
                ++count;
            }
        }
        uint8_t backdrop[3];
        for (int channel = 0; channel < 3; ++channel)
            backdrop[channel] = static_cast<uint8_t>(std::lround(sum[channel] / count));
        auto isBackdrop = [&](const uint8_t* got) {
            for (int channel = 0; channel < 3; ++channel) {
                if (std::abs(got[channel] - backdrop[channel]) > 1)
                    return false;
            }
            return got[3] == 255;
        };
        int mirroredWrong = 0, backdropWrong = 0, fadeWrong = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const int outside = std::max({square->top - y, y - (square->top + square->height - 1),
                                              square->left - x, x - (square->left + square->width - 1), 0});
                if (outside == 0)
                    continue;
                const uint8_t* got = pixel(x, y);
                const uint8_t* mirror =
                    pixel(inside(x, square->left, square->width), inside(y, square->top, square->height));
                if (outside <= kMirrored) {
                    mirroredWrong += std::memcmp(got, mirror, 4) != 0;
                } else if (outside >= kBackdrop) {
                    backdropWrong += !isBackdrop(got);
                } else {
                    // Between the mirror and the backdrop, and opaque.
                    for (int channel = 0; channel < 3; ++channel)
                        fadeWrong += got[channel] < std::min(mirror[channel], backdrop[channel]) ||
                                     got[channel] > std::max(mirror[channel], backdrop[channel]);
                    fadeWrong += got[3] != 255;
                }
            }
        }
        EXPECT_EQ(mirroredWrong, 0);
        EXPECT_EQ(backdropWrong, 0);
        EXPECT_EQ(fadeWrong, 0);
        // Not the edge repeated: just outside the photo is its second row or column, not its first.
        if (square->top > 0) {
            EXPECT_EQ(std::memcmp(pixel(side / 2, square->top - 1), pixel(side / 2, square->top + 1), 4), 0);
        }
        if (square->left > 0) {
            EXPECT_EQ(std::memcmp(pixel(square->left - 1, side / 2), pixel(square->left + 1, side / 2), 4),
                      0);
        }
        // Far out in a wide margin, neither the photo nor its twin: the backdrop.
        if (square->top >= kBackdrop) {
            EXPECT_TRUE(isBackdrop(pixel(side / 2, 0)));
        }
    }
}

TEST_F(PortraitSegmentationTest, TheSharedObjectIsMadeOnceAndLoadsOnceAsBatchWork) {
    const int loadsBefore = SegMat::seg_matting_load_count();
    std::vector<std::future<std::shared_ptr<NiceRecordingSegmentation>>> askers;
    for (int i = 0; i < 4; ++i)
        askers.push_back(std::async(std::launch::async, [] {
            return OrlinPortraitSegmentation::share<NiceRecordingSegmentation>();
        }));
    std::vector<std::shared_ptr<NiceRecordingSegmentation>> shared;
    for (auto& asker : askers)
        shared.push_back(asker.get());
    ASSERT_TRUE(shared.front());
    for (const auto& object : shared)
        EXPECT_EQ(object, shared.front());
    // Asked for as the base class, the same object; as another class, none.
    EXPECT_EQ(OrlinPortraitSegmentation::share(), shared.front());
    EXPECT_FALSE(OrlinPortraitSegmentation::share<MissingModelSegmentation>());

    // Requests made while it loads wait for that load; later ones never load again.
    Completions done;
    for (int i = 0; i < 3; ++i)
        OrlinPortraitSegmentation::share()->maskForImage(photo(60, 40, 40), done.recorder(i));
    ASSERT_TRUE(done.waitForCount(3));
    {
        std::lock_guard lock(done.mutex);
        for (const auto& entry : done.entries) {
            ASSERT_TRUE(entry.mask);
            EXPECT_NEAR(alphaAt(*entry.mask, 30, 20), kForeground, 2);
        }
    }
    EXPECT_EQ(SegMat::seg_matting_load_count(), loadsBefore + 1);

    // The load ran as batch work at the asker's nice value (a raised one starved it while requests
    // waited); an object of its own loads with its queue's scheduling.
    errno = 0;
    const int ours = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    ASSERT_EQ(errno, 0);
    EXPECT_EQ(shared.front()->loadPolicy.load(), SCHED_BATCH);
    EXPECT_EQ(shared.front()->loadNice.load(), ours);
    auto own = OrlinPortraitSegmentation::create<NiceRecordingSegmentation>();
    Completions ownDone;
    own->maskForImage(photo(60, 40, 40), ownDone.recorder(0));
    ASSERT_TRUE(ownDone.waitForCount(1));
    EXPECT_EQ(own->loadNice.load(), ours);
    EXPECT_EQ(own->loadPolicy.load(), SCHED_OTHER);
    EXPECT_EQ(SegMat::seg_matting_load_count(), loadsBefore + 2);
    std::weak_ptr<OrlinPortraitSegmentation> weak = own;
    own.reset();
    waitUntilDestroyed(weak);
}

// The shared object's models, from a folder whose first model takes a while to read.
class HeavyModelSegmentation : public OrlinPortraitSegmentation {
protected:
    fs::path modelsBundlePath() const override { return ORLIN_HEAVY_TEST_BUNDLE; }
};

// A program may end (the window closed, main returning) in its first seconds, while the shared object
// still loads its models on a thread of its own, inside the networks' library: no static object may be
// torn down under that thread, and the process ends cleanly (under the sanitizers, too).
TEST(SharedSegmentationDeathTest, AProcessEndingWhileTheSharedLoadRunsEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int loadsBefore = SegMat::seg_matting_load_count();
            auto shared = OrlinPortraitSegmentation::share<HeavyModelSegmentation>();
            if (!shared)
                std::_Exit(3);
            // The load has begun (the count goes up as it starts); the heavy model keeps it going.
            const auto deadline = std::chrono::steady_clock::now() + 60s;
            while (SegMat::seg_matting_load_count() == loadsBefore) {
                if (std::chrono::steady_clock::now() > deadline)
                    std::_Exit(4);
                std::this_thread::yield();
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(PortraitSegmentationTest, AMissingPhotoCompletesWithNull) {
    Completions done;
    auto segmentation = OrlinPortraitSegmentation::create<MissingModelSegmentation>();
    segmentation->maskForImage(nullptr, done.recorder(0));
    ASSERT_TRUE(done.waitForCount(1));
    std::lock_guard lock(done.mutex);
    EXPECT_FALSE(done.entries[0].mask);
}

// Set once something the load made has been torn down.
std::atomic<bool> g_loadMadeTornDown{false};

// Stands in for what a load makes on its way, as the networks' layer registry: a static object, so the
// exit tears it down, slowly enough for a run still using it to notice.
struct MadeByTheLoad {
    ~MadeByTheLoad() {
        g_loadMadeTornDown = true;
        std::this_thread::sleep_for(300ms);
    }
};

// Stands in for a mask run that takes long inside the networks and uses what the load made.
class EndlessRequestSegmentation : public OrlinPortraitSegmentation {
public:
    static inline std::atomic<bool> s_running{false};

protected:
    fs::path modelsBundlePath() const override {
        static MadeByTheLoad made;
        return {};
    }
    SegMat::ImageBuffer CGImageToImageData(const gfx::Image&, gfx::Size) const override {
        s_running = true;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (g_loadMadeTornDown)
                std::_Exit(8);
            std::this_thread::sleep_for(1ms);
        }
        // Reached only when the exit waits for the run.
        std::_Exit(9);
    }
};

// The window closed while a cut-out runs: the run is abandoned and the process ends at once, with the
// status it exits with, before anything the run uses is torn down under it.
TEST(SharedSegmentationDeathTest, AProcessEndingWhileARequestRunsEndsAtOnceWithItsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto shared = OrlinPortraitSegmentation::share<EndlessRequestSegmentation>();
            if (!shared)
                std::_Exit(3);
            shared->maskForImage(photo(60, 40, 40), {});
            const auto deadline = std::chrono::steady_clock::now() + 60s;
            while (!EndlessRequestSegmentation::s_running) {
                if (std::chrono::steady_clock::now() > deadline)
                    std::_Exit(4);
                std::this_thread::yield();
            }
            std::exit(5);
        },
        testing::ExitedWithCode(5), "");
}

} // namespace
