/*
 * Exercises an image cache held in memory and one kept on disk, both bounded by a size limit. The
 * memory test follows the running cost through stores, lookups and removals. The disk tests work
 * in a temporary folder, and wait for pending writes before they touch file times, since stored
 * data can be read before its file exists.
 */
#include <net/ImageDiskCache.h>
#include <net/ImageMemoryCache.h>

#include <gfx/Image.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using net::ImageDiskCache;
using net::ImageMemoryCache;

// One byte per pixel, so a 10 by 10 image costs 100. The cast comes before the multiplication,
// which keeps it out of int range.
std::shared_ptr<gfx::Image> grey(int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height, 128);
    return gfx::Image::fromPixels(gfx::Image::Format::Gray8, width, height, pixels);
}

TEST(ImageMemoryCacheTest, LeastRecentlyUsedGoFirstOnceTheCostPassesTheLimit) {
    ImageMemoryCache cache(250);
    auto a = grey(10, 10), b = grey(10, 10), c = grey(10, 10);
    EXPECT_EQ(ImageMemoryCache::cost(*a), 100u);
    cache.store("a", a);
    cache.store("b", b);
    EXPECT_EQ(cache.image("a"), a); // a is now the most recently used
    // The cost would reach 300, over 250, so b goes: the lookup above made a the more recent.
    cache.store("c", c);
    EXPECT_EQ(cache.image("b"), nullptr);
    EXPECT_EQ(cache.image("a"), a);
    EXPECT_EQ(cache.image("c"), c);
    EXPECT_EQ(cache.totalCost(), 200u);

    // Replacing a key replaces its cost; an image costlier than the whole limit is not kept.
    cache.store("a", grey(5, 10));
    // 50 for the new a plus 100 for c.
    EXPECT_EQ(cache.totalCost(), 150u);
    cache.store("huge", grey(20, 20));
    EXPECT_EQ(cache.image("huge"), nullptr);
    EXPECT_EQ(cache.count(), 2u);
    cache.remove("c");
    EXPECT_EQ(cache.totalCost(), 50u);
    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.totalCost(), 0u);
}

TEST(ImageDiskCacheTest, WrittenBytesReadBackAtOnceAndAfterReopening) {
    testkit::TemporaryFolder folder;
    {
        // The inner scope destroys this cache before the folder is opened again, so the second one
        // can only find what reached the disk.
        ImageDiskCache cache(folder / "cache", 1 << 20, 3600);
        cache.store("https://host/a.png", "AAAA");
        // Readable before the writer got to it.
        EXPECT_EQ(cache.data("https://host/a.png"), "AAAA");
        cache.store("https://host/a.png", "BBBB");
        EXPECT_EQ(cache.data("https://host/a.png"), "BBBB");
        EXPECT_FALSE(cache.data("https://host/other.png"));
    }
    ImageDiskCache reopened(folder / "cache", 1 << 20, 3600);
    EXPECT_EQ(reopened.data("https://host/a.png"), "BBBB");
    EXPECT_EQ(reopened.path("https://host/a.png").filename().string().size(), 32u);
    reopened.remove("https://host/a.png");
    EXPECT_FALSE(reopened.contains("https://host/a.png"));
}

TEST(ImageDiskCacheTest, TrimDropsExpiredFilesThenTheOldestBeyondTheLimit) {
    testkit::TemporaryFolder folder;
    // Four files of 40 bytes come to exactly 160, which is not yet past the limit.
    ImageDiskCache cache(folder / "cache", 160, 3600);
    for (const char* key : {"a", "b", "c", "expired"})
        cache.store(key, std::string(40, 'x'));
    // Setting a file's time throws if the file is missing, so the writes must finish first.
    cache.waitForPendingWrites();
    auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(cache.path("a"), now - std::chrono::seconds(30));
    std::filesystem::last_write_time(cache.path("b"), now - std::chrono::seconds(20));
    std::filesystem::last_write_time(cache.path("c"), now - std::chrono::seconds(10));
    // Two hours is 7200 seconds, beyond the 3600 allowed.
    std::filesystem::last_write_time(cache.path("expired"), now - std::chrono::hours(2));
    cache.trim();
    EXPECT_FALSE(cache.contains("expired"));
    for (const char* key : {"a", "b", "c"})
        EXPECT_TRUE(cache.contains(key)) << key;

    // Growing past the limit removes the oldest files, down to half the limit.
    cache.store("d", std::string(40, 'x'));
    // 120 + 40 + 40 = 200 exceeds 160, so a, b and c go, leaving 80. No trim() call is needed
    // here.
    cache.store("e", std::string(40, 'x'));
    cache.waitForPendingWrites();
    for (const char* key : {"a", "b", "c"})
        EXPECT_FALSE(cache.contains(key)) << key;
    EXPECT_TRUE(cache.contains("d"));
    EXPECT_TRUE(cache.contains("e"));

    cache.clear();
    EXPECT_FALSE(cache.contains("d"));
}

} // namespace
