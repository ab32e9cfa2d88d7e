/*
 * Holds one process-wide observer under a mutex; setObserver swaps it, and report calls it on the
 * reporting thread.
 */
#include <gfx/SvgDrawLog.h>

#include <memory>
#include <mutex>
#include <utility>

namespace gfx {

namespace {

std::mutex s_mutex;
std::shared_ptr<const SvgDrawLog::Observer> s_observer;

} // namespace

void SvgDrawLog::setObserver(Observer observer) {
    auto installed = observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr;
    const std::lock_guard lock(s_mutex);
    s_observer = std::move(installed);
}

void SvgDrawLog::report(const Event& event) {
    std::shared_ptr<const Observer> observer;
    {
        const std::lock_guard lock(s_mutex);
        // This copy keeps the observer alive during the unlocked call, so an observer may itself
        // call setObserver without deadlock.
        observer = s_observer;
    }
    if (observer)
        (*observer)(event);
}

} // namespace gfx
