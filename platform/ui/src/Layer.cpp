/*
 * Keeps a tree of layers with their model values, runs animations over those values and reports
 * changes to the delegate of the tree's root. Animatable setters go through changeModel(), which
 * may add an animation supplied by the delegate; presentation() then applies the animations to a
 * copy of the model. A superlayer owns its sublayers and a layer owns its mask, while the pointers
 * back are raw and must be cleared on every detach. Change counts and tree versions let others
 * notice that a layer or its subtree differs. Layers have to be owned by a shared_ptr, as several
 * methods call shared_from_this().
 */
#include <ui/BasicAnimation.h>
#include <ui/Layer.h>
#include <ui/LayerDelegate.h>
#include <ui/Transaction.h>

#include "AnimationScheduler.h"

#include <core/DispatchQueue.h>
#include <core/RunLoop.h>

#include <algorithm>
#include <cmath>

namespace ui {

Layer::Layer() = default;

// Sublayers and the mask may be held elsewhere and outlive this layer, so their raw pointers back
// to it are cleared first.
Layer::~Layer() {
    for (auto& sublayer : m_sublayers)
        sublayer->m_superlayer = nullptr;
    if (m_mask && m_mask->m_maskOwner == this)
        m_mask->m_maskOwner = nullptr;
    // Animations that die with their layer still report that they stopped,
    // after this destruction is over.
    for (auto& running : m_animations) {
        // The callbacks hold the animation and its observers, not the layer, so they can run after
        // the layer is gone.
        for (auto& callback : stopCallbacks(running, false))
            core::DispatchQueue::main().async(std::move(callback));
    }
}

// ---- Model changes ---------------------------------------------------------

void Layer::changeModel(std::string_view keyPath, const std::function<void(LayerState&)>& mutate) {
    LayerState before = m_model;
    mutate(m_model);
    // Setting an equal value ends here: no action is asked for, no animation starts and no counter
    // moves.
    if (m_model == before)
        return;

    if (!Transaction::disableActions()) {
        if (auto delegate = m_delegate.lock()) {
            if (auto action = delegate->actionForLayer(*this, keyPath)) {
                // The animation starts from what is on screen now, so an
                // interrupted animation continues smoothly from where it was.
                if (auto* basic = dynamic_cast<BasicAnimation*>(action.get())) {
                    // A start value chosen by the delegate is kept; one is worked out only when it
                    // is missing.
                    if (!basic->fromValue()) {
                        // The model already holds the new value, so presentation() would give the
                        // wrong start. The running animations are applied to the old state
                        // instead, in their order, each building on the result of those before it.
                        LayerState shown = before;
                        double now = core::RunLoop::main().now();
                        for (const auto& running : m_animations) {
                            auto underlying = shown.value(running.animation->keyPath());
                            if (!underlying)
                                continue;
                            if (auto value = running.animation->valueAt(now, *underlying))
                                shown.setValue(running.animation->keyPath(), *value);
                        }
                        basic->setFromValue(shown.value(keyPath));
                    }
                    // An action without an end value runs to the model value just set, so nothing
                    // jumps when it is removed.
                    if (!basic->toValue())
                        basic->setToValue(m_model.value(keyPath));
                }
                // The key path serves as the key, so a second change to the same property replaces
                // the animation still running for the first.
                addAnimation(*action, std::string(keyPath));
            }
        }
    }
    // These four affect where the layer sits or how opaque it is, not what it contains, so its own
    // tree version can stay. Bounds are not among them, because their size changes the content.
    setNeedsComposite(keyPath == "position" || keyPath == "anchorPoint" || keyPath == "transform" ||
                      keyPath == "opacity");
}

void Layer::setBounds(const gfx::Rect& bounds) {
    changeModel("bounds", [&](LayerState& s) { s.bounds = bounds; });
}

void Layer::setPosition(gfx::Point position) {
    changeModel("position", [&](LayerState& s) { s.position = position; });
}

void Layer::setAnchorPoint(gfx::Point anchorPoint) {
    changeModel("anchorPoint", [&](LayerState& s) { s.anchorPoint = anchorPoint; });
}

void Layer::setTransform(const gfx::AffineTransform& transform) {
    changeModel("transform", [&](LayerState& s) { s.transform = transform; });
}

void Layer::setFrame(const gfx::Rect& requested) {
    gfx::Rect target = requested.standardized();
    // Without a transform the frame follows directly from size and anchor: a frame of {10, 20,
    // 100, 50} with anchor {0.5, 0.5} puts the position at {60, 45}.
    if (m_model.transform.isIdentity()) {
        setBounds({m_model.bounds.origin, target.size});
        setPosition({target.origin.x + m_model.anchorPoint.x * target.size.width,
                     target.origin.y + m_model.anchorPoint.y * target.size.height});
        return;
    }
    // Transformed: find the bounds size whose transformed bounding box has the
    // frame's size (|a|w + |c|h = W, |b|w + |d|h = H), then move the box into
    // place. Where that has no solution (a 45° turn), scale proportionally.
    const auto& t = m_model.transform;
    double a = std::abs(t.a), b = std::abs(t.b), c = std::abs(t.c), d = std::abs(t.d);
    // Solves the two equations by determinants. For a quarter turn a = d = 0 and b = c = 1, so det
    // is -1, and a 100 by 50 frame gives w = 50 and h = 100. The results are used only when det is
    // clearly not zero and neither size is negative.
    double det = a * d - c * b;
    gfx::Size size = m_model.bounds.size;
    double w = (target.width() * d - c * target.height()) / det;
    double h = (a * target.height() - b * target.width()) / det;
    if (std::abs(det) > 1e-9 && w >= 0 && h >= 0) {
        size = {w, h};
    } else {
        // Each side scales by the ratio of wanted to current bounding box. An extent of zero is
        // left alone, since it would divide by zero.
        gfx::Rect current = frame();
        if (current.width() > 0)
            size.width *= target.width() / current.width();
        if (current.height() > 0)
            size.height *= target.height() / current.height();
    }
    setBounds({m_model.bounds.origin, size});
    // The frame is read again because the new size has moved the box around the anchor. Shifting
    // the position by the distance between centres works for any transform: a centre at 80 that
    // should be at 100 moves the position by 20.
    gfx::Rect resized = frame();
    setPosition({m_model.position.x + target.midX() - resized.midX(),
                 m_model.position.y + target.midY() - resized.midY()});
}

void Layer::setOpacity(double opacity) {
    changeModel("opacity", [&](LayerState& s) { s.opacity = opacity; });
}

// Visibility is not part of LayerState, so it changes at once, without asking the delegate for an
// action.
void Layer::setHidden(bool hidden) {
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    setNeedsComposite();
}

void Layer::setBackgroundColor(const gfx::Color& color) {
    changeModel("backgroundColor", [&](LayerState& s) { s.backgroundColor = color; });
}

void Layer::setCornerRadius(double radius) {
    changeModel("cornerRadius", [&](LayerState& s) { s.cornerRadius = radius; });
}

void Layer::setBorderWidth(double width) {
    changeModel("borderWidth", [&](LayerState& s) { s.borderWidth = width; });
}

void Layer::setBorderColor(const gfx::Color& color) {
    changeModel("borderColor", [&](LayerState& s) { s.borderColor = color; });
}

void Layer::setShouldRasterize(bool rasterize) {
    if (m_shouldRasterize == rasterize)
        return;
    m_shouldRasterize = rasterize;
    // The kept raster is of no use once rasterizing is off, so its memory is released now.
    if (!rasterize)
        m_rasterCache.reset();
    setNeedsComposite();
}

void Layer::setMasksToBounds(bool masks) {
    if (m_masksToBounds == masks)
        return;
    m_masksToBounds = masks;
    setNeedsComposite();
}

void Layer::setShadowColor(const gfx::Color& color) {
    changeModel("shadowColor", [&](LayerState& s) { s.shadowColor = color; });
}

void Layer::setShadowOpacity(double opacity) {
    changeModel("shadowOpacity", [&](LayerState& s) { s.shadowOpacity = opacity; });
}

void Layer::setShadowOffset(gfx::Size offset) {
    changeModel("shadowOffset", [&](LayerState& s) { s.shadowOffset = offset; });
}

void Layer::setShadowRadius(double radius) {
    changeModel("shadowRadius", [&](LayerState& s) { s.shadowRadius = radius; });
}

void Layer::setShadowPath(std::optional<gfx::Path> path) {
    // Paths are not compared, so every call counts as a change, even with an equal path.
    m_shadowPath = std::move(path);
    setNeedsComposite();
}

void Layer::setMask(std::shared_ptr<Layer> mask) {
    // A layer serves either as a sublayer or as the mask of one layer, so the new mask first
    // leaves its superlayer and any other owner. Otherwise two layers would hold it while its
    // single owner pointer named just one.
    if (mask) {
        mask->removeFromSuperlayer();
        if (mask->m_maskOwner && mask->m_maskOwner != this)
            mask->m_maskOwner->setMask(nullptr);
    }
    // The old mask is released before the new one is linked. With the same mask passed again, the
    // pointer is cleared here and set again below.
    if (m_mask && m_mask->m_maskOwner == this)
        m_mask->m_maskOwner = nullptr;
    m_mask = std::move(mask);
    if (m_mask)
        m_mask->m_maskOwner = this;
    setNeedsComposite();
}

void Layer::setContents(std::shared_ptr<const gfx::Image> image) {
    if (m_contents == image)
        return;
    m_contents = std::move(image);
    setNeedsComposite();
}

void Layer::setContentsGravity(ContentsGravity gravity) {
    if (m_contentsGravity == gravity)
        return;
    m_contentsGravity = gravity;
    setNeedsComposite();
}

bool Layer::setValue(std::string_view keyPath, const AnimationValue& value) {
    // A copy is tried first, so an unknown key path or a value that does not suit it returns false
    // without touching the model or starting an action.
    LayerState probe = m_model;
    if (!probe.setValue(keyPath, value))
        return false;
    changeModel(keyPath, [&](LayerState& s) { s.setValue(keyPath, value); });
    return true;
}

void Layer::setNeedsDisplay() {
    m_needsDisplay = true;
    // A layer that drew nothing last time is remembered as such and not asked again; this clears
    // that memory so displayIfNeeded() calls draw() once more.
    m_drawsNothing = false;
    setNeedsComposite();
}

// Moving a grandchild, for example, raises the versions of its parent and the root but not its
// own, so whatever is kept of its content stays usable.
void Layer::bumpVersion(bool placementOnly) {
    // Where a layer sits and how opaque it is changes what its superlayers
    // show, not its own content (nor the shadow that content casts).
    for (Layer* layer = placementOnly ? m_superlayer : this; layer; layer = layer->m_superlayer)
        ++layer->m_treeVersion;
}

// The change count covers this layer alone, including its placement, and goes up even when its
// tree version does not.
void Layer::setNeedsComposite(bool placementOnly) {
    ++m_changeCount;
    notifyTreeChange(placementOnly);
}

void Layer::sublayersChanged() {
    // The sublayers that came or went are changes of their own; this layer paints as before.
    notifyTreeChange(false);
}

void Layer::notifyTreeChange(bool placementOnly) {
    bumpVersion(placementOnly);
    // A mask's change shows through the layer it masks.
    Layer* root = this;
    // Climbs to the top of the tree, stepping from the top layer of a mask to the layer it masks
    // and on from there. bumpVersion() follows superlayers only, so the masked layer's change
    // count is raised here.
    for (;;) {
        if (root->m_superlayer) {
            root = root->m_superlayer;
        } else if (root->m_maskOwner) {
            ++root->m_maskOwner->m_changeCount;
            root = root->m_maskOwner;
        } else {
            break;
        }
    }
    // Only the delegate of the topmost layer hears of the change, and it is told which root it
    // concerns.
    if (auto delegate = root->m_delegate.lock())
        delegate->layerTreeDidChange(*root);
}

// ---- Tree ------------------------------------------------------------------

Layer& Layer::rootLayer() {
    Layer* layer = this;
    while (layer->m_superlayer)
        layer = layer->m_superlayer;
    return *layer;
}

// A layer counts as its own descendant, because the walk begins with the layer itself.
bool Layer::isDescendant(const Layer& ancestor) const {
    for (const Layer* layer = this; layer; layer = layer->m_superlayer) {
        if (layer == &ancestor)
            return true;
    }
    return false;
}

// Returns the owning pointer so that the layer survives the erase while the caller places it
// elsewhere. It announces nothing; callers call sublayersChanged() when the tree is consistent
// again.
std::shared_ptr<Layer> Layer::detachSublayer(const Layer& layer) {
    auto found = std::find_if(m_sublayers.begin(), m_sublayers.end(),
                              [&](const std::shared_ptr<Layer>& l) { return l.get() == &layer; });
    if (found == m_sublayers.end())
        return nullptr;
    auto detached = *found;
    m_sublayers.erase(found);
    detached->m_superlayer = nullptr;
    return detached;
}

void Layer::insertSublayer(std::shared_ptr<Layer> layer, size_t index) {
    // Refuses null, the layer itself and any of its superlayers. Inserting a superlayer would
    // close a loop, and the walks up the tree would not end.
    if (!layer || layer.get() == this || isDescendant(*layer))
        return;
    if (layer->m_superlayer) {
        Layer* old = layer->m_superlayer;
        if (old == this) {
            // Moving within this layer: the index counts the remaining sublayers.
            detachSublayer(*layer);
        } else {
            old->detachSublayer(*layer);
            // The tree that loses the layer is told separately, as it may have another root and
            // another delegate.
            old->sublayersChanged();
        }
    }
    // A mask that becomes a sublayer stops masking, so it is not drawn in both roles.
    if (m_mask == layer) {
        m_mask = nullptr;
        layer->m_maskOwner = nullptr;
    }
    // An index past the end appends. The clamp comes after detaching, when the list may be one
    // shorter than the caller saw.
    index = std::min(index, m_sublayers.size());
    m_sublayers.insert(m_sublayers.begin() + std::ptrdiff_t(index), layer);
    layer->m_superlayer = this;
    // Placed anew (perhaps only reordered): everything it covers shows differently.
    ++layer->m_changeCount;
    sublayersChanged();
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    // The index counts the sublayers that remain after detaching. With three sublayers, adding one
    // of them again gives index 2, which is the end of the two left.
    size_t end = m_sublayers.size();
    if (layer && layer->m_superlayer == this)
        --end;
    insertSublayer(std::move(layer), end);
}

void Layer::insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling) {
    insertSublayerBeside(std::move(layer), sibling, false);
}

