#pragma once

#include <memory>

namespace ui {
class ViewController;
}

namespace foundation {

// A page laid over the whole of its parent's view as a child controller instead of being presented: how
// the waiting and result pages join a screen and leave it. Main thread only.
struct ChildPage {
    // Lays `page`'s view over the whole of `parent`'s view as its topmost subview, then makes `page` a
    // child of `parent` (its move calls included).
    static void add(ui::ViewController& parent, const std::shared_ptr<ui::ViewController>& page);
    // Takes `page`'s view (when loaded) out of its superview, then the page out of its parent (when it has
    // one, with its move calls).
    static void remove(ui::ViewController& page);
};

} // namespace foundation
