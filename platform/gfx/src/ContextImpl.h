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

    // A clip set through Context::clip, in the target's device space, so that a pooled group can set
    // the same clip again (Cairo cannot hand out a clip that is not a set of rectangles).
    struct ClipStep {
        std::shared_ptr<const ClipStep> previous;
        std::unique_ptr<cairo_path_t, void (*)(cairo_path_t*)> path{nullptr, cairo_path_destroy};
        cairo_fill_rule_t rule{CAIRO_FILL_RULE_WINDING};
        cairo_antialias_t antialias{CAIRO_ANTIALIAS_DEFAULT};
        double tolerance{0.1};
    };

    // Whole device pixels: x0, y0 inclusive, x1, y1 exclusive, in the target's device space.
    struct PixelBox {
        double x0{0}, y0{0}, x1{0}, y1{0};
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
        // The clips set so far, newest first.
        std::shared_ptr<const ClipStep> clips;
    };

    Impl(cairo_surface_t* surface, double scale, bool flipped);
    ~Impl();

    // Draws with the state's alpha, blend mode and shadow. `paint` draws in user space with the
    // given alpha multiplier and Cairo's current operator. `ink`, when given, holds everything
    // `paint` draws: a shadow's group then covers only that.
    void render(const std::function<void(cairo_t*, double alpha)>& paint, const PixelBox* ink = nullptr);
    // Composites a device-space pattern (identity matrix) with alpha, blend mode and shadow. `ink`,
    // when given, holds everything drawn in the content (which may cover more): only that casts the
    // shadow.
    void composite(cairo_pattern_t* content, const State& state, const PixelBox* ink = nullptr);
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
    // Per open group: the context drawing around it when the group is a pooled surface (drawn
    // through a context of its own), null when it is Cairo's own group; for Cairo's group, whether
    // a save holding a bounding clip was made before it.
    struct Enclosing {
        cairo_t* outer{nullptr};
        bool boundSaved{false};
    };
    std::vector<Enclosing> enclosing;

    // Where a shadow drawn now around `ink` may reach: `ink` itself without a shadow.
    PixelBox shadowReach(const PixelBox& ink) const;
    // Whether the clip set through Context::clip lets every pixel of `box` through whole: no clip
    // outline comes near the box (each segment's control points' bounds stay a pixel away) and the
    // box's centre is inside. Drawing that stays inside `box` may then clip to the box alone (the
    // pixels of drawing it unclipped; Cairo's rectangular clips cost far less than clips by a path).
    // False without a clip, or inside a group of Cairo's own.
    bool clipPassesWhole(const PixelBox& box) const;
    // Replaces the clip by `box` until the matching cairo_restore (see clipPassesWhole).
    void clipToBox(const PixelBox& box);

    // Starts a group (of a transparency layer or a shadow): a pooled surface covering the clip, or
    // only its part inside `bounds`, when the target is an image; else Cairo's own group.
    void openGroup(const PixelBox* bounds = nullptr);
    // Ends the innermost group; answers its content as a device-space pattern.
    cairo_pattern_t* closeGroup();
};

} // namespace gfx
