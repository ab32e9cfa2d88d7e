#pragma once

#include <memory>

namespace ui {
class View;
}

namespace editor {

// The views at the four corners of the selection frame; a missing corner carries nothing.
struct ActionViewOptions {
    std::shared_ptr<ui::View> topLeft;
    std::shared_ptr<ui::View> topRight;
    std::shared_ptr<ui::View> bottomLeft;
    std::shared_ptr<ui::View> bottomRight;
};

} // namespace editor
