#include <gfx/GaussianBlur.h>
#include <gfx/Image.h>
#include <gfx/PixelKernel.h>
#include <gfx/RowThreadLimit.h>

#include <testkit/Patience.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace gfx;

// Large enough that the filters split their rows over worker threads.
TEST(FiltersThreads, RowSplitGivesTheSameResultAsOneRowAtATime) {
    const int w = 300, h = 257;
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = std::uint8_t((i * 2654435761u) >> 24);
    auto image = Image::fromBuffer(Image::Format::RGBA8, w, h, std::move(px));

    auto byRows = PixelKernel::applyRows(
        *image, [](int, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
            for (std::size_t i = 0; i < in.size(); ++i)
                out[i] = std::uint8_t(255 - in[i]);
        });
    for (std::size_t i = 0; i < image->pixels().size(); ++i)
        ASSERT_EQ(byRows->pixels()[i], 255 - image->pixels()[i]);

    // Several blurs at once from different threads agree with each other.
    std::vector<std::shared_ptr<Image>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&] { result = GaussianBlur::apply(*image, 6); });
    for (auto& t : threads)
        t.join();
    for (const auto& result : results)
        EXPECT_TRUE(
            std::equal(result->pixels().begin(), result->pixels().end(), results[0]->pixels().begin()));
}

// The limit caps the row threads of every filter; 1 keeps the whole image on the calling thread.
TEST(FiltersThreads, RowThreadLimitCapsTheThreadsOfAFilter) {
    auto image = Image::fromBuffer(Image::Format::RGBA8, 64, 512, std::vector<std::uint8_t>(64 * 512 * 4, 9));
    // Without the limit each row waits (up to 10 s) for a second thread to show up: the calling
    // thread takes rows too and could otherwise finish them all before a row thread wakes.
    auto threadsUsed = [&](bool waitForHelp) {
        std::mutex mutex;
        std::set<std::thread::id> ids;
        PixelKernel::applyRows(*image, [&](int, std::span<const std::uint8_t>, std::span<std::uint8_t>) {
            {
                std::lock_guard lock(mutex);
                ids.insert(std::this_thread::get_id());
            }
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::duration<double>(testkit::kPatienceSeconds);
            while (waitForHelp && std::chrono::steady_clock::now() < deadline) {
                {
                    std::lock_guard lock(mutex);
                    if (ids.size() > 1)
                        return;
                }
                std::this_thread::yield();
            }
        });
        return ids;
    };
    RowThreadLimit::set(1);
    const auto limited = threadsUsed(false);
    RowThreadLimit::set(0);
    ASSERT_EQ(limited.size(), 1u);
    EXPECT_EQ(*limited.begin(), std::this_thread::get_id());
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(threadsUsed(true).size(), 1u);
    }
}
