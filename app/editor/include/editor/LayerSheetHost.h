#pragma once

#include <memory>

namespace panels {
class LayerSettingPanel;
}
namespace ui {
class Constraint;
class View;
} // namespace ui

namespace editor {

class EditorScreen;
class EditorViews;
class Eyedropper;

// Opens and closes the editor's layer sheets (opacity, outline, shadow, filter) the same way: a sheet
// slides up from below the tool bar while the selection frame's buttons, the template bubbles and the
// text layers step aside and the editor is in panel mode, and slides away when it closes. Main thread.
class LayerSheetHost {
public:
    // What this class works with; each outlives it.
    struct Uses {
        EditorViews& views;
        EditorScreen& screen;
        Eyedropper& eyedropper;
    };
    explicit LayerSheetHost(Uses uses) : m_uses(uses) {}

    // Takes the earlier sheet of `slot` off the screen (without recording or restoring anything), puts
    // `sheet` into it and slides it up, `height` tall; answers its bottom constraint. The sheet goes
    // directly below the banner, pinned to the root's sides, its bottom `height` below the bottom area's
    // (out of sight) and laid out at once; it slides into place on the next main-queue turn (0.25 s). A
    // caller's own work posted to the main queue after this call runs in that turn, after the slide starts.
    std::weak_ptr<ui::Constraint> open(std::weak_ptr<panels::LayerSettingPanel>& slot,
                                       const std::shared_ptr<ui::View>& sheet, double height);
    // Panel mode and colour picking end, the frame's buttons, the bubbles and every layer show again, and
    // the sheet slides down until its bottom is `distance` below the bottom area's (0.25 s, ease-out) and
    // leaves the screen.
    void close(const std::shared_ptr<ui::View>& sheet, const std::shared_ptr<ui::Constraint>& bottom,
               double distance);

private:
    Uses m_uses;
};

} // namespace editor
