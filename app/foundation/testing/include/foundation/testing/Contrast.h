#pragma once

// How well what a screen draws stands out, measured on snapshots of the headless window: WCAG 2 contrast
// of pixels, the ink a view adds over what lies behind it, and the spread between a mark and the fill it
// is drawn on. Main thread only (the window's host).

#include <testkit/Pixels.h>

#include <gfx/Forward.h>
#include <gfx/Rect.h>

namespace host {
class HeadlessHost;
} // namespace host

namespace ui {
class View;
} // namespace ui

namespace foundation::testing {

// WCAG 2 relative luminance of an opaque sRGB pixel.
double luminance(const testkit::Pixel& pixel);
// WCAG 2 contrast ratio: 1 for equal colours, 21 for black on white.
double contrastRatio(const testkit::Pixel& a, const testkit::Pixel& b);

// The pixels a view draws (those that change when it is hidden) and the contrast of its strokes with what
// is behind it: the contrast that the strongest tenth of those pixels reach, as the rest is the strokes'
// antialiased rim.
struct Ink {
    int pixels{0};
    double strokeContrast{1};
};

// The ink of `shown` over `behind` (two snapshots of the same window) within `area`, in points.
Ink inkOf(const gfx::Image& shown, const gfx::Image& behind, const gfx::Rect& area);
// The ink `view` adds to `host`'s window now: the window is snapshotted with the view and with it hidden
// for a turn, then the view is shown again.
Ink inkOf(host::HeadlessHost& host, ui::View& view);

// The contrast between the darkest and the lightest tenth of the pixels of `area` (points) in `image`: how
// a mark stands out from the fill it is drawn on, when the mark covers at least a tenth of the area.
double spreadContrast(const gfx::Image& image, const gfx::Rect& area);

} // namespace foundation::testing
