#pragma once

#include <gfx/AffineTransform.h>
#include <gfx/Point.h>

#include <memory>
#include <optional>

namespace gfx {
class Image;
}
namespace ui {
class GestureRecognizer;
class PanGestureRecognizer;
class View;
class ViewController;
} // namespace ui

namespace cutout {

class BrushControls;
class BrushSettings;
class CanvasGestures;
class CutoutViews;
class MaskCanvas;

// The cutout screen as its tools see it: the finger's point in each of the canvas's spaces, the working
// point above it, the cursors, the loupe and the mask view. Spaces: the canvas is the touch surface's own
// (unscaled, the size of the panel's frame); the bitmap view is screen-aligned; photo points are the
// photo's pixels; bitmap pixels are the mask bitmap's. Main thread only.
class ToolScreen {
public:
    // Everything given must outlive the tool screen; `photo` is the screen's photo field.
    ToolScreen(ui::ViewController& owner, CutoutViews& views, const BrushSettings& settings,
               BrushControls& controls, const CanvasGestures& gestures, const MaskCanvas& canvas,
               const std::shared_ptr<gfx::Image>& photo);

    const std::shared_ptr<gfx::Image>& photo() const { return *m_photo; }
    CutoutViews& views() { return *m_views; }
    const BrushSettings& settings() const { return *m_settings; }
    // The canvas scale, whatever the rotation.
    double zoom() const;

    // The stroke's finger lifted, or the stroke was cancelled or failed.
    static bool strokeEnded(const ui::GestureRecognizer& pan);
    // Where the stroke's finger is, in the canvas. A second finger does not move the tool: the stroke
    // keeps the last point of its own finger.
    gfx::Point finger(ui::PanGestureRecognizer& pan);
    gfx::Point toBitmapView(gfx::Point inCanvas);
    gfx::Point toCanvas(gfx::Point inBitmapView);
    // The point the tools act on: 2 × the offset above `inBitmapView`, whatever the zoom.
    gfx::Point workingPoint(gfx::Point inBitmapView) const;
    // Canvas points to bitmap pixels (a zero scale while the panel has no size).
    gfx::AffineTransform canvasToBitmap();
    // A working point of the bitmap view in the photo's pixels; none without a photo or canvas.
    std::optional<gfx::Point> photoPoint(gfx::Point workingInBitmapView);
    // The magic brush's region radius in photo pixels: half its on-screen diameter, whatever the zoom;
    // 0 before the canvas has a width.
    int magicRadius();

    // `point` is in the bitmap view.
    void moveCursors(gfx::Point point);
    // The loupe over the screen, showing `renderView`, fed with a point of it, placed in the top corner
    // away from the finger (a point of the canvas), and taken away.
    void showLoupe(const std::shared_ptr<ui::View>& renderView);
    void feedLoupe(gfx::Point point, double zoom);
    void placeLoupe(gfx::Point fingerInCanvas);
    void hideLoupe();

    // The mask the mask view shows, and showing another.
    std::shared_ptr<gfx::Image> shownMask();
    void showMask(std::shared_ptr<gfx::Image> image);

private:
    ui::ViewController* m_owner;
    CutoutViews* m_views;
    const BrushSettings* m_settings;
    BrushControls* m_controls;
    const CanvasGestures* m_gestures;
    const MaskCanvas* m_canvas;
    const std::shared_ptr<gfx::Image>* m_photo;
    std::optional<gfx::Point> m_lastPanLocation;
};

} // namespace cutout
