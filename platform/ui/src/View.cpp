/*
 * Implements a view as a tree node backed by one layer: the layer holds geometry, opacity and
 * contents, while the view holds subviews, constraints, recognisers and interactions. Insertion
 * and removal tell the views, their delegates, the window and the constraint solver before and
 * after the links change, and keep the subview list in the order of the layers. Changes of size or
 * hierarchy only mark views for layout; layoutIfNeeded later works down from the highest waiting
 * ancestor, applying constraints before layoutSubviews. Traits, tint and the window are found by
 * walking up the superviews.
 */
#include <ui/BasicAnimation.h>
#include <ui/Constraint.h>
#include <ui/GestureRecognizer.h>
#include <ui/Interaction.h>
#include <ui/Layer.h>
#include <ui/Transaction.h>
#include <ui/View.h>
#include <ui/ViewDelegate.h>
#include <ui/Window.h>

#include "LayerRenderer.h"
#include "LayoutEngine.h"
#include "ViewConstraints.h"

#include "ViewAnimationContext.h"
#include <gfx/Context.h>

#include <core/RunLoop.h>

#include <algorithm>
#include <utility>

namespace ui {

View::View() = default;
View::View(const gfx::Rect& frame) : m_initialFrame(frame) {}

View::~View() {
    // Subviews, constraints and interactions are shared and may outlive this view, so their plain
    // pointers back to it are cleared.
    for (auto& subview : m_subviews)
        subview->m_superview = nullptr;
    if (m_constraintState) {
        for (auto& constraint : m_constraintState->installed)
            constraint->m_container = nullptr;
    }
    for (auto& interaction : m_interactions)
        interaction->m_view = nullptr;
    // A recogniser may outlive its view (the touch dispatcher holds it until the sequence ends, as when a
    // screen is released by its own button): it must not point at a view that is gone.
    for (auto& recognizer : m_recognizers)
        recognizer->attach(nullptr);
}

std::shared_ptr<Layer> View::makeLayer() const {
    return make<Layer>();
}

// Kept apart from the constructors, which only store the frame: the layer's delegate is a weak
// pointer to this view, so shared ownership has to exist first. Until this has run there is no
// layer, and nearly every method here needs one.
void View::constructParts() {
    m_layer = makeLayer();
    m_layer->setDelegate(std::weak_ptr<LayerDelegate>(sharedAs<View>()));
    // First frame finds out whether this class draws anything itself.
    m_layer->setNeedsDisplay();
    if (m_initialFrame != gfx::Rect{})
        Transaction::withoutActions([&] { setFrame(m_initialFrame); });
}

// ---- Geometry and look -----------------------------------------------------

gfx::Rect View::frame() const {
    return m_layer->frame();
}

void View::setFrame(const gfx::Rect& frame) {
    // Bounds size, not frame size, decides about layout, as subviews live in bounds coordinates. A
    // plain move leaves them alone, yet the solver hears of both cases.
    gfx::Size before = m_layer->bounds().size;
    m_layer->setFrame(frame);
    if (m_layer->bounds().size != before)
        setNeedsLayout();
    constraintFrameDidChange();
}

gfx::Rect View::bounds() const {
    return m_layer->bounds();
}

void View::setBounds(const gfx::Rect& bounds) {
    gfx::Size before = m_layer->bounds().size;
    m_layer->setBounds(bounds);
    if (m_layer->bounds().size != before)
        setNeedsLayout();
    constraintFrameDidChange();
}

gfx::Point View::center() const {
    return m_layer->position();
}
void View::setCenter(gfx::Point center) {
    m_layer->setPosition(center);
    constraintFrameDidChange();
}
const gfx::AffineTransform& View::transform() const {
    return m_layer->transform();
}
// Neither layout nor the solver is told: both work with bounds and centre, which are separate from
// the transform.
void View::setTransform(const gfx::AffineTransform& transform) {
    m_layer->setTransform(transform);
}
double View::alpha() const {
    return m_layer->opacity();
}
void View::setAlpha(double alpha) {
    m_layer->setOpacity(alpha);
}
bool View::isHidden() const {
    return m_layer->isHidden();
}
void View::setHidden(bool hidden) {
    m_layer->setHidden(hidden);
    didSetHidden(hidden);
}
bool View::clipsToBounds() const {
    return m_layer->masksToBounds();
}
void View::setClipsToBounds(bool clips) {
    m_layer->setMasksToBounds(clips);
}

void View::setBackgroundColor(std::optional<gfx::Color> color) {
    m_backgroundColor = std::move(color);
    resolveColors();
}

// The view keeps the colour as it was given and the layer gets the one resolved for the current
// style, so this has to run again whenever the style changes; applyTraitChange does that.
void View::resolveColors() {
    auto style = traitCollection().userInterfaceStyle;
    m_layer->setBackgroundColor(m_backgroundColor ? m_backgroundColor->resolved(style) : gfx::Color::clear());
}

gfx::Color View::tintColor() const {
    // The nearest view with a tint of its own wins, but its colour is resolved for the style of
    // the view that asked, which may differ from the owner's.
    for (const View* view = this; view; view = view->m_superview) {
        if (view->m_tintColor)
            return view->m_tintColor->resolved(traitCollection().userInterfaceStyle);
    }
    return gfx::Color::rgb(0.0, 122.0 / 255.0, 1.0);
}

void View::setTintColor(std::optional<gfx::Color> color) {
    m_tintColor = std::move(color);
    notifyTintChange();
}

void View::notifyTintChange() {
    tintColorDidChange();
    // Walks a copy, since a callback may change the subviews. A subview with its own tint shields
    // its whole subtree, whose colour has not changed.
    for (auto& subview : std::vector(m_subviews)) {
        if (!subview->m_tintColor)
            subview->notifyTintChange();
    }
}

void View::setContentMode(ContentMode mode) {
    m_contentMode = mode;
    static constexpr std::pair<ContentMode, ContentsGravity> gravities[] = {
        {ContentMode::ScaleToFill, ContentsGravity::Resize},
        {ContentMode::ScaleAspectFit, ContentsGravity::ResizeAspect},
        {ContentMode::ScaleAspectFill, ContentsGravity::ResizeAspectFill},
        {ContentMode::Redraw, ContentsGravity::Resize},
        {ContentMode::Center, ContentsGravity::Center},
        {ContentMode::Top, ContentsGravity::Top},
        {ContentMode::Bottom, ContentsGravity::Bottom},
        {ContentMode::Left, ContentsGravity::Left},
        {ContentMode::Right, ContentsGravity::Right},
        {ContentMode::TopLeft, ContentsGravity::TopLeft},
        {ContentMode::TopRight, ContentsGravity::TopRight},
        {ContentMode::BottomLeft, ContentsGravity::BottomLeft},
        {ContentMode::BottomRight, ContentsGravity::BottomRight},
    };
    // Redraw shares the Resize gravity with ScaleToFill; the other modes have a gravity each.
    for (auto [contentMode, gravity] : gravities) {
        if (contentMode == mode)
            m_layer->setContentsGravity(gravity);
    }
}

View* View::viewWithTag(int tag) {
    if (m_tag == tag)
        return this;
    // The search goes depth first from the back subview to the front one, so with duplicate tags
    // the first in that order is returned.
    for (auto& subview : m_subviews) {
        if (auto* found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

View* View::viewWithAccessibilityIdentifier(std::string_view identifier) {
    if (identifier.empty())
        return nullptr;
    if (m_accessibilityIdentifier == identifier)
        return this;
    for (auto& subview : m_subviews) {
        if (auto* found = subview->viewWithAccessibilityIdentifier(identifier))
            return found;
    }
    return nullptr;
}

// ---- Hierarchy ---------------------------------------------------------------

Window* View::window() const {
    // Climbs to the root, which counts only if it is a Window; a detached tree gives null and a
    // window gives itself. The answer is not cached, so it follows m_superview at once while a
    // move is under way.
    const View* view = this;
    while (view->m_superview)
        view = view->m_superview;
    return dynamic_cast<Window*>(const_cast<View*>(view));
}

bool View::isDescendant(const View& ancestor) const {
    for (const View* view = this; view; view = view->m_superview) {
        if (view == &ancestor)
            return true;
    }
    return false;
}

namespace {

// Records the traits of a whole subtree before a change, so the caller can compare afterwards and
// notify only the views that differ. The shared pointers keep the views alive while those
// callbacks run.
void collectTraits(View& view, std::vector<std::pair<std::shared_ptr<View>, TraitCollection>>& out) {
    out.emplace_back(view.sharedAs<View>(), view.traitCollection());
    for (auto& subview : view.subviews())
        collectTraits(*subview, out);
}

void forEachInSubtree(View& view, const std::function<void(View&)>& visit) {
    visit(view);
    // Copied because `visit` runs callbacks that may add or remove subviews.
    for (auto& subview : std::vector(view.subviews()))
        forEachInSubtree(*subview, visit);
}

} // namespace

void View::moveToWindow(Window* old, Window* now) {
    if (old == now)
        return;
    // Only announces the move: m_superview is untouched, so window() still gives the old window
    // inside these callbacks. The callers change the links and send the matching didMoveToWindow.
    forEachInSubtree(*this, [now](View& view) {
        view.willMoveToWindow(now);
        if (auto delegate = view.m_viewDelegate.lock())
            delegate->viewWillMoveToWindow(view, now);
    });
    if (old)
        old->viewLeavingWindow(*this);
}

void View::setSuperview(View* superview) {
    m_superview = superview;
}

// The layer order decides and the subview list follows it. Sublayers may include layers that
// belong to no subview: in [A, raw, B] the views get indices 0 and 2, which still sort correctly.
void View::syncSubviewOrder() {
    const auto& sublayers = m_layer->sublayers();
    auto indexOf = [&](const std::shared_ptr<View>& view) {
        auto found = std::find(sublayers.begin(), sublayers.end(), view->m_layer);
        return found - sublayers.begin();
    };
    std::stable_sort(m_subviews.begin(), m_subviews.end(),
                     [&](const auto& a, const auto& b) { return indexOf(a) < indexOf(b); });
}

void View::insertSubview(std::shared_ptr<View> view, size_t index) {
    // The last test refuses a view that is an ancestor of this one, which would close the tree
    // into a loop.
    if (!view || view.get() == this || isDescendant(*view))
        return;
    View* oldSuperview = view->m_superview;
    Window* oldWindow = view->window();
    Window* newWindow = window();

    // Taken while the view is still in its old place, since traits depend on the ancestors.
    std::vector<std::pair<std::shared_ptr<View>, TraitCollection>> before;
    collectTraits(*view, before);

    if (oldSuperview != this)
        view->willMoveToSuperview(this);
    view->moveToWindow(oldWindow, newWindow);
    // Has to run before the links change, because it climbs from the old superview to find
    // constraints that reach into the moved subtree.
    view->constraintHierarchyWillChange(this);

    // The layer goes below the subview now at `index`, so raw sublayers keep
    // their places relative to the subviews around them.
    std::erase(m_subviews, view);
    if (oldSuperview && oldSuperview != this) {
        oldSuperview->willRemoveSubview(*view);
        std::erase(oldSuperview->m_subviews, view);
    }
    // By now a view that was already here has been erased, so `index` counts the others. Moving A
    // to 2 in [A, B, C] leaves [B, C], and as 2 is not below the size, A goes on top.
    if (index < m_subviews.size())
        m_layer->insertSublayerBelow(view->m_layer, m_subviews[index]->m_layer.get());
    else
        m_layer->addSublayer(view->m_layer);
    // Appended first and then sorted into place from its layer's position, so the index is applied
    // only once, on the layers.
    m_subviews.push_back(view);
    view->m_superview = this;
    syncSubviewOrder();
    view->constraintHierarchyDidChange();

    // Sent after m_superview is set, so window() already gives the new window. A move within one
    // window sends nothing here.
    if (oldWindow != newWindow) {
        forEachInSubtree(*view, [](View& v) {
            v.didMoveToWindow();
            if (auto delegate = v.m_viewDelegate.lock())
                delegate->viewDidMoveToWindow(v);
        });
    }
    // Compares each view with its traits before the move; a view whose nearest style override
    // moved along with it usually sees no change.
    for (auto& [moved, previous] : before) {
        if (moved->traitCollection() != previous)
            moved->applyTraitChange(previous);
    }
    if (oldSuperview != this) {
        view->didMoveToSuperview();
        didAddSubview(*view);
    }
    setNeedsLayout();
    if (view->m_subtreeNeedsLayout)
        markSubtreeNeedsLayout();
}

void View::addSubview(std::shared_ptr<View> view) {
    insertSubview(std::move(view), m_subviews.size());
}

void View::insertSubview(std::shared_ptr<View> view, const View& sibling, bool above) {
    auto found = std::find_if(m_subviews.begin(), m_subviews.end(),
                              [&](const auto& v) { return v.get() == &sibling; });
    if (found == m_subviews.end()) {
        addSubview(std::move(view));
        return;
    }
    size_t index = size_t(found - m_subviews.begin()) + (above ? 1 : 0);
    // Indices count the other subviews, as the view moves out of its old place.
    auto current = std::find(m_subviews.begin(), m_subviews.end(), view);
    // Putting A above B in [A, B, C] gives 2, lowered to 1 because A leaves a place before B. In
    // [B, C], 1 means below C, which is right above B.
    if (current != m_subviews.end() && current < found)
        --index;
    insertSubview(std::move(view), index);
}

void View::removeFromSuperview() {
    View* superview = m_superview;
    if (!superview)
        return;
    // The superview's list may hold the last reference, so this one keeps the view alive through
    // the callbacks after the erase.
    auto self = sharedAs<View>();
    Window* oldWindow = window();
    // These calls come while the view is still linked: the constraint step climbs through
    // m_superview, and callbacks can still see the old place.
    superview->willRemoveSubview(*this);
    willMoveToSuperview(nullptr);
    moveToWindow(oldWindow, nullptr);
    constraintHierarchyWillChange(nullptr);
    m_layer->removeFromSuperlayer();
    std::erase(superview->m_subviews, self);
    m_superview = nullptr;
    if (oldWindow) {
        forEachInSubtree(*this, [](View& v) {
            v.didMoveToWindow();
            if (auto delegate = v.m_viewDelegate.lock())
                delegate->viewDidMoveToWindow(v);
        });
    }
    didMoveToSuperview();
    superview->setNeedsLayout();
}

void View::bringSubviewToFront(const View& view) {
    if (view.m_superview != this)
        return;
    // Only layers are moved here; syncSubviewOrder then brings the subview list into line.
    m_layer->addSublayer(view.m_layer);
    syncSubviewOrder();
}

void View::sendSubviewToBack(const View& view) {
    if (view.m_superview != this || m_subviews.empty())
        return;
    // Goes just below the rearmost subview, not below all sublayers, so raw layers used as a
    // background stay behind it.
    m_layer->insertSublayerBelow(view.m_layer, m_subviews.front()->m_layer.get());
    syncSubviewOrder();
}

// ---- Layout ------------------------------------------------------------------

void View::markSubtreeNeedsLayout() {
    // Stops at the first marked view, counting on the path above it being marked already. That
    // keeps repeated requests cheap.
    for (View* view = this; view && !view->m_subtreeNeedsLayout; view = view->m_superview)
        view->m_subtreeNeedsLayout = true;
}

void View::setNeedsLayout() {
    m_needsLayout = true;
    markSubtreeNeedsLayout();
}

void View::layoutIfNeeded() {
    // Start at the highest ancestor waiting for layout: laying it out may
    // resize this view.
    View* top = this;
    for (View* view = m_superview; view; view = view->m_superview) {
        if (view->m_needsLayout)
            top = view;
    }
    auto keep = top->sharedAs<View>();
    // Laying out may ask for layout again, hence the repeats. The limit of 16 ends a tree that
    // never settles; its mark then stays set for a later call.
    for (int pass = 0; pass < 16 && top->m_subtreeNeedsLayout; ++pass)
        top->layoutSubtree();
}

void View::layoutSubtree() {
    auto self = sharedAs<View>();
    // Both marks are cleared before their work starts, so a request made during layout is kept and
    // leads to another pass.
    m_subtreeNeedsLayout = false;
    if (m_needsLayout) {
        m_needsLayout = false;
        auto delegate = m_viewDelegate.lock();
        if (delegate)
            delegate->viewWillLayoutSubviews(*this);
        // Solved frames come first, so layoutSubviews sees them and may still adjust them.
        applyConstraintFrames();
        layoutSubviews();
        if (delegate)
            delegate->viewDidLayoutSubviews(*this);
    }
    for (auto& subview : std::vector(m_subviews)) {
        // Checked again for each subview, because laying out an earlier one may have removed this
        // one or moved it elsewhere.
        if (subview->m_superview == this && subview->m_subtreeNeedsLayout)
            subview->layoutSubtree();
    }
}

gfx::Size View::sizeThatFits(gfx::Size) const {
    // Answers the current size whatever is proposed, so sizeToFit changes nothing in size unless a
    // subclass overrides this.
    return bounds().size;
}

void View::sizeToFit() {
    gfx::Rect b = bounds();
    gfx::Size fitting = sizeThatFits(b.size);
    gfx::Rect f = frame();
    // Keeps the frame's origin, so the view grows or shrinks from that corner and its centre
    // moves.
    setFrame({f.origin, fitting});
}

void View::invalidateIntrinsicContentSize() {
    if (auto* engine = LayoutEngine::existing(*this))
        engine->intrinsicSizeChanged(*this);
    // The superview needs a pass as well, since constraint frames are applied by the parent to its
    // subviews.
    if (m_superview)
        m_superview->setNeedsLayout();
    setNeedsLayout();
}

// ---- Constraints -------------------------------------------------------------

ViewConstraints& View::constraintState() {
    // Made on first need, so a view without constraint settings carries no state. Until then the
    // getters answer with defaults: autoresizing translated, low hugging, high compression
    // resistance.
    if (!m_constraintState)
        m_constraintState = std::make_unique<ViewConstraints>();
    return *m_constraintState;
}

bool View::translatesAutoresizingMaskIntoConstraints() const {
    return !m_constraintState || m_constraintState->translatesAutoresizingMask;
}

void View::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
    if (translates == translatesAutoresizingMaskIntoConstraints())
        return;
    constraintState().translatesAutoresizingMask = translates;
    if (auto* engine = LayoutEngine::existing(*this))
        engine->invalidate();
    if (m_superview)
        m_superview->setNeedsLayout();
}

const std::vector<std::shared_ptr<Constraint>>& View::constraints() const {
    // Static, so that the returned reference stays valid when there is no state to refer to.
    static const std::vector<std::shared_ptr<Constraint>> none;
    return m_constraintState ? m_constraintState->installed : none;
}

void View::addConstraint(const std::shared_ptr<Constraint>& constraint) {
    if (constraint)
        constraint->setActive(true);
}

void View::addConstraints(const std::vector<std::shared_ptr<Constraint>>& constraints) {
    Constraint::activate(constraints);
}

void View::removeConstraint(const std::shared_ptr<Constraint>& constraint) {
    if (constraint)
        constraint->setActive(false);
}

void View::removeConstraints(const std::vector<std::shared_ptr<Constraint>>& constraints) {
    Constraint::deactivate(constraints);
}

LayoutPriority View::contentHuggingPriority(LayoutAxis axis) const {
    return m_constraintState ? m_constraintState->hugging[size_t(axis)] : LayoutPriority::defaultLow;
}

void View::setContentHuggingPriority(LayoutPriority priority, LayoutAxis axis) {
    // An unchanged priority returns early, which avoids creating state and asking for layout.
    if (contentHuggingPriority(axis) == priority)
        return;
    constraintState().hugging[size_t(axis)] = priority;
    invalidateIntrinsicContentSize();
}

LayoutPriority View::contentCompressionResistancePriority(LayoutAxis axis) const {
    return m_constraintState ? m_constraintState->compressionResistance[size_t(axis)]
                             : LayoutPriority::defaultHigh;
}

void View::setContentCompressionResistancePriority(LayoutPriority priority, LayoutAxis axis) {
    if (contentCompressionResistancePriority(axis) == priority)
        return;
    constraintState().compressionResistance[size_t(axis)] = priority;
    invalidateIntrinsicContentSize();
}

void View::applyConstraintFrames() {
    // The solver is brought in only when at least one subview is placed by constraints; other
    // views leave their subviews to layoutSubviews.
    bool drives = std::any_of(m_subviews.begin(), m_subviews.end(),
                              [](const auto& v) { return !v->translatesAutoresizingMaskIntoConstraints(); });
    if (!drives)
        return;
    auto& engine = LayoutEngine::of(*this);
    engine.update(this);
    for (auto& subview : std::vector(m_subviews)) {
        if (subview->translatesAutoresizingMaskIntoConstraints())
            continue;
        auto solved = engine.frame(*subview);
        // Without a solution the subview keeps the geometry it has.
        if (!solved)
            continue;
        // Size and centre, so a transformed view keeps its transform.
        gfx::Rect bounds = subview->bounds();
        gfx::Point anchor = subview->m_layer->anchorPoint();
        // Unchanged values are not set again, as each setter reports back to the solver and a new
        // size asks for another layout.
        if (bounds.size != solved->size)
            subview->setBounds({bounds.origin, solved->size});
        // The centre is where the anchor point lies: x 10, width 100 and anchor 0.5 give 60.
        gfx::Point center{solved->x() + anchor.x * solved->width(),
                          solved->y() + anchor.y * solved->height()};
        if (subview->center() != center)
            subview->setCenter(center);
    }
}

void View::constraintHierarchyWillChange(View* newSuperview) {
    // A move within the same superview breaks no constraints, so they stay active.
    if (m_superview && m_superview != newSuperview) {
        // Constraints held above the old superview that reach into this
        // subtree lose their meaning.
        for (View* holder = m_superview; holder; holder = holder->m_superview) {
            if (!holder->m_constraintState)
                continue;
            // Walks a copy, so that deactivating a constraint may take it out of the list.
            for (const auto& constraint : std::vector(holder->m_constraintState->installed)) {
                auto first = constraint->firstItem();
                auto second = constraint->secondItem();
                // One item inside the subtree is enough. Constraints held within the subtree
                // itself are not visited and travel with it.
                if ((first && first->isDescendant(*this)) || (second && second->isDescendant(*this)))
                    constraint->setActive(false);
            }
        }
    }
    if (m_superview) {
        auto* engine = LayoutEngine::existing(*m_superview);
        if (engine && engine->concerns(*this))
            engine->invalidate();
    } else if (m_constraintState) {
        // This root joins another tree, whose solver takes over.
        m_constraintState->engine.reset();
    }
}

void View::constraintFrameDidChange() {
    if (auto* engine = LayoutEngine::existing(*this))
        engine->frameChanged(*this);
}

void View::constraintHierarchyDidChange() {
    auto* engine = LayoutEngine::existing(*this);
    if (engine && engine->concerns(*this))
        engine->invalidate();
}

// ---- Drawing -----------------------------------------------------------------

void View::setNeedsDisplay() {
    if (!m_drawIsDefault)
        m_layer->setNeedsDisplay();
}

void View::draw(gfx::Context&, const gfx::Rect&) {
    // Reaching this base version shows that the class draws nothing itself; from then on
    // setNeedsDisplay and drawLayer return early. An override must not call it, or its own drawing
    // would be reported as none.
    m_drawIsDefault = true;
}

bool View::drawLayer(Layer& layer, gfx::Context& context) {
    if (&layer != m_layer.get() || m_drawIsDefault)
        return false;
    context.setUserInterfaceStyle(traitCollection().userInterfaceStyle);
    draw(context, bounds());
    // Read again after draw, which may have set the flag just now; the first pass over a plain
    // view therefore reports no drawing.
    return !m_drawIsDefault;
}

std::shared_ptr<gfx::Image> View::snapshot(double scale) {
    // A scale of zero or less stands for the window's scale, or 1 outside a window.
    if (scale <= 0) {
        Window* w = window();
        scale = w ? w->scale() : 1.0;
    }
    return LayerRenderer::renderToImage(*m_layer, scale, core::RunLoop::main().now());
}

std::shared_ptr<View> View::snapshotView() {
    auto picture = make<View>();
    // The copy takes size and centre, while subviews and drawing arrive as one image in its
    // layer's contents. Actions are off so that it appears in place at once.
    Transaction::withoutActions([&] {
        picture->setBounds({{0, 0}, bounds().size});
        picture->setCenter(center());
        picture->layer()->setContents(snapshot());
    });
    return picture;
}

// ---- Coordinates -------------------------------------------------------------

gfx::Point View::convert(gfx::Point point, const View* to) const {
    // A null view is passed on as a null layer; safeAreaInsets uses that form to get window
    // coordinates.
    return m_layer->convert(point, to ? to->m_layer.get() : nullptr);
}

gfx::Point View::convertFrom(gfx::Point point, const View* from) const {
    return m_layer->convertFrom(point, from ? from->m_layer.get() : nullptr);
}

gfx::Rect View::convert(const gfx::Rect& rect, const View* to) const {
    return m_layer->convert(rect, to ? to->m_layer.get() : nullptr);
}

gfx::Rect View::convertFrom(const gfx::Rect& rect, const View* from) const {
    return m_layer->convertFrom(rect, from ? from->m_layer.get() : nullptr);
}

// ---- Hit testing -------------------------------------------------------------

View* View::hitTest(gfx::Point point, const Event* event) {
    // Each of these conditions rules out the whole subtree, since the subviews are asked only
    // further down.
    if (isHidden() || !m_userInteractionEnabled || alpha() < 0.01)
        return nullptr;
    // A point outside this view also misses subviews that stick out of it, unless pointInside is
    // overridden.
    if (!pointInside(point, event))
        return nullptr;
    // Goes backwards because the last subview is the front one and should win where subviews
    // overlap.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        auto& subview = *it;
        // Inverting the map to the superlayer brings the point into the subview's coordinates,
        // transform included. For an untransformed subview at (20, 10) with zero bounds origin,
        // (25, 30) becomes (5, 20).
        gfx::Point inSubview = subview->m_layer->model().toSuperlayer().inverted().apply(point);
        if (View* hit = subview->hitTest(inSubview, event))
            return hit;
    }
    return this;
}

bool View::pointInside(gfx::Point point, const Event*) const {
    return m_layer->containsPoint(point);
}

gfx::EdgeInsets View::safeAreaInsets() const {
    Window* w = window();
    if (!w)
        return {};
    gfx::EdgeInsets insets = w->safeAreaInsets();
    if (w == this)
        return insets;
    // How far each unsafe strip along the window's edges overlaps this view. A view partly or wholly
    // off screen (sliding in) gets no inset for the part beyond the screen.
    gfx::Rect v = convert(bounds(), nullptr);
    gfx::Rect s = w->bounds();
    // Length shared by two ranges, or 0 when they are apart.
    auto overlap = [](double lo, double hi, double stripLo, double stripHi) {
        return std::max(0.0, std::min(hi, stripHi) - std::max(lo, stripLo));
    };
    // The side strips run the screen's height, the top and bottom ones its width.
    bool acrossRows = overlap(v.minY(), v.maxY(), s.minY(), s.maxY()) > 0;
    bool acrossColumns = overlap(v.minX(), v.maxX(), s.minX(), s.maxX()) > 0;
    if (!acrossRows || !acrossColumns)
        return {};
    // With a top inset of 47 in a window starting at 0, a view from 20 to 300 gets 27, and one
    // starting at 100 gets 0.
    return {overlap(v.minY(), v.maxY(), s.minY(), s.minY() + insets.top),
            overlap(v.minX(), v.maxX(), s.minX(), s.minX() + insets.left),
            overlap(v.minY(), v.maxY(), s.maxY() - insets.bottom, s.maxY()),
            overlap(v.minX(), v.maxX(), s.maxX() - insets.right, s.maxX())};
}

// ---- Gestures ----------------------------------------------------------------

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    if (!recognizer)
        return;
    // A recogniser belongs to one view at a time, so it leaves the old one first; the by-value
    // pointer keeps it alive in between.
    if (View* old = recognizer->view()) {
        if (old == this)
            return;
        old->removeGestureRecognizer(*recognizer);
    }
    recognizer->attach(this);
    m_recognizers.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer& recognizer) {
    auto found = std::find_if(m_recognizers.begin(), m_recognizers.end(),
                              [&](const auto& r) { return r.get() == &recognizer; });
    if (found == m_recognizers.end())
        return;
    // Holds the recogniser past the erase, which may drop the last other reference before attach
    // is called.
    auto keep = *found;
    m_recognizers.erase(found);
    keep->attach(nullptr);
}

void View::addInteraction(std::shared_ptr<Interaction> interaction) {
    if (!interaction || interaction->m_view == this)
        return;
    if (View* old = interaction->m_view)
        old->removeInteraction(*interaction);
    // The interaction hears of the move before its view pointer changes and again once it is both
    // linked and listed. Removal keeps the same order with null.
    interaction->willMoveToView(this);
    interaction->m_view = this;
    m_interactions.push_back(interaction);
    interaction->didMoveToView(this);
}

void View::removeInteraction(const Interaction& interaction) {
    auto found = std::find_if(m_interactions.begin(), m_interactions.end(),
                              [&](const auto& i) { return i.get() == &interaction; });
    if (found == m_interactions.end())
        return;
    auto keep = *found;
    keep->willMoveToView(nullptr);
    m_interactions.erase(found);
    keep->m_view = nullptr;
    keep->didMoveToView(nullptr);
}

// ---- Traits and responders ---------------------------------------------------

TraitCollection View::traitCollection() const {
    TraitCollection traits;
    Window* w = window();
    // The nearest override on the way up wins, the window's own included. The system style fills
    // in only when there is none, and outside a window the display scale keeps its default.
    for (const View* view = this; view; view = view->m_superview) {
        if (view->m_overrideStyle != gfx::UserInterfaceStyle::Unspecified) {
            traits.userInterfaceStyle = view->m_overrideStyle;
            break;
        }
    }
    if (w) {
        if (traits.userInterfaceStyle == gfx::UserInterfaceStyle::Unspecified)
            traits.userInterfaceStyle = w->systemUserInterfaceStyle();
        traits.displayScale = w->scale();
    }
    return traits;
}

void View::setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle style) {
    if (m_overrideStyle == style)
        return;
    std::vector<std::pair<std::shared_ptr<View>, TraitCollection>> before;
    // Taken before the style is set. Views below a nearer override compare equal afterwards and
    // are not notified.
    collectTraits(*this, before);
    m_overrideStyle = style;
    for (auto& [view, previous] : before) {
        if (view->traitCollection() != previous)
            view->applyTraitChange(previous);
    }
}

