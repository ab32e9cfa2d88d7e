#pragma once

#include <ui/ContentMode.h>
#include <ui/Forward.h>
#include <ui/LayerDelegate.h>
#include <ui/LayoutAnchor.h>
#include <ui/LayoutAxis.h>
#include <ui/LayoutPriority.h>
#include <ui/Responder.h>
#include <ui/TraitCollection.h>

#include <gfx/AffineTransform.h>
#include <gfx/Color.h>
#include <gfx/EdgeInsets.h>
#include <gfx/Forward.h>
#include <gfx/Rect.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Private to the library (constraint solving).
class LayoutEngine;
struct ViewConstraints;

// A rectangle of the interface: owns one layer, which holds its geometry and
// look (there is no second copy here), and subviews, whose layers sit among
// the layer's sublayers in one z-order: a raw sublayer inserted at index 0
// lies below every subview, one added later lies above the subviews added
// before it.
//
// Geometry is in points. `frame` is in the superview's space (for a
// transformed view, the bounding box of its transformed bounds), `bounds` in
// the view's own, `center` is the layer's position. Create with make<View>().
// Main thread only.
class View : public Responder, public LayerDelegate {
public:
    View();
    explicit View(const gfx::Rect& frame);
    ~View() override;

    const std::shared_ptr<Layer>& layer() const { return m_layer; }

    // Geometry (all stored in the layer).
    gfx::Rect frame() const;
    void setFrame(const gfx::Rect& frame);
    gfx::Rect bounds() const;
    void setBounds(const gfx::Rect& bounds);
    gfx::Point center() const;
    void setCenter(gfx::Point center);
    const gfx::AffineTransform& transform() const;
    void setTransform(const gfx::AffineTransform& transform);

