/*
 * Makes a chain of half-size pictures, each from the one before, and keeps them for later calls.
 * level() builds on the calling thread, while request() queues the same work on one background
 * thread shared by the process and then calls whoever waits. m_building is held for a whole build,
 * m_mutex only for brief access to the lists, so built() need not wait while pixels are halved.
 * Where both are needed, m_building is taken first.
 */
#include "ImageLevels.h"

#include <gfx/RowThreads.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>

namespace gfx {

namespace {

std::atomic<std::uint64_t> s_builds{0};

// Halves premultiplied BGRA pixels: each output pixel is the rounded mean of a 2×2 block (a
// 1-pixel-wide or -high source keeps that axis).
std::shared_ptr<const Image> halve(const Image& source) {
    const int sw = source.pixelWidth();
    const int sh = source.pixelHeight();
    const int w = std::max(1, sw / 2);
    const int h = std::max(1, sh / 2);
    // On an axis one pixel long the step is 0, so the same pixel is counted twice and the mean
    // stays right.
    const int dx = sw > 1 ? 1 : 0;
    const int dy = sh > 1 ? 1 : 0;
    std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
    forEachRowRange(
        h,
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                const std::uint8_t* r0 = source.row(std::min(sh - 1, 2 * y));
                const std::uint8_t* r1 = source.row(std::min(sh - 1, 2 * y + dy));
                std::uint8_t* o = out.data() + std::size_t(y) * w * 4;
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* a = r0 + std::size_t(std::min(sw - 1, 2 * x)) * 4;
                    const std::uint8_t* b = a + dx * 4;
                    const std::uint8_t* c = r1 + std::size_t(std::min(sw - 1, 2 * x)) * 4;
                    const std::uint8_t* d = c + dx * 4;
                    // Adding 2 before the shift rounds to nearest: 10, 10, 11 and 12 sum to 43,
                    // and 45 >> 2 is 11, where 43 >> 2 would be 10.
                    for (int k = 0; k < 4; ++k)
                        o[k] = std::uint8_t((a[k] + b[k] + c[k] + d[k] + 2) >> 2);
                    o += 4;
                }
            }
        },
        64);
    // Relaxed is enough for a plain count that orders no other memory.
    s_builds.fetch_add(1, std::memory_order_relaxed);
    return Image::fromBuffer(Image::Format::BGRA8Premultiplied, w, h, std::move(out), source.isOpaque());
}

// One background thread for level building, so that a frame never waits for a large image.
class LevelWorker {
public:
    static LevelWorker& shared() {
        static LevelWorker worker;
        return worker;
    }

    void post(std::function<void()> job) {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

    // Jobs still queued are dropped and their callbacks never run; a job already running is waited
    // for.
    ~LevelWorker() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_jobs.clear();
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    LevelWorker() : m_thread([this] { run(); }) {}

    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_stopping)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // Runs without the lock, so that others can post meanwhile.
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping{false};
    // Declared last, so that the mutex, the queue and the flag exist before run() starts using
    // them.
    std::thread m_thread;
};

} // namespace

std::uint64_t ImageLevels::buildCount() {
    return s_builds.load(std::memory_order_relaxed);
}

std::shared_ptr<const Image> ImageLevels::built(int n) const {
    std::lock_guard lock(m_mutex);
    return n >= 1 && n <= int(m_levels.size()) ? m_levels[n - 1] : nullptr;
}

std::shared_ptr<const Image> ImageLevels::buildUpTo(const std::shared_ptr<const Image>& base, int n) {
    std::lock_guard building(m_building);
    std::shared_ptr<const Image> current;
    int have = 0;
    {
        std::lock_guard lock(m_mutex);
        // Counted again under m_building, since another thread may have added levels after the
        // caller looked.
        have = int(m_levels.size());
        current = have > 0 ? m_levels.back() : base;
    }
    // With two levels there and n = 4, this makes levels 3 and 4. Each is stored as soon as it is
    // done, so built() can return it before the rest are ready.
    for (int k = have + 1; k <= n; ++k) {
        auto next = halve(*current);
        if (!next)
            return nullptr;
        std::lock_guard lock(m_mutex);
        m_levels.push_back(next);
        current = next;
    }
    std::lock_guard lock(m_mutex);
    return m_levels[n - 1];
}

std::shared_ptr<const Image> ImageLevels::level(const std::shared_ptr<const Image>& base, int n) {
    if (n <= 0)
        return base;
    if (auto done = built(n))
        return done;
    return buildUpTo(base, n);
}

bool ImageLevels::request(const std::shared_ptr<const Image>& base, int n, std::function<void()> ready) {
    {
        std::lock_guard lock(m_mutex);
        if (n <= int(m_levels.size()))
            return false;
        m_waiters.push_back({n, std::move(ready)});
        // A job for this level or a higher one was posted before and will serve this waiter too:
        // asking for 3 and then 2 posts one job.
        if (n <= m_requested)
            return true;
        m_requested = n;
    }
    // The job keeps the pixels alive only while it runs.
    LevelWorker::shared().post([this, base, n] {
        // `base` also keeps `this` alive, as its pixels own these levels.
        buildUpTo(base, n);
        std::vector<Waiter> due;
        {
            std::lock_guard lock(m_mutex);
            // Moves the waiters whose level is now there to the back; the others stay in the list
            // for a later job.
            auto split = std::partition(m_waiters.begin(), m_waiters.end(),
                                        [&](const Waiter& w) { return w.level > int(m_levels.size()); });
            due.assign(std::make_move_iterator(split), std::make_move_iterator(m_waiters.end()));
            m_waiters.erase(split, m_waiters.end());
        }
        // Called after the lock is released, so that a callback may ask for levels again without a
        // deadlock. Their order is not fixed, as the partition is not stable.
        for (auto& waiter : due)
            if (waiter.ready)
                waiter.ready();
    });
    return true;
}

} // namespace gfx