void Layer::insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling) {
    insertSublayerBeside(std::move(layer), sibling, true);
}

void Layer::insertSublayerBeside(std::shared_ptr<Layer> layer, const Layer* sibling, bool above) {
    if (!layer)
        return;
    // Detaching first makes the sibling's index count the remaining layers. Moving A above B in
    // [A, B, C] leaves [B, C], so A goes in at 1 and the result is [B, A, C]; with B's old index
    // it would land after C.
    if (layer->m_superlayer == this && sibling != layer.get())
        detachSublayer(*layer);
    auto found = std::find_if(m_sublayers.begin(), m_sublayers.end(),
                              [&](const std::shared_ptr<Layer>& l) { return l.get() == sibling; });
    // With a sibling that is null or not in this layer, above means in front of everything and
    // below means behind everything.
    if (found == m_sublayers.end()) {
        if (above)
            insertSublayer(layer, m_sublayers.size());
        else
            insertSublayer(layer, size_t(0));
        return;
    }
    size_t index = size_t(found - m_sublayers.begin()) + (above ? 1 : 0);
    insertSublayer(layer, index);
}

void Layer::replaceSublayer(const Layer& old, std::shared_ptr<Layer> replacement) {
    auto found = std::find_if(m_sublayers.begin(), m_sublayers.end(),
                              [&](const std::shared_ptr<Layer>& l) { return l.get() == &old; });
    if (found == m_sublayers.end())
        return;
    size_t index = size_t(found - m_sublayers.begin());
    // Holds the old layer until the replacement is in place, since the list may have been its last
    // owner.
    auto keep = detachSublayer(old);
    insertSublayer(std::move(replacement), index);
}