    // Look.
    double alpha() const;
    void setAlpha(double alpha);
    bool isHidden() const;
    // Calls didSetHidden() after every set, also one that keeps the value.
    void setHidden(bool hidden);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    // Kept as given (dynamic colours too); the layer gets it resolved for the
    // view's current traits, again whenever they change.
    const std::optional<gfx::Color>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<gfx::Color> color);
    // The nearest tint set on this view or an ancestor; a blue by default.
    gfx::Color tintColor() const;
    void setTintColor(std::optional<gfx::Color> color);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    // Virtual: composite views restyle themselves when touches are turned off or on.
    virtual void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    // Off by default: only the first touch down in this view is delivered to
    // its touch methods (recognisers see all of them).
    bool isMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // This view or the first descendant (depth first) with the tag.
    View* viewWithTag(int tag);

    // Accessibility: what the view is (label), what using it does (hint), and a stable name that is
    // never shown (identifier; tests find views by it).
    const std::string& accessibilityLabel() const { return m_accessibilityLabel; }
    void setAccessibilityLabel(std::string label) { m_accessibilityLabel = std::move(label); }
    const std::string& accessibilityHint() const { return m_accessibilityHint; }
    void setAccessibilityHint(std::string hint) { m_accessibilityHint = std::move(hint); }
    const std::string& accessibilityIdentifier() const { return m_accessibilityIdentifier; }
    void setAccessibilityIdentifier(std::string identifier) {
        m_accessibilityIdentifier = std::move(identifier);
    }
    // This view or the first descendant (depth first) with the identifier.
    View* viewWithAccessibilityIdentifier(std::string_view identifier);

    // Hierarchy.
    View* superview() const { return m_superview; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    Window* window() const;
    void addSubview(std::shared_ptr<View> view);
    // At `index` among the subviews (below the subview now there).
    void insertSubview(std::shared_ptr<View> view, size_t index);
    void insertSubview(std::shared_ptr<View> view, const View& sibling, bool above);
    void removeFromSuperview();
    void bringSubviewToFront(const View& view);
    void sendSubviewToBack(const View& view);
    bool isDescendant(const View& ancestor) const;

    // Layout: setNeedsLayout() marks the view; the layout pass of the run loop
    // turn (or layoutIfNeeded()) then calls layoutSubviews() top-down.
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    void layoutIfNeeded();
    static constexpr double noIntrinsicMetric = -1;
    virtual gfx::Size sizeThatFits(gfx::Size size) const;
    void sizeToFit();
    virtual gfx::Size intrinsicContentSize() const { return {noIntrinsicMetric, noIntrinsicMetric}; }
    void invalidateIntrinsicContentSize();

    // ---- Constraints (see Constraint.h) ----------------------------------
    // True by default: the view keeps the frame it is given. False: the
    // active constraints set its frame (its bounds size and centre) during its
    // superview's layout, with its intrinsic content size taking part through
    // the hugging and compression resistance priorities below.
    bool translatesAutoresizingMaskIntoConstraints() const;
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
    // The active constraints installed on this view.
    const std::vector<std::shared_ptr<Constraint>>& constraints() const;
    // Activate or deactivate (a constraint is installed on its items' common
    // ancestor, whichever view it was added to).
    void addConstraint(const std::shared_ptr<Constraint>& constraint);
    void addConstraints(const std::vector<std::shared_ptr<Constraint>>& constraints);
    void removeConstraint(const std::shared_ptr<Constraint>& constraint);
    void removeConstraints(const std::vector<std::shared_ptr<Constraint>>& constraints);
    // How strongly the view refuses to grow beyond (hugging, 250 by default)
    // or shrink below (compression resistance, 750) its intrinsic size.
    LayoutPriority contentHuggingPriority(LayoutAxis axis) const;
    void setContentHuggingPriority(LayoutPriority priority, LayoutAxis axis);
    LayoutPriority contentCompressionResistancePriority(LayoutAxis axis) const;
    void setContentCompressionResistancePriority(LayoutPriority priority, LayoutAxis axis);
    LayoutAnchor leadingAnchor() { return anchor(LayoutAttribute::Leading); }
    LayoutAnchor trailingAnchor() { return anchor(LayoutAttribute::Trailing); }
    LayoutAnchor leftAnchor() { return anchor(LayoutAttribute::Left); }
    LayoutAnchor rightAnchor() { return anchor(LayoutAttribute::Right); }
    LayoutAnchor topAnchor() { return anchor(LayoutAttribute::Top); }
    LayoutAnchor bottomAnchor() { return anchor(LayoutAttribute::Bottom); }
    LayoutAnchor widthAnchor() { return anchor(LayoutAttribute::Width); }
    LayoutAnchor heightAnchor() { return anchor(LayoutAttribute::Height); }
    LayoutAnchor centerXAnchor() { return anchor(LayoutAttribute::CenterX); }
    LayoutAnchor centerYAnchor() { return anchor(LayoutAttribute::CenterY); }

    // Custom drawing: draw() runs before the next frame after setNeedsDisplay()
    // and after a change of the bounds size, into a backing image kept between
    // frames.
    void setNeedsDisplay();

    // Coordinates between any two views of one window; a null view means the
    // window.
    gfx::Point convert(gfx::Point point, const View* to) const;
    gfx::Point convertFrom(gfx::Point point, const View* from) const;
    gfx::Rect convert(const gfx::Rect& rect, const View* to) const;
    gfx::Rect convertFrom(const gfx::Rect& rect, const View* from) const;

    // The deepest visible, interactive view containing `point` (in this view's
    // space): null when this view is hidden, has alpha below 0.01, has user
    // interaction off or pointInside() says no. Subviews are asked front to back.
    virtual View* hitTest(gfx::Point point, const Event* event);
    virtual bool pointInside(gfx::Point point, const Event* event) const;

    // The window's safe-area insets where they overlap this view.
    gfx::EdgeInsets safeAreaInsets() const;

    // Gesture recognisers attached to this view (owned by it).
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const GestureRecognizer& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return m_recognizers;
    }
    // Asked before one of the recognisers on this view begins.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }

    // Interactions attached to this view (owned by it); adding one attached
    // elsewhere moves it here.
    void addInteraction(std::shared_ptr<Interaction> interaction);
    void removeInteraction(const Interaction& interaction);
    const std::vector<std::shared_ptr<Interaction>>& interactions() const { return m_interactions; }

    // Traits: the window's, with the nearest override of the style applied.
    TraitCollection traitCollection() const;
    gfx::UserInterfaceStyle overrideUserInterfaceStyle() const { return m_overrideStyle; }
    void setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle style);

    // Renders this view and its subviews (presentation values) into a new
    // image of the bounds size at `scale` (0: the window's scale, else 1).
    std::shared_ptr<gfx::Image> snapshot(double scale = 0);
    // A new view showing a picture of this view and its subviews as they look
    // now, with this view's size and centre; transitions move it while the
    // real screen changes beneath. It does not follow later changes.
    std::shared_ptr<View> snapshotView();

    // The controller managing this view, if any.
    std::weak_ptr<ViewDelegate> viewDelegate() const { return m_viewDelegate; }
    void setViewDelegate(std::weak_ptr<ViewDelegate> delegate) { m_viewDelegate = std::move(delegate); }

    Responder* nextResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override;

    // ---- Animation blocks ----------------------------------------------
    enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };
    struct AnimationOptions {
        AnimationCurve curve{AnimationCurve::EaseInOut};
        bool repeat{false};
        bool autoreverse{false};
    };
    // Property changes made by `animations` (including frames set by a layout
    // pass run inside it) change the model at once and animate the views'
    // presentation from what is on screen to the new values on the run loop's
    // clock. `completion` runs once on the main queue when all of them have
    // ended: finished is false when one was replaced by a new animation of the
    // same property or removed. With nothing to animate it runs in the next turn.
    static void animate(double duration, const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = {});
    static void animate(double duration, double delay, AnimationOptions options,
                        const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = {});
    // The same with a spring: dampingRatio in (0, 1] (1 settles without
    // overshoot), initialVelocity in whole distances per second.
    static void animate(double duration, double delay, double dampingRatio, double initialVelocity,
                        AnimationOptions options, const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = {});
    static void performWithoutAnimation(const std::function<void()>& changes);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);