void View::applyTraitChange(const TraitCollection& previous) {
    // Colours come first, so the callbacks already find the layer with its new background.
    resolveColors();
    traitCollectionDidChange(previous);
    if (auto delegate = m_viewDelegate.lock())
        delegate->viewTraitCollectionDidChange(*this, previous);
}

void View::traitCollectionDidChange(const TraitCollection&) {}

Responder* View::nextResponder() const {
    // The delegate may put a responder of its own between this view and its superview.
    if (auto delegate = m_viewDelegate.lock()) {
        if (auto* responder = delegate->responderForView(*this))
            return responder;
    }
    return m_superview;
}

bool View::becomeFirstResponder() {
    Window* w = window();
    if (!w || !canBecomeFirstResponder())
        return false;
    Responder* current = w->firstResponder();
    if (current == this)
        return true;
    // The keyboard stays up while one text input hands over to another.
    ++w->m_responderHandOver;
    // If the current responder refuses to resign, it keeps its place and this view reports
    // failure.
    bool resigned = !current || current->resignFirstResponder();
    if (resigned)
        w->setFirstResponder(this);
    // Lowered on both outcomes and before updateKeyboard, so the keyboard is settled after the
    // hand-over is finished. A counter, unlike a flag, also copes with nested calls.
    --w->m_responderHandOver;
    w->updateKeyboard();
    return resigned;
}