void Layer::removeFromSuperlayer() {
    if (!m_superlayer)
        return;
    // The superlayer may hold the last reference, so this one keeps the layer alive until the
    // method returns.
    auto self = std::static_pointer_cast<Layer>(shared_from_this());
    Layer* old = m_superlayer;
    old->detachSublayer(*this);
    old->sublayersChanged();
}

// ---- Coordinates -----------------------------------------------------------

gfx::AffineTransform Layer::transformToRoot() const {
    // Applies this layer's own geometry first and then that of each superlayer. The root's own
    // geometry is left out, so the result lies in the root's bounds space. Model values are used,
    // not what an animation shows at the moment.
    gfx::AffineTransform result;
    for (const Layer* layer = this; layer->m_superlayer; layer = layer->m_superlayer)
        result = result.concatenating(layer->m_model.toSuperlayer());
    return result;
}

// A null target means the root's space. Both layers are expected in the same tree, as the root is
// the common ground between them.
gfx::Point Layer::convert(gfx::Point point, const Layer* to) const {
    gfx::Point inRoot = transformToRoot().apply(point);
    return to ? to->transformToRoot().inverted().apply(inRoot) : inRoot;
}

gfx::Point Layer::convertFrom(gfx::Point point, const Layer* from) const {
    gfx::Point inRoot = from ? from->transformToRoot().apply(point) : point;
    return transformToRoot().inverted().apply(inRoot);
}

