/*
 * Measures a few strings on the main thread, then lets six threads lay out, measure and draw the
 * same strings at the same time, and expects each thread to get the main thread's sizes.
 */
#include <gfx/Context.h>
#include <gfx/Font.h>
#include <gfx/ImageRenderer.h>
#include <gfx/TextLayout.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace gfx;

TEST(TextLayoutThreads, WorkersMeasureAndDrawLikeTheMainThread) {
    const std::vector<std::string> strings = {"Hello", "Threads measure text", "Ünïcödé", "😀 emoji",
                                              "1234567890"};
    std::vector<Size> expected;
    for (const auto& s : strings)
        expected.push_back(TextLayout::measure(AttributedString(s), {80, TextLayout::unlimited}));

    std::vector<std::vector<Size>> results(6);
    std::vector<std::thread> workers;
    // The vector already has all six elements, so no reference moves while threads run, and each
    // thread writes only its own element.
    for (auto& result : results) {
        workers.emplace_back([&] {
            for (int round = 0; round < 10; ++round) {
                for (const auto& s : strings) {
                    TextLayout layout(AttributedString(s), {80, TextLayout::unlimited});
                    // One round is enough for the sizes: each result then has as many entries as
                    // expected, in the same order.
                    if (round == 0)
                        result.push_back(layout.size());
                    ImageRenderer({90, 60}, 2).image([&](Context& c) { layout.draw(c, {0, 0}); });
                }
                Font::named("Inter-Medium", 14)->lineHeight();
            }
        });
    }
    for (auto& w : workers)
        w.join();
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
}
