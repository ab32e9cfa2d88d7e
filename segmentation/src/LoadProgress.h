#pragma once

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace SegMat {

// How far one model's load has come, for another thread's load to start beside it or wait for its end.
// Stages only move forward. Any thread.
class LoadProgress {
public:
    enum class Stage { Streaming, Streamed, Loaded };

    void reach(Stage stage) {
        {
            std::lock_guard lock(m_mutex);
            m_stage = std::max(m_stage, stage);
        }
        m_changed.notify_all();
    }

    void waitFor(Stage stage) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stage >= stage; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Stage m_stage = Stage::Streaming;
};

} // namespace SegMat