gfx::Rect Layer::convert(const gfx::Rect& rect, const Layer* to) const {
    // The two maps are joined before the rectangle is mapped. Going through the root's space as a
    // rectangle would take a bounding box twice and enlarge the result under rotation.
    auto map = transformToRoot();
    if (to)
        map = map.concatenating(to->transformToRoot().inverted());
    return map.apply(rect);
}

gfx::Rect Layer::convertFrom(const gfx::Rect& rect, const Layer* from) const {
    auto map = from ? from->transformToRoot() : gfx::AffineTransform{};
    map = map.concatenating(transformToRoot().inverted());
    return map.apply(rect);
}

bool Layer::containsPoint(gfx::Point point) const {
    const gfx::Rect& b = m_model.bounds;
    gfx::Rect box = b.standardized();
    // The far edges are outside: in bounds from 0 to 100, x = 0 is in and x = 100 is not.
    // Neighbours sharing an edge therefore do not both claim a point on it.
    return point.x >= box.minX() && point.x < box.maxX() && point.y >= box.minY() && point.y < box.maxY();
}

// ---- Animations ------------------------------------------------------------

void Layer::addAnimation(const Animation& animation, std::string key) {
    // The layer runs a clone, so the caller may reuse its animation object. The current
    // transaction may add an observer that hears when this animation stops.
    std::vector<std::function<void(bool)>> observers;
    if (auto observer = Transaction::observeAddedAnimation())
        observers.push_back(std::move(observer));
    addAnimation(animation.clone(), std::move(key), std::move(observers));
}

