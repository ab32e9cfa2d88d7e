#pragma once

#include <gfx/Context.h>
#include <gfx/Image.h>

#include <cairo.h>

#include <functional>
#include <memory>
#include <vector>

namespace gfx {

struct Context::Impl {
    struct Shadow {
        Size offset;
        double blur{0};
        Color color;
        bool active() const { return color.kind() == Color::Kind::Pattern || color.components().alpha > 0; }
    };

    // What Cairo's own state does not keep (Cairo keeps CTM, clip and line style).
    struct State {
        Color fill{Color::black()};
        Color stroke{Color::black()};
        double alpha{1};
        BlendMode blend{BlendMode::Normal};
        InterpolationQuality quality{InterpolationQuality::Default};
        Shadow shadow;
        TextDrawingMode textMode{TextDrawingMode::Fill};
    };

    Impl(cairo_surface_t* surface, double scale, bool flipped);
    ~Impl();

    // Draws with the state's alpha, blend mode and shadow. `paint` draws in user space with the
    // given alpha multiplier and Cairo's current operator.
    void render(const std::function<void(cairo_t*, double alpha)>& paint);
    // Composites a device-space pattern (identity matrix) with alpha, blend mode and shadow.
    void composite(cairo_pattern_t* content, const State& state);
    // Sets the Cairo source to a colour (or pattern colour) resolved for the current style.
    void setSource(const Color& color, double alpha);
    void applyPath(const Path& path);
    // A Cairo surface over the image's premultiplied pixels; the image keeps the pixels alive.
    static cairo_surface_t* surfaceFor(const std::shared_ptr<const Image>& drawable);
    cairo_filter_t filter() const;
    // Closes the innermost transparency layer (and the saves left open inside it), restoring the
    // state from before it; answers its content as a device-space pattern the caller destroys,
    // null when no layer is open.
    cairo_pattern_t* closeTransparencyLayer();

    cairo_t* cr{nullptr};
    cairo_surface_t* surface{nullptr};
    double scale{1};
    Size size;
    AffineTransform base;
    UserInterfaceStyle style{UserInterfaceStyle::Light};
    State state;
    std::vector<State> stack;
    // See Context::setLevelReadyHandler and Context::lastSampledImageSize.
    std::function<void()> levelReady;
    Size lastSampledSize;
    // Stack sizes at which the open transparency layers began.
    std::vector<std::size_t> layerDepths;
    // Per open transparency layer: the context drawing around it when its group is a pooled
    // surface (drawn through a context of its own), null when it is Cairo's own group.
    std::vector<cairo_t*> enclosing;

    // Starts the group of a transparency layer: a pooled surface covering the clip when the clip
    // is a set of whole-pixel rectangles of an image target, else Cairo's own group.
    void openGroup();
    // Ends the innermost group; answers its content as a device-space pattern.
    cairo_pattern_t* closeGroup();
};

} // namespace gfx
