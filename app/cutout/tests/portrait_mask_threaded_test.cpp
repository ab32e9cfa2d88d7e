/*
 * Follows one mask request through CoreMLManager, from requestMask to the completion, with a fake
 * source or with a segmentation whose model folder is empty. A Completion records the answer, its
 * thread and the number of events tracked so far, all under its mutex, and the test thread blocks
 * in wait() before reading them. Together they pin the order: the source answers, a missing mask
 * is tracked as a failure, then the completion runs once, off the calling thread.
 */
#include <cutout/CoreMLManager.h>
#include <cutout/KOPortraitSegmentation.h>

#include <core/DispatchQueue.h>
#include <gfx/Image.h>
#include <testkit/RecordedAnalytics.h>
#include <testkit/TemporaryFolder.h>

#include <testkit/Patience.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace cutout {

namespace {

constexpr auto kTimeout = std::chrono::duration<double>(testkit::kPatienceSeconds);

// Answers every request with `answer` on a queue of its own, and remembers that queue's thread.
class FakeMaskSource final : public PortraitMaskSource {
public:
    explicit FakeMaskSource(std::shared_ptr<gfx::Image> answer) : m_answer(std::move(answer)) {}

    void maskForImage(std::shared_ptr<const gfx::Image>, Completion complete) override {
        m_queue.async([this, complete = std::move(complete)] {
            {
                // The lock ends before complete() runs, so a completion may call thread() without
                // deadlock. The id is stored first, so a test woken by the completion finds it
                // set.
                std::lock_guard lock(m_mutex);
                m_thread = std::this_thread::get_id();
            }
            complete(m_answer);
        });
    }
    std::thread::id thread() const {
        std::lock_guard lock(m_mutex);
        return m_thread;
    }

private:
    std::shared_ptr<gfx::Image> m_answer;
    mutable std::mutex m_mutex;
    std::thread::id m_thread;
    // Declared last and so destroyed first, while the mutex, the thread id and the answer that its
    // blocks use still exist.
    core::DispatchQueue m_queue{"fake mask source"};
};

// One completion: its mask, its thread and the events tracked before it ran.
struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    int calls = 0;
    std::shared_ptr<gfx::Image> mask;
    std::thread::id thread;
    std::size_t eventsBefore = 0;

    // The returned callable keeps this object and the analytics by reference, so both must outlive
    // the request. Counting the events inside the callback is what shows that a failure was
    // tracked before the completion and not after it.
    PortraitMaskSource::Completion recorder(testkit::RecordedAnalytics& analytics) {
        return [this, &analytics](std::shared_ptr<gfx::Image> answer) {
            std::lock_guard lock(mutex);
            ++calls;
            mask = std::move(answer);
            thread = std::this_thread::get_id();
            eventsBefore = analytics.events().size();
            // Notifying under the lock keeps wait() from returning, and the condition variable
            // from being destroyed, while notify_all still runs.
            done.notify_all();
        };
    }
    bool wait() {
        std::unique_lock lock(mutex);
        // The predicate covers a completion that ran before the wait began as well as spurious
        // wake-ups. The result is false when the time runs out with no call.
        return done.wait_for(lock, kTimeout, [this] { return calls > 0; });
    }
};

std::shared_ptr<gfx::Image> photo() {
    std::vector<std::uint8_t> pixels(64 * 48 * 4, 200);
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 64, 48, std::move(pixels));
}

// Has to be set before the segmentation is created, since modelsBundlePath() takes no argument and
// reads the folder from here.
std::filesystem::path g_emptyModels;

class EmptyModelsSegmentation : public KOPortraitSegmentation {
protected:
    std::filesystem::path modelsBundlePath() const override { return g_emptyModels; }
};

} // namespace

TEST(PortraitMaskRequest, AMissingMaskIsTrackedOnTheLibraryThreadBeforeTheCompletion) {
    const std::vector<std::uint8_t> alpha(16, 255);
    const auto realMask = gfx::Image::fromMask(alpha, 4, 4);
    const struct {
        std::shared_ptr<gfx::Image> answer;
        bool isCartoon;
        std::vector<std::pair<std::string, std::string>> events;
    } cases[] = {
        {nullptr, false, {{"AICutOut_Fail", "Empty"}}},
        {nullptr, true, {{"AICutOut_Fail_Cartoon", "Empty"}}},
        {realMask, false, {}},
        {realMask, true, {}},
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case, so eventsBefore counts from zero: 1 for a missing mask,
        // 0 for a real one.
        testkit::RecordedAnalytics analytics;
        auto source = std::make_shared<FakeMaskSource>(c.answer);
        CoreMLManager manager(std::static_pointer_cast<PortraitMaskSource>(source));
        Completion completion;
        manager.requestMask(photo(), c.isCartoon, completion.recorder(analytics));
        ASSERT_TRUE(completion.wait());
        // Declared after completion, so it unlocks before the mutex it holds is destroyed.
        std::lock_guard lock(completion.mutex);
        EXPECT_EQ(completion.calls, 1);
        EXPECT_EQ(completion.mask, c.answer);
        EXPECT_EQ(completion.thread, source->thread());
        EXPECT_NE(completion.thread, std::this_thread::get_id());
        EXPECT_EQ(completion.eventsBefore, c.events.size());
        EXPECT_EQ(analytics.takeParameter("Content"), c.events);
    }
}

TEST(PortraitMaskRequest, ASegmentationWithoutModelsCompletesOnceWithNoneAndOneFailureEvent) {
    testkit::TemporaryFolder folder;
    g_emptyModels = folder.path();
    testkit::RecordedAnalytics analytics;
    Completion completion;
    {
        // The manager lives only in this block. It is gone before the checks, so a second
        // completion during its teardown would show up in calls.
        CoreMLManager manager(OrlinPortraitSegmentation::create<EmptyModelsSegmentation>());
        manager.requestMask(photo(), false, completion.recorder(analytics));
        ASSERT_TRUE(completion.wait());
    }
    std::lock_guard lock(completion.mutex);
    EXPECT_EQ(completion.calls, 1);
    EXPECT_FALSE(completion.mask);
    EXPECT_NE(completion.thread, std::this_thread::get_id());
    EXPECT_EQ(completion.eventsBefore, 1u);
    EXPECT_EQ(analytics.takeParameter("Content"),
              (std::vector<std::pair<std::string, std::string>>{{"AICutOut_Fail", "Empty"}}));
}

} // namespace cutout