void Layer::addAnimation(std::shared_ptr<Animation> animation, std::string key,
                         std::vector<std::function<void(bool)>> observers) {
    // Animations without a key get a numbered one, so they run side by side instead of replacing
    // each other.
    if (key.empty())
        key = "animation-" + std::to_string(++m_nextAnimationKey);
    // A begin time of 0 stands for now and is filled in once, so all later frames measure from the
    // same start.
    if (animation->beginTime() == 0)
        animation->setBeginTime(core::RunLoop::main().now());

    std::vector<std::function<void()>> callbacks;
    auto found = std::find_if(m_animations.begin(), m_animations.end(),
                              [&](const RunningAnimation& r) { return r.key == key; });
    if (found != m_animations.end()) {
        // The replaced animation is told that it did not finish, but only at the end of the
        // method. A callback may add or remove animations, which would disturb the list while it
        // is being changed.
        callbacks = stopCallbacks(*found, false);
        m_animations.erase(found);
    }
    m_animations.push_back({std::move(key), std::move(animation), std::move(observers), false});
    AnimationScheduler::shared().watch(std::static_pointer_cast<Layer>(shared_from_this()));
    setNeedsComposite();
    for (auto& callback : callbacks)
        callback();
}

std::vector<std::function<void()>> Layer::stopCallbacks(RunningAnimation& running, bool finished) {
    std::vector<std::function<void()>> callbacks;
    if (running.stopped)
        return callbacks;
    // Marks the animation before any callback runs, so its stop is reported once even if it is
    // finished, removed and destroyed in turn. The callbacks are returned rather than called,
    // leaving the caller to run them when its lists are settled.
    running.stopped = true;
    if (running.animation->didStop) {
        auto animation = running.animation;
        callbacks.push_back([animation, finished] { animation->didStop(finished); });
    }
    for (auto& observer : running.observers)
        callbacks.push_back([observer = std::move(observer), finished] { observer(finished); });
    running.observers.clear();
    return callbacks;
}

