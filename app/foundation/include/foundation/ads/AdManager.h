#pragma once

#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

namespace foundation {

// What a per-format ad manager offers GADManager. Main thread only.
class AdManager {
public:
    using Callback = std::function<void(bool)>;

    virtual ~AdManager() = default;

    // Presents an ad over `from`; `wait` loads one on the spot when none is cached. What each callback
    // reports per outcome is the manager's to say.
    virtual void show(const std::shared_ptr<ui::ViewController>& from, bool wait, Callback willShow,
                      Callback willEnd, Callback didEnd) = 0;
    // Whether an ad is cached and can be shown at once.
    virtual bool isReady() const = 0;
    // Loads one more ad; `complete` gets true when one arrived.
    virtual void load(Callback complete) = 0;
};

} // namespace foundation
