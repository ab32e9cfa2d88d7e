#pragma once

#include <ui/Animation.h>
#include <ui/ContentsGravity.h>
#include <ui/Forward.h>
#include <ui/LayerState.h>
#include <ui/Object.h>

#include <gfx/Forward.h>
#include <gfx/Path.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {
class MaskCache;
}

namespace ui {

// A rectangle of retained content in a tree of layers: geometry, look,
// optional contents image or custom drawing, and sublayers in z-order (later
// ones above). Geometry is in points: `bounds` is the layer's own coordinate
// space; the point `anchorPoint` (a unit position in the bounds) sits at
// `position` in the superlayer, and `transform` applies about it.
//
// The properties read and set here are model values. While animations run,
// presentation() gives what is on screen; animations never change the model.
// Setting a property asks the delegate for an action (a view answers with an
// animation inside an animation block); plain layers have no implicit ones.
//
// Layers with custom drawing or a shadow keep a backing image, redrawn only
// after setNeedsDisplay() or a change of the bounds size (or display scale).
// Main thread only.
class Layer : public Object {
public:
    Layer();
    ~Layer() override;

    // Geometry.
    gfx::Rect bounds() const { return m_model.bounds; }
    void setBounds(const gfx::Rect& bounds);
    gfx::Point position() const { return m_model.position; }
    void setPosition(gfx::Point position);
    gfx::Point anchorPoint() const { return m_model.anchorPoint; }
    void setAnchorPoint(gfx::Point anchorPoint);
    const gfx::AffineTransform& transform() const { return m_model.transform; }
    void setTransform(const gfx::AffineTransform& transform);
    // The bounding box of the bounds in the superlayer. Setting it moves the
    // layer and sizes its bounds so the box becomes `frame`.
    gfx::Rect frame() const { return m_model.frame(); }
    void setFrame(const gfx::Rect& frame);

    // Look.
    double opacity() const { return m_model.opacity; }
    void setOpacity(double opacity);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    const gfx::Color& backgroundColor() const { return m_model.backgroundColor; }
    void setBackgroundColor(const gfx::Color& color);
    double cornerRadius() const { return m_model.cornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return m_model.borderWidth; }
    void setBorderWidth(double width);
    const gfx::Color& borderColor() const { return m_model.borderColor; }
    void setBorderColor(const gfx::Color& color);
    // Clips contents and sublayers to the (rounded) bounds.
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks);

    // Shadow, cast by the shadow path when set, else by the layer's content
    // and sublayers. Drawn only when shadowOpacity > 0.
    const gfx::Color& shadowColor() const { return m_model.shadowColor; }
    void setShadowColor(const gfx::Color& color);
    double shadowOpacity() const { return m_model.shadowOpacity; }
    void setShadowOpacity(double opacity);
    gfx::Size shadowOffset() const { return m_model.shadowOffset; }
    void setShadowOffset(gfx::Size offset);
    double shadowRadius() const { return m_model.shadowRadius; }
    void setShadowRadius(double radius);
    const std::optional<gfx::Path>& shadowPath() const { return m_shadowPath; }
    void setShadowPath(std::optional<gfx::Path> path);

    // A layer whose alpha masks this one (in this layer's bounds space). The
    // mask is owned here and belongs to no tree.
    const std::shared_ptr<Layer>& mask() const { return m_mask; }
    void setMask(std::shared_ptr<Layer> mask);

    // An image shown in the bounds, placed by the gravity.
    const std::shared_ptr<const gfx::Image>& contents() const { return m_contents; }
    void setContents(std::shared_ptr<const gfx::Image> image);
    ContentsGravity contentsGravity() const { return m_contentsGravity; }
    void setContentsGravity(ContentsGravity gravity);

