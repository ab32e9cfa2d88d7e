/*
 * Renders the same photo under different threading and demands identical bytes. The first test
 * compares one thread with many for the stages that use noise; the second runs two complete filter
 * chains at once and compares each with its result when run alone.
 */
#include "support/FilterFixtures.h"

#include <panels/ImageFilter.h>

#include <editor/LayerFilter.h>
#include <gfx/RowThreadLimit.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace panels;
using namespace filterfixtures;

namespace {

core::URL table(const char* name) {
    return core::URL::fileURL(std::filesystem::path(CORVANE_LOOKUP_TABLES_DIR) / name);
}

// Tall enough that every stage splits its rows over several threads.
std::shared_ptr<gfx::Image> tallPhoto() {
    return photoLike(128, 256);
}

} // namespace

TEST(FilterChainThreads, PositionSeededNoiseIsTheSameOnOneThreadAndOnAll) {
    const auto photo = tallPhoto();
    AdjustParams grain;
    grain.grain = 0.04;
    AdjustParams sharpGrain = grain;
    sharpGrain.sharpen = 0.5;
    // Both calls use the same inputs, so the thread limit is the one thing that differs between
    // the two lists.
    auto render = [&] {
        return std::vector{ImageFilter::adjustFilterOutput(grain, *photo),
                           ImageFilter::adjustFilterOutput(sharpGrain, *photo),
                           ImageFilter::customFilterOutput("badTV", 1, *photo),
                           ImageFilter::customFilterOutput("badTV", 0.4, *photo)};
    };
    gfx::RowThreadLimit::set(1);
    const auto single = render();
    // Zero lifts the limit again, so the second rendering may split its rows.
    gfx::RowThreadLimit::set(0);
    const auto threaded = render();
    for (std::size_t i = 0; i < single.size(); ++i) {
        ASSERT_TRUE(single[i] && threaded[i]) << i;
        EXPECT_TRUE(sameBytes(*single[i], *threaded[i])) << i;
    }
}

// Two chains running at once (the second started while the first's rows are in flight) give what each
// gives alone: the stages share nothing.
TEST(FilterChainThreads, OverlappingChainsShareNothing) {
    const auto photo = tallPhoto();
    // The two chains take different filters and different adjustments, so state leaking from one
    // into the other would change bytes.
    EditFilter sepia{"a", std::nullopt, 0.6, "sepia", table("warm.png")};
    EditFilter tv{"b", std::nullopt, 0.9, "badTV", std::nullopt};
    AdjustParams first;
    first.brightness = 0.2;
    first.grain = 0.03;
    AdjustParams second;
    second.hue = 1;
    second.sharpen = 0.4;
    using editor::LayerFilter;
    const auto aloneA = LayerFilter::filtered(photo, sepia, first);
    const auto aloneB = LayerFilter::filtered(photo, tv, second);
    for (int round = 0; round < 2; ++round) {
        std::shared_ptr<gfx::Image> a, b;
        std::thread worker([&] { a = LayerFilter::filtered(photo, sepia, first); });
        b = LayerFilter::filtered(photo, tv, second);
        // The worker writes a through a reference, so it has to be joined before a is read.
        worker.join();
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(sameBytes(*a, *aloneA));
        EXPECT_TRUE(sameBytes(*b, *aloneB));
    }
    // If both looks came out alike, swapped results would pass the comparisons above.
    EXPECT_GT(maxDifference(*aloneA, *aloneB), 20);
}
