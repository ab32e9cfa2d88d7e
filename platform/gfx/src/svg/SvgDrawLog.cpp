#include <gfx/SvgDrawLog.h>

#include <memory>
#include <mutex>
#include <utility>

namespace gfx {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<const SvgDrawLog::Observer> observer;
};

// Never destroyed: a drawing on a global queue may still report while this process exits.
Installed& installed() {
    static auto* state = new Installed;
    return *state;
}

} // namespace

void SvgDrawLog::setObserver(Observer observer) {
    auto made = observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr;
    Installed& state = installed();
    const std::lock_guard lock(state.mutex);
    state.observer = std::move(made);
}

void SvgDrawLog::report(const Event& event) {
    std::shared_ptr<const Observer> observer;
    {
        Installed& state = installed();
        const std::lock_guard lock(state.mutex);
        observer = state.observer;
    }
    if (observer)
        (*observer)(event);
}

} // namespace gfx