protected:
    // Hooks.
    virtual void layoutSubviews() {}
    // Custom drawing in bounds space; `rect` is the area to draw (the bounds).
    // Not called for views that do not override it.
    virtual void draw(gfx::Context& context, const gfx::Rect& rect);
    virtual void traitCollectionDidChange(const TraitCollection& previous);
    virtual void tintColorDidChange() {}
    // After every setHidden(), with the value just set, whether or not it changed.
    virtual void didSetHidden(bool /*hidden*/) {}
    virtual void willMoveToSuperview(View* /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* /*newWindow*/) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View&) {}
    virtual void willRemoveSubview(View&) {}
    // The layer a view of this class owns; override to use a layer subclass.
    virtual std::shared_ptr<Layer> makeLayer() const;

    void constructParts() override;

    // LayerDelegate.
    bool drawLayer(Layer& layer, gfx::Context& context) override;
    std::shared_ptr<Animation> actionForLayer(Layer& layer, std::string_view keyPath) override;

private:
    friend class Window;
    friend class Constraint;
    friend class LayoutEngine;

    void setSuperview(View* superview);
    void moveToWindow(Window* old, Window* now);
    void syncSubviewOrder();
    void markSubtreeNeedsLayout();
    void layoutSubtree();
    void applyTraitChange(const TraitCollection& previous);
    void notifyTintChange();
    void resolveColors();

    // Constraints: state made on first use; frames from the solution are
    // applied before layoutSubviews.
    LayoutAnchor anchor(LayoutAttribute attribute) { return {weakAs<View>(), attribute}; }
    ViewConstraints& constraintState();
    void applyConstraintFrames();
    void constraintHierarchyWillChange(View* newSuperview);
    void constraintHierarchyDidChange();
    void constraintFrameDidChange();

    gfx::Rect m_initialFrame;
    std::shared_ptr<Layer> m_layer;
    View* m_superview{nullptr};
    std::vector<std::shared_ptr<View>> m_subviews;
    std::vector<std::shared_ptr<GestureRecognizer>> m_recognizers;
    std::vector<std::shared_ptr<Interaction>> m_interactions;
    std::weak_ptr<ViewDelegate> m_viewDelegate;
    std::unique_ptr<ViewConstraints> m_constraintState;

    std::optional<gfx::Color> m_backgroundColor;
    std::optional<gfx::Color> m_tintColor;
    ContentMode m_contentMode{ContentMode::ScaleToFill};
    bool m_userInteractionEnabled{true};
    bool m_multipleTouchEnabled{false};
    int m_tag{0};
    std::string m_accessibilityLabel;
    std::string m_accessibilityHint;
    std::string m_accessibilityIdentifier;
    gfx::UserInterfaceStyle m_overrideStyle{gfx::UserInterfaceStyle::Unspecified};

    bool m_needsLayout{true};
    bool m_subtreeNeedsLayout{true};
    // Set when the base draw() ran: the view has no custom drawing.
    bool m_drawIsDefault{false};
};

} // namespace ui
