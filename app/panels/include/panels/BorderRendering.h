#pragma once

#include <gfx/Color.h>
#include <gfx/Forward.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Outline images of a layer: given the contour paths of its cut-out shape (in the base image's pixels,
// origin top left), a colour or colour list and a line width in pixels, each routine paints one outline
// style into a transparent bitmap of the base image's pixel size. No state; any thread.
namespace panels {

using BorderPaths = std::vector<gfx::Path>;

// A transparent RGBA bitmap of the image's size in points (truncated), with antialiasing, round caps
// and round joins, y down from the top left. None without an image or when no bitmap can be made.
std::unique_ptr<gfx::BitmapContext> makeBorderBitmapContext(const gfx::Image* image);

// The bitmap of makeBorderBitmapContext after `draw` ran on it, as an image of scale 1. None without
// an image or for a bitmap without width or height.
std::shared_ptr<gfx::Image> renderBorderImage(const gfx::Image* image,
                                              const std::function<void(gfx::Context&)>& draw);

// Each draws nothing (a transparent image) when its colour, width or paths are absent.
// A line of `width` along every contour; contours under a fifth of the bitmap in both directions are
// also filled, with a 2-pixel rim.
std::shared_ptr<gfx::Image> renderSingleBorder(std::optional<gfx::Color> color, std::optional<double> width,
                                               const std::optional<BorderPaths>& paths,
                                               const gfx::Image* image);
// Dashes of 2 × width with gaps of 3 × width along the contours larger than a tenth of the bitmap.
std::shared_ptr<gfx::Image> renderDashBorder(std::optional<gfx::Color> color, std::optional<double> width,
                                             const std::optional<BorderPaths>& paths,
                                             const gfx::Image* image);
// A band of the first colour around a line of the last one half as wide; islands filled with the last.
std::shared_ptr<gfx::Image> renderDualBorder(const std::optional<std::vector<gfx::Color>>& colors,
                                             std::optional<double> width,
                                             const std::optional<BorderPaths>& paths,
                                             const gfx::Image* image);
// The contours filled and rimmed by a line of `width`.
std::shared_ptr<gfx::Image> renderPolygonsBorder(std::optional<gfx::Color> color, std::optional<double> width,
                                                 const std::optional<BorderPaths>& paths,
                                                 const gfx::Image* image);
// Into a bitmap made by makeBorderBitmapContext: the band of `width` along the contours painted with a
// vertical gradient of the colours over the whole bitmap (first colour on the top row, last on the bottom
// row), then a white core line of width / 3. The caller blurs and reads the result.
void renderNeonBorder(gfx::BitmapContext& bitmap, const std::optional<std::vector<gfx::Color>>& colors,
                      std::optional<double> width, const std::optional<BorderPaths>& paths);

// max(path width / bitmap width, path height / bitmap height).
double relativeSize(const gfx::Path& path, double bitmapWidth, double bitmapHeight);

} // namespace panels