bool View::resignFirstResponder() {
    if (!canResignFirstResponder())
        return false;
    // A view that is not first responder changes nothing and still returns true; false means only
    // a refusal.
    Window* w = window();
    if (w && w->firstResponder() == this)
        w->setFirstResponder(nullptr);
    return true;
}

bool View::isFirstResponder() const {
    Window* w = window();
    return w && w->firstResponder() == this;
}

// ---- Animation blocks ----------------------------------------------------------

std::shared_ptr<Animation> View::actionForLayer(Layer& layer, std::string_view keyPath) {
    // Only the view's own backing layer gets actions from animation blocks here; other layers get
    // none.
    if (&layer != m_layer.get())
        return nullptr;
    return ViewAnimationContext::actionFor(keyPath);
}

void View::animate(double duration, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
    animate(duration, 0, AnimationOptions{}, animations, std::move(completion));
}

namespace {

TimingFunction curveFunction(View::AnimationCurve curve) {
    switch (curve) {
    case View::AnimationCurve::EaseIn:
        return TimingFunction::easeIn();
    case View::AnimationCurve::EaseOut:
        return TimingFunction::easeOut();
    case View::AnimationCurve::Linear:
        return TimingFunction::linear();
    case View::AnimationCurve::EaseInOut:
        // Leaves the switch for the shared return below, which also gives a value outside the enum
        // a usable curve.
        break;
    }
    return TimingFunction::easeInEaseOut();
}

} // namespace

void View::animate(double duration, double delay, AnimationOptions options,
                   const std::function<void()>& animations, std::function<void(bool)> completion) {
    ViewAnimationContext::run(
        {duration, delay, curveFunction(options.curve), options.repeat, options.autoreverse}, animations,
        std::move(completion));
}

void View::animate(double duration, double delay, double dampingRatio, double initialVelocity,
                   AnimationOptions options, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
    // A spring differs from the timed variant only in its timing function, which is built from the
    // same duration that the animation gets.
    ViewAnimationContext::run({duration, delay,
                               TimingFunction::spring(dampingRatio, initialVelocity, duration),
                               options.repeat, options.autoreverse},
                              animations, std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
    ViewAnimationContext::withoutAnimation(changes);
}

bool View::areAnimationsEnabled() {
    return ViewAnimationContext::enabled();
}
void View::setAnimationsEnabled(bool enabled) {
    ViewAnimationContext::setEnabled(enabled);
}

} // namespace ui