// Stops what has reached its end time and hands the callbacks to the caller. An animation that is
// not removed on completion stays in the list marked as stopped, so presentation() goes on
// applying it and its key can still be found.
std::vector<std::function<void()>> Layer::finishAnimations(double now) {
    std::vector<std::function<void()>> callbacks;
    bool changed = false;
    for (auto& running : m_animations) {
        if (!running.stopped && running.animation->endTime() <= now) {
            auto stopped = stopCallbacks(running, true);
            callbacks.insert(callbacks.end(), stopped.begin(), stopped.end());
            changed = true;
        }
    }
    auto removed = std::erase_if(m_animations, [](const RunningAnimation& r) {
        return r.stopped && r.animation->isRemovedOnCompletion();
    });
    if (changed || removed)
        setNeedsComposite();
    return callbacks;
}

std::shared_ptr<const Animation> Layer::animation(std::string_view key) const {
    for (const auto& running : m_animations) {
        if (running.key == key)
            return running.animation;
    }
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& running : m_animations)
        keys.push_back(running.key);
    return keys;
}

void Layer::removeAnimation(std::string_view key) {
    auto found = std::find_if(m_animations.begin(), m_animations.end(),
                              [&](const RunningAnimation& r) { return r.key == key; });
    if (found == m_animations.end())
        return;
    auto callbacks = stopCallbacks(*found, false);
    m_animations.erase(found);
    AnimationScheduler::shared().reschedule();
    setNeedsComposite();
    for (auto& callback : callbacks)
        callback();
}

void Layer::removeAllAnimations() {
    if (m_animations.empty())
        return;
    std::vector<std::function<void()>> callbacks;
    // All callbacks are gathered before the list is cleared and run after it, so a callback that
    // adds an animation does not lose it to the clear.
    for (auto& running : m_animations) {
        auto stopped = stopCallbacks(running, false);
        callbacks.insert(callbacks.end(), stopped.begin(), stopped.end());
    }
    m_animations.clear();
    AnimationScheduler::shared().reschedule();
    setNeedsComposite();
    for (auto& callback : callbacks)
        callback();
}

// Includes sublayers and the mask, at any depth. Stopped animations that stay in the list do not
// count.
bool Layer::hasRunningAnimations(double now) const {
    for (const auto& running : m_animations) {
        if (!running.stopped && running.animation->endTime() > now)
            return true;
    }
    return std::any_of(m_sublayers.begin(), m_sublayers.end(),
                       [now](const std::shared_ptr<Layer>& l) { return l->hasRunningAnimations(now); }) ||
           (m_mask && m_mask->hasRunningAnimations(now));
}

LayerState Layer::presentation() const {
    return presentation(core::RunLoop::main().now());
}

// Animations apply in list order, and each receives the value left by those before it. Two on the
// same key path therefore build on one another instead of both starting from the model. Key paths
// the state does not know are skipped.
LayerState Layer::presentation(double time) const {
    LayerState state = m_model;
    for (const auto& running : m_animations) {
        const auto& keyPath = running.animation->keyPath();
        auto underlying = state.value(keyPath);
        if (!underlying)
            continue;
        if (auto value = running.animation->valueAt(time, *underlying))
            state.setValue(keyPath, *value);
    }
    return state;
}

// ---- Drawing ---------------------------------------------------------------

bool Layer::draw(gfx::Context& context) {
    // Without a living delegate nothing is drawn, and the false result lets displayIfNeeded() do
    // without a backing image.
    if (auto delegate = m_delegate.lock())
        return delegate->drawLayer(*this, context);
    return false;
}

} // namespace ui
