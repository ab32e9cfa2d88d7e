#pragma once

#include <cutout/CutoutMenuType.h>

#include <gfx/Point.h>

namespace ui {
class ViewController;
}

namespace cutout {

class BrushSettings;
class CutoutViews;

// The brush menus and touch cursors of the cutout screen: the menus show and change the brush settings,
// and two cursors follow the finger: the dot under it and the brush drawn where the tools act,
// `offsetSize` × 2 above it, sized and shaped for the chosen tool. Main thread only.
class BrushControls {
public:
    // `owner` gives the interface style; all three must outlive the controls.
    BrushControls(const ui::ViewController& owner, CutoutViews& views, BrushSettings& settings);

    // Loads the settings and shows them in the brush menus.
    void registerBrushDefaults();
    // The cursors and brush size of a newly chosen tool.
    void toolChanged(CutoutMenuType tool);
    // `point` is in the bitmap view.
    void moveTouchCursors(gfx::Point point);
    void updateCursorStyle(CutoutMenuType tool);
    // The cursor colours of a brush tool, resolved for the current style.
    void applyCursorColors(CutoutMenuType tool);
    // The menus' handlers; `refreshOnly` resizes the cursor to the stored size without changing it.
    void eraserSizeChanged(int value, bool refreshOnly);
    void magicSizeChanged(int value, bool refreshOnly);
    void offsetChanged(int value);
    // The size-type button was tapped: the eraser menu's column shows the other kind.
    void changeSizeType();
    void setupAutoCursor();
    void resetCursorPosition();

private:
    CutoutMenuType selectedTool();

    const ui::ViewController* m_owner;
    CutoutViews* m_views;
    BrushSettings* m_settings;
};

} // namespace cutout
