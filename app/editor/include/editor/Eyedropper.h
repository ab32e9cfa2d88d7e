#pragma once

#include <gfx/Color.h>

#include <functional>
#include <memory>

namespace panels {
class ColorPickerUserProtocol;
}

namespace editor {

// What the editor's sheets ask of the canvas's eyedropper. Main thread.
class Eyedropper {
public:
    virtual ~Eyedropper() = default;

    // Starts picking for `panel` (or makes it the receiver while picking is under way); the picked colours
    // go to it and to `onColor`.
    virtual void startColorPicking(const std::shared_ptr<panels::ColorPickerUserProtocol>& panel,
                                   std::function<void(const gfx::Color&)> onColor = {}) = 0;
    // Ends picking; the panel keeps its last colour.
    virtual void endColorPicking() = 0;
};

} // namespace editor
