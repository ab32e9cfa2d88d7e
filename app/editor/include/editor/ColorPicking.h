#pragma once

#include <gfx/Color.h>
#include <gfx/Point.h>

#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class ColorPickerIndicator;
}
namespace panels {
class ColorPickerUserProtocol;
}
namespace ui {
class PanGestureRecognizer;
}

namespace editor {

class EditorViews;

// The editor's eyedropper: while a panel asks for it, the colour under the finger on the canvas goes to that
// panel and to its host's callback, and a loupe follows the finger. Main thread.
class ColorPicking {
public:
    // What this class works with; each outlives it.
    struct Uses {
        EditorViews& views;
    };
    explicit ColorPicking(Uses uses) : m_uses(uses) {}

    // Starts picking for `panel` (its view is kept above the loupe), or, while picking is under way,
    // makes it the receiver with `onColor` as the new callback and sends it nothing yet. On a start the
    // 96-point loupe appears over the canvas centre, and the colour shown at the centre of
    // mainContentView (clear where there is none) goes to the panel and to `onColor`. The selection
    // frame takes no touches meanwhile.
    void startColorPicking(const std::shared_ptr<panels::ColorPickerUserProtocol>& panel,
                           std::function<void(const gfx::Color&)> onColor = {});
    // Ends picking: the loupe goes, the frame takes touches again; the panel keeps its last colour.
    void endColorPicking();
    // The eyedropper pan on the canvas: every event inside the canvas sends the colour under the finger
    // to the panel and the callback and moves the loupe there; a pan ending inside ends picking. Events
    // outside the canvas are ignored, the end of the pan too.
    void handlePanGestureRecognizer(ui::PanGestureRecognizer& recognizer);

    // The loupe on screen, the panel that receives the picked colours and the callback of the picking
    // under way.
    std::shared_ptr<foundation::ColorPickerIndicator> pickerIndicator;
    std::weak_ptr<panels::ColorPickerUserProtocol> useColorPickerView;
    std::function<void(const gfx::Color&)> pickerColorDidChanged;
    // The colour mainContentView shows at a point of its own (none: no colour there); ui::colorAt
    // unless replaced (tests).
    std::function<std::optional<gfx::Color>(gfx::Point)> pickerColorSampler;
    bool isPickingUpColor{false};

private:
    // What pickerColorSampler gives at `point` of mainContentView.
    std::optional<gfx::Color> samplePickerColor(gfx::Point point);

    Uses m_uses;
};

} // namespace editor
