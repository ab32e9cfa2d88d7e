#pragma once

#include <gfx/AffineTransform.h>
#include <gfx/BlendMode.h>
#include <gfx/Color.h>
#include <gfx/InterpolationQuality.h>
#include <gfx/LineStyle.h>
#include <gfx/Path.h>
#include <gfx/Rect.h>
#include <gfx/TextDrawingMode.h>
#include <gfx/UserInterfaceStyle.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace gfx {

class Gradient;
class Image;
class MaskCache;

// Whether a gradient also paints before its start and after its end.
struct GradientOptions {
    bool drawsBeforeStart{false};
    bool drawsAfterEnd{false};
};

// A drawing destination: 2-D vector drawing in points over premultiplied BGRA pixels.
// User space starts with the origin at the top-left and y pointing down (a context made with a
// bottom-left origin starts flipped, y up). Graphics state (CTM, colours, line style, clip, alpha,
// blend mode, shadow, interpolation) is saved and restored as a stack. Not thread-safe: one
// thread draws into a context at a time.
class Context {
public:
    // Draws into caller memory of `pixelHeight` rows of `bytesPerRow` bytes, 32-bit native-endian
    // premultiplied ARGB (bytes B, G, R, A), `scale` pixels per point. The memory must outlive the
    // context. With `flipped`, user space starts with y up from the bottom-left corner.
    Context(std::uint8_t* pixels, int pixelWidth, int pixelHeight, int bytesPerRow, double scale = 1,
            bool flipped = false);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Size in points.
    Size size() const;
    double scale() const;
    // Whether drawing went wrong in a way that leaves the context unable to draw anything more (the
    // drawing library's errors stay for good): whoever draws many things into it can draw them again
    // without the one that failed.
    bool hasFailed() const;

    // Dynamic colours are resolved against this style when they are used.
    void setUserInterfaceStyle(UserInterfaceStyle style);
    UserInterfaceStyle userInterfaceStyle() const;

    void save();
    // Does nothing when nothing is saved.
    void restore();

    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double radians);
    void concat(const AffineTransform& transform);
    // Maps user space to the context's base space (points, top-left origin).
    AffineTransform ctm() const;

    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    void setLineWidth(double width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setMiterLimit(double limit);
    // Alternating on/off lengths in user space starting `phase` into the pattern; empty = solid.
    void setLineDash(double phase, std::span<const double> lengths);
    // Multiplies the alpha of everything drawn.
    void setAlpha(double alpha);
    void setBlendMode(BlendMode mode);
    void setInterpolationQuality(InterpolationQuality quality);
    void setShouldAntialias(bool antialias);
    // Everything drawn casts a shadow: the drawing's alpha, blurred with a Gaussian of standard
    // deviation blur ÷ 2 points, tinted with `color` and moved by `offset` in base space (points,
    // y down; unaffected by the CTM). A clear colour turns shadows off.
    void setShadow(Size offset, double blur, const Color& color);
    void clearShadow();
    void setTextDrawingMode(TextDrawingMode mode);

    void fillPath(const Path& path, FillRule rule = FillRule::NonZero);
    void strokePath(const Path& path);
    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);
    void fillEllipse(const Rect& rect);
    void strokeEllipse(const Rect& rect);
    // Makes the rectangle fully transparent whatever the blend mode and alpha.
    void clearRect(const Rect& rect);
    // Fills the whole clip area.
    void fillAll();

    // Intersects the clip with the path / rectangle.
    void clip(const Path& path, FillRule rule = FillRule::NonZero);
    void clip(const Rect& rect);
    // Intersects the clip with whole pixels of the target (`pixels`, which must not overlap), whatever
    // the current transform.
    void clipToPixels(std::span<const Rect> pixels);
    // The clip area's bounding box in user space.
    Rect clipBoundingBox() const;

    // Fills the clip area; outside [start, end] the gradient extends only where the options say.
    void drawLinearGradient(const Gradient& gradient, Point start, Point end, GradientOptions options = {});
    void drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius, Point endCenter,
                            double endRadius, GradientOptions options = {});

    // Draws the image, turned by its orientation, scaled into `rect` (top row at the rect's min y).
    // Shrunk images are sampled from the image's level nearest above the device resolution
    // (bilinear); interpolation None samples the full pixels at the nearest pixel, High with the
    // best (slow) filter, for export.
    void drawImage(const Image& image, const Rect& rect);
    // Draws at `point` at the image's own size in points.
    void drawImage(const Image& image, Point point);
    // Draws the stored pixels (orientation ignored) with their first row at the rect's max y:
    // upright when user space has y pointing up, as in a bottom-left-origin bitmap.
    void drawImageBottomUp(const Image& image, const Rect& rect);
    // Composites the stored pixels one to one, the first at device pixel (x, y), whatever the CTM
    // (orientation and scale ignored; alpha, blend mode, clip and shadow apply): a picture made
    // for exactly these pixels goes back without being sampled again.
    void drawImagePixels(const Image& image, int x, int y);

    // Large images (millions of pixels) whose wanted level is not made yet are drawn from the
    // nearest finer level that exists while the level is made in the background; `handler` then
    // runs on that background thread, so that the owner can draw again. Without a handler, levels
    // are made at once.
    void setLevelReadyHandler(std::function<void()> handler);
    const std::function<void()>& levelReadyHandler() const;
    // The pixel size of the source the last image draw sampled (the level chosen).
    Size lastSampledImageSize() const;

    // Everything drawn until the matching end is composited as one picture with the alpha, blend
    // mode and shadow in effect at the begin; inside, those start reset. Also saves the state,
    // which the end restores.
    void beginTransparencyLayer();
    void endTransparencyLayer();
    // Ends the layer showing its content only through `mask`'s alpha, the mask drawn (as by
    // drawImage) into `rect` of the space that `maskTransform` maps into the user space of the
    // begin: one mask operation, outside `rect` nothing shows.
    void endTransparencyLayer(const Image& mask, const Rect& rect, const AffineTransform& maskTransform);
    // The same, keeping the mask resampled to device pixels in `cache` for the next frames: as long
    // as `generation` (which the caller changes whenever the mask's pixels may have changed), the
    // mask's scale and its place up to whole device pixels stay, the mask is not sampled again.
    // The pixels equal those of the overload above.
    void endTransparencyLayer(const Image& mask, const Rect& rect, const AffineTransform& maskTransform,
                              MaskCache& cache, std::uint64_t generation);
    // Offscreen buffers made so far for the groups of transparency layers, in the whole process.
    // Groups take their pixels from a small pool kept across frames, so a frame like the last one
    // makes none.
    static std::uint64_t groupBuffersMade();

    // Private implementation, shared with the text and bitmap code in this library.
    struct Impl;
    Impl& impl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace gfx