    // Keeps a picture of this layer and its sublayers in the window's pixels and shows that while neither
    // anything in it, its place on the screen nor the scale changes: a still layer beside a moving one is
    // then composited, not drawn again. Costs one picture's memory; drawn directly inside another such
    // layer, in snapshots, while an animation runs in it and while it changes frame after frame.
    bool shouldRasterize() const { return m_shouldRasterize; }
    void setShouldRasterize(bool rasterize);

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // Custom drawing: the backing image is redrawn (by draw()) before the next
    // render after this call, and after any change of the bounds size.
    void setNeedsDisplay();
    bool needsDisplay() const { return m_needsDisplay; }
    // Redraws also when only the bounds size changed; on by default.
    bool needsDisplayOnBoundsChange() const { return m_needsDisplayOnBoundsChange; }
    void setNeedsDisplayOnBoundsChange(bool needs) { m_needsDisplayOnBoundsChange = needs; }

    // Tree.
    Layer* superlayer() const { return m_superlayer; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    void addSublayer(std::shared_ptr<Layer> layer);
    // Index 0 is the bottom; an index past the end adds on top.
    void insertSublayer(std::shared_ptr<Layer> layer, size_t index);
    // Just below / above `sibling` (bottom / top when it is not a sublayer).
    void insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling);
    void insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling);
    void replaceSublayer(const Layer& old, std::shared_ptr<Layer> replacement);
    void removeFromSuperlayer();
    bool isDescendant(const Layer& ancestor) const;
    // The topmost ancestor (this layer when it has no superlayer).
    Layer& rootLayer();

    // Coordinates between layers of one tree; a null layer means the root.
    gfx::Point convert(gfx::Point point, const Layer* to) const;
    gfx::Point convertFrom(gfx::Point point, const Layer* from) const;
    gfx::Rect convert(const gfx::Rect& rect, const Layer* to) const;
    gfx::Rect convertFrom(const gfx::Rect& rect, const Layer* from) const;
    // The map from this layer's space to the root's (model values).
    gfx::AffineTransform transformToRoot() const;
    // True when the point (bounds space) lies in the bounds.
    bool containsPoint(gfx::Point point) const;

    // Animations, kept in the order added and applied in that order. Adding
    // copies the animation; a begin time of 0 becomes now. A key already in
    // use replaces that animation (which stops unfinished); an empty key gets
    // a unique one.
    void addAnimation(const Animation& animation, std::string key = {});
    std::shared_ptr<const Animation> animation(std::string_view key) const;
    std::vector<std::string> animationKeys() const;
    void removeAnimation(std::string_view key);
    void removeAllAnimations();
    bool hasAnimations() const { return !m_animations.empty(); }
    // True while an animation here or in a sublayer still changes values.
    bool hasRunningAnimations(double now) const;

    // The model values of every animatable property.
    const LayerState& model() const { return m_model; }
    // The model with the animations applied at `time` (default: the clock's now).
    LayerState presentation() const;
    LayerState presentation(double time) const;
    // Reads or sets an animatable property by key path (setting runs actions as
    // the named setters do). False for unknown key paths or mismatched values.
    std::optional<AnimationValue> value(std::string_view keyPath) const { return m_model.value(keyPath); }
    bool setValue(std::string_view keyPath, const AnimationValue& value);

    std::weak_ptr<LayerDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<LayerDelegate> delegate) { m_delegate = std::move(delegate); }

    // Renders this layer and its sublayers into `context` (whose current space
    // is this layer's superlayer space), with model values, like a frame
    // rendered with no animations.
    void render(gfx::Context& context);

    // Redraws the backing image now if needed (normally done while rendering).
    void displayIfNeeded(double scale);
    // The backing image from custom drawing, if any.
    const std::shared_ptr<const gfx::Image>& backingImage() const { return m_backing; }

    // Bumped on every visual change in this layer or below it.
    std::uint64_t treeVersion() const { return m_treeVersion; }
    // Bumped on every visual change of this layer itself (its mask's changes included).
    std::uint64_t changeCount() const { return m_changeCount; }

protected:
    // Custom drawing into the backing image (bounds space). The default asks
    // the delegate; return false when nothing was drawn.
    virtual bool draw(gfx::Context& context);
    // Subclass content drawn after the background and contents image and
    // before sublayers, in bounds space with `state` as presentation values.
    virtual void drawOwnContent(gfx::Context&, const LayerState&) const {}
    // Whether drawOwnContent() draws anything (ShapeLayer, GradientLayer).
    virtual bool hasOwnContent() const { return false; }
    // Where drawOwnContent() may paint, in bounds space (the bounds by default).
    virtual gfx::Rect ownContentExtent(const LayerState& state) const { return state.bounds.standardized(); }
    // A drawing by drawOwnContent() that other sizes of `rect` give by stretching it: within `corner`
    // points of each of the rectangle's corners (on either side of its edges) it stays as it is, and
    // between them its edges look alike all along. `look` changes with whatever else the drawing is made
    // from, other than the state's colours, line width and stroke ends.
    struct StretchableShape {
        gfx::Rect rect;
        double corner{0};
        std::uint64_t look{0};
    };
    virtual std::optional<StretchableShape> stretchableShape(const LayerState&) const { return std::nullopt; }

    // Applies a change of one animatable property: runs `mutate` on the model,
    // then the delegate's action for `keyPath`, and marks the tree changed.
    void changeModel(std::string_view keyPath, const std::function<void(LayerState&)>& mutate);
    // Marks the tree changed after a non-animatable change (`placementOnly`:
    // only where the layer sits or how opaque it is changed).
    void setNeedsComposite(bool placementOnly = false);

private:
    friend class LayerRenderer;
    friend class AnimationScheduler;

    struct RunningAnimation {
        std::string key;
        std::shared_ptr<Animation> animation;
        std::vector<std::function<void(bool)>> observers;
        bool stopped{false};
    };
    void addAnimation(std::shared_ptr<Animation> animation, std::string key,
                      std::vector<std::function<void(bool)>> observers);
    // Stops animations whose end has come: drops those removed on completion
    // and returns the stop callbacks to run.
    std::vector<std::function<void()>> finishAnimations(double now);
    static std::vector<std::function<void()>> stopCallbacks(RunningAnimation& running, bool finished);
    std::shared_ptr<Layer> detachSublayer(const Layer& layer);
    void insertSublayerBeside(std::shared_ptr<Layer> layer, const Layer* sibling, bool above);
    void bumpVersion(bool placementOnly);
    void sublayersChanged();
    void notifyTreeChange(bool placementOnly);

    LayerState m_model;
    bool m_hidden{false};
    bool m_masksToBounds{false};
    std::optional<gfx::Path> m_shadowPath;
    std::shared_ptr<Layer> m_mask;
    std::shared_ptr<const gfx::Image> m_contents;
    ContentsGravity m_contentsGravity{ContentsGravity::Resize};
    std::string m_name;

    Layer* m_superlayer{nullptr};
    std::vector<std::shared_ptr<Layer>> m_sublayers;
    std::weak_ptr<LayerDelegate> m_delegate;

    std::vector<RunningAnimation> m_animations;
    std::uint64_t m_nextAnimationKey{0};

    bool m_needsDisplay{false};
    bool m_needsDisplayOnBoundsChange{true};
    bool m_drawsNothing{false};
    std::shared_ptr<const gfx::Image> m_backing;
    gfx::Size m_backingSize;
    double m_backingScale{0};

    std::uint64_t m_treeVersion{0};
    std::uint64_t m_changeCount{0};
    // The layer this one masks, if any: its changes are that layer's.
    Layer* m_maskOwner{nullptr};
    // Cached shadow image and the inputs it was made from.
    struct ShadowCache;
    std::shared_ptr<ShadowCache> m_shadowCache;
    bool m_shouldRasterize{false};
    // The kept picture (see shouldRasterize) and what it was made from.
    struct RasterCache;
    std::shared_ptr<RasterCache> m_rasterCache;
    // As a mask: its image resampled to the screen's pixels, kept while nothing changes.
    std::shared_ptr<gfx::MaskCache> m_maskCache;
};

} // namespace ui
