#include <ui/Application.h>
#include <ui/KeyboardNotifications.h>
#include <ui/Layer.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include "AnimationScheduler.h"
#include "DirtyRegion.h"
#include "FrameGrid.h"
#include "KeptBackdrop.h"
#include "LayerRenderer.h"
#include "TouchDispatcher.h"

#include <core/DispatchQueue.h>
#include <core/NotificationCenter.h>
#include <core/RunLoop.h>

#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/Path.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

Window::Window(const gfx::Rect& frame, double scale)
    : View(frame), m_scale(scale > 0 ? scale : 1.0), m_touches(std::make_unique<TouchDispatcher>(*this)),
      m_backdrop(std::make_unique<KeptBackdrop>()) {}

Window::~Window() {
    // The screens go first, while the window is whole: one that removes a view of its own as it goes (a
    // banner, an overlay) reaches the touch dispatcher and the responder state through the window.
    m_rootViewController.reset();
    m_rootView.reset();
    auto& loop = core::RunLoop::main();
    if (m_layoutObserver)
        loop.removeObserver(m_layoutObserver);
    if (m_displayObserver)
        loop.removeObserver(m_displayObserver);
    if (m_keyboardDidTimer)
        loop.cancelScheduled(m_keyboardDidTimer);
    if (m_frameTimer)
        loop.cancelScheduled(m_frameTimer);
}

void Window::initialize() {
    View::initialize();
    std::weak_ptr<Window> weak = sharedAs<Window>();
    auto& loop = core::RunLoop::main();
    m_layoutObserver = loop.addObserver(core::TurnPhase::Layout, [weak] {
        if (auto window = weak.lock())
            window->layoutIfNeeded();
    });
    Application::shared().addWindow(sharedAs<Window>());
    m_displayObserver = loop.addObserver(core::TurnPhase::Display, [weak] {
        if (auto window = weak.lock())
            window->display();
    });
}

void Window::display() {
    if (!onDisplay)
        return;
    // A change shows in the turn it was made; what moves by itself is drawn at the display's frame times.
    if (m_needsRender || m_frameDue) {
        auto keepAlive = sharedAs<Window>(); // the host may drop the window while presenting
        onDisplay(*this);
    }
    if (!onDisplay || m_frameTimer || !(m_animatingOnScreen || m_refineNext))
        return;
    auto& loop = core::RunLoop::main();
    std::weak_ptr<Window> weak = sharedAs<Window>();
    m_frameTimer = loop.schedule(FrameGrid::next(loop.now(), frameInterval), [weak] {
        if (auto window = weak.lock()) {
            window->m_frameTimer = 0;
            window->m_frameDue = true;
        }
    });
}

void Window::setScale(double scale) {
    if (scale <= 0 || scale == m_scale)
        return;
    std::vector<std::pair<std::shared_ptr<View>, TraitCollection>> before;
    // Every view's display scale changes with the window's.
    std::function<void(View&)> collect = [&](View& view) {
        before.emplace_back(view.sharedAs<View>(), view.traitCollection());
        for (auto& subview : view.subviews())
            collect(*subview);
    };
    collect(*this);
    m_scale = scale;
    m_needsRender = true;
    m_fullRedraw = true;
    ++m_pictureChanges;
    for (auto& [view, previous] : before)
        view->applyTraitChange(previous);
}

void Window::setSafeAreaInsets(const gfx::EdgeInsets& insets) {
    if (m_safeAreaInsets == insets)
        return;
    m_safeAreaInsets = insets;
    std::function<void(View&)> mark = [&](View& view) {
        view.setNeedsLayout();
        for (auto& subview : view.subviews())
            mark(*subview);
    };
    mark(*this);
}

void Window::setRootView(std::shared_ptr<View> view) {
    if (m_rootView == view)
        return;
    if (m_rootView)
        m_rootView->removeFromSuperview();
    m_rootView = std::move(view);
    if (m_rootView) {
        m_rootView->setFrame(bounds());
        addSubview(m_rootView);
    }
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (m_rootViewController == controller)
        return;
    auto self = sharedAs<Window>();
    auto old = m_rootViewController;
    if (old && old->presentedViewController())
        old->dismiss(false);
    if (old)
        old->beginAppearanceTransition(false, false);
    if (controller)
        controller->beginAppearanceTransition(true, false);
    m_rootViewController = controller;
    setRootView(controller ? controller->view() : nullptr);
    layoutIfNeeded();
    if (old)
        old->endAppearanceTransition();
    if (controller)
        controller->endAppearanceTransition();
}

void Window::layoutSubviews() {
    if (m_rootView && m_rootView->superview() == this)
        m_rootView->setFrame(bounds());
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    Application::shared().setKeyWindow(sharedAs<Window>());
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow().get() == this;
}

void Window::setSystemUserInterfaceStyle(gfx::UserInterfaceStyle style) {
    if (m_systemStyle == style)
        return;
    std::vector<std::pair<std::shared_ptr<View>, TraitCollection>> before;
    std::function<void(View&)> collect = [&](View& view) {
        before.emplace_back(view.sharedAs<View>(), view.traitCollection());
        for (auto& subview : view.subviews())
            collect(*subview);
    };
    collect(*this);
    m_systemStyle = style;
    for (auto& [view, previous] : before) {
        if (view->traitCollection() != previous)
            view->applyTraitChange(previous);
    }
}

Responder* Window::firstResponder() const {
    return dynamic_cast<Responder*>(m_firstResponder.lock().get());
}

void Window::setFirstResponder(Responder* responder) {
    if (responder)
        m_firstResponder = responder->shared_from_this();
    else
        m_firstResponder.reset();
    updateKeyboard();
}

void Window::viewLeavingWindow(View& view) {
    if (auto* responder = dynamic_cast<View*>(firstResponder())) {
        if (responder->isDescendant(view)) {
            m_firstResponder.reset();
            updateKeyboard();
        }
    }
    m_touches->cancelTouches(&view);
}

// ---- Simulated keyboard ------------------------------------------------------

gfx::Rect Window::keyboardFrame() const {
    gfx::Rect b = bounds();
    return {b.minX(), b.maxY() - m_keyboardHeight, b.width(), m_keyboardHeight};
}

void Window::setKeyboardHeight(double height) {
    height = std::max(0.0, height);
    if (height == m_keyboardHeight)
        return;
    gfx::Rect before = keyboardFrame();
    m_keyboardHeight = height;
    if (m_keyboardVisible) {
        m_needsRender = true;
        KeyboardInfo info{before, keyboardFrame(), keyboardAnimationDuration, AnimationCurve::EaseInOut};
        auto& center = core::NotificationCenter::defaultCenter();
        center.post(keyboardWillShowNotification, info.userInfo());
        postKeyboardDid(true, info);
    }
}

void Window::updateKeyboard() {
    if (m_responderHandOver > 0)
        return;
    Responder* responder = firstResponder();
    bool wanted = responder && responder->isTextInput();
    if (wanted == m_keyboardVisible)
        return;
    m_keyboardVisible = wanted;
    m_needsRender = true;
    gfx::Rect shown = keyboardFrame();
    gfx::Rect hidden = shown.offsetBy(0, shown.height());
    KeyboardInfo info{wanted ? hidden : shown, wanted ? shown : hidden, keyboardAnimationDuration,
                      AnimationCurve::EaseInOut};
    auto keepAlive = weak_from_this().lock(); // observers may drop the last owner
    core::NotificationCenter::defaultCenter().post(
        wanted ? keyboardWillShowNotification : keyboardWillHideNotification, info.userInfo());
    postKeyboardDid(wanted, info);
}

// Posts the "did" notification once the keyboard's animation is over; a
// newer change replaces a pending one.
void Window::postKeyboardDid(bool show, const KeyboardInfo& info) {
    auto& loop = core::RunLoop::main();
    if (m_keyboardDidTimer)
        loop.cancelScheduled(m_keyboardDidTimer);
    auto weak = std::weak_ptr<Window>(std::static_pointer_cast<Window>(weak_from_this().lock()));
    m_keyboardDidTimer = loop.schedule(loop.now() + keyboardAnimationDuration, [weak, show, info] {
        auto window = weak.lock();
        if (!window)
            return;
        window->m_keyboardDidTimer = 0;
        core::NotificationCenter::defaultCenter().post(
            show ? keyboardDidShowNotification : keyboardDidHideNotification, info.userInfo());
    });
}

void Window::sendTouches(double timestamp, std::span<const TouchInput> touches) {
    auto self = sharedAs<Window>();
    std::vector<TouchDispatcher::Input> inputs;
    inputs.reserve(touches.size());
    for (const auto& touch : touches)
        inputs.push_back({touch.identifier, touch.phase, touch.location});
    m_touches->handle(timestamp, inputs);
}

void Window::sendScroll(gfx::Point location, gfx::Point delta) {
    auto self = sharedAs<Window>();
    if (View* view = hitTest(location, nullptr))
        view->scrollWheel(delta);
}

void Window::insertText(std::string_view text) {
    if (auto* responder = firstResponder())
        responder->insertText(text);
}

void Window::deleteBackward() {
    if (auto* responder = firstResponder())
        responder->deleteBackward();
}

void Window::sendKeyCommand(KeyCommand command) {
    if (auto* responder = firstResponder())
        responder->handleKeyCommand(command);
}

std::shared_ptr<gfx::Image> Window::render() {
    renderFrame();
    return m_frame ? m_frame->withScale(m_scale, gfx::Image::Orientation::Up) : nullptr;
}

std::span<const std::uint8_t> Window::frameBuffer() const {
    return m_frame ? m_frame->pixels() : std::span<const std::uint8_t>{};
}

namespace {

int pixelsFor(double points, double scale) {
    const double p = std::ceil(points * scale - 1e-9);
    return p > 0 && p < 1e6 ? int(p) : 0;
}

} // namespace

std::vector<gfx::Rect> Window::renderFrame() {
    // Nothing but time moved since the last frame: only the animations' layers can have changed.
    const bool timeOnly = !m_needsRender && !m_refineNext && !m_fullRedraw;
    m_needsRender = false;
    m_frameDue = false;
    m_refineNext = false;
    m_animatingOnScreen = false;
    m_renderStats = {};
    const double time = core::RunLoop::main().now();
    const gfx::Size size = layer()->presentation(time).bounds.standardized().size;
    const int width = pixelsFor(size.width, m_scale);
    const int height = pixelsFor(size.height, m_scale);
    if (width <= 0 || height <= 0) {
        m_frame.reset();
        m_frameWidth = m_frameHeight = 0;
        m_records.clear();
        m_walked = false;
        return {};
    }
    bool full = m_fullRedraw || width != m_frameWidth || height != m_frameHeight || m_scale != m_frameScale;
    if (!m_frame || width != m_frameWidth || height != m_frameHeight) {
        // Left uncleared: a new frame is drawn whole, and the draw clears every pixel it composites.
        m_frame = gfx::Image::fromWriter(gfx::Image::Format::BGRA8Premultiplied, width, height,
                                         [](std::span<std::uint8_t>) {});
        m_frameWidth = width;
        m_frameHeight = height;
        full = true;
    }
    m_frameScale = m_scale;
    m_fullRedraw = false;
    // A full frame draws everything anew, rasterized layers included: their pictures may hold what
    // changed unseen (a finished image level).
    if (full)
        ++m_rasterGeneration;

    // Notes where an opaque layer hides what lies beneath it: the whole pixels inside `opaque`.
    const auto addCover = [&](std::vector<Painted>& covers, const Layer& l, std::size_t order,
                              const gfx::Rect& opaque) {
        if (opaque.isNull())
            return;
        const double x0 = std::ceil(opaque.minX() * m_scale - 1e-9);
        const double y0 = std::ceil(opaque.minY() * m_scale - 1e-9);
        const double x1 = std::floor(opaque.maxX() * m_scale + 1e-9);
        const double y1 = std::floor(opaque.maxY() * m_scale + 1e-9);
        if (x1 > x0 && y1 > y0)
            covers.push_back({&l, order, {x0, y0, x1 - x0, y1 - y0}});
    };
    // What changed since the last frame: every layer whose own look, place or
    // animation changed marks what it covered before and covers now.
    const gfx::Rect whole{0, 0, double(width), double(height)};
    DirtyRegion region(whole);
    // Only an animation that shows keeps frames coming: hidden, see-through and off-screen layers are not
    // visited or have no pixels here, and those under an opaque layer painted after them are covered.
    std::vector<Painted> animations;
    const auto toPixels = [&](const gfx::Rect& extent) {
        // Antialiasing may touch the pixel beside an edge.
        return gfx::Rect{extent.minX() * m_scale, extent.minY() * m_scale, extent.width() * m_scale,
                         extent.height() * m_scale}
            .integral()
            .insetBy(-1, -1)
            .intersection(whole);
    };
    // Marks what a layer covered and covers when it changed, moved or animates.
    const auto compare = [&](const LayerRecord* before, const LayerRecord& now, LayerRenderer::Extent how) {
        if (!before) {
            region.add(now.pixels);
        } else {
            // A layer holding only sublayers covers other pixels when they move, and they say so.
            const bool moved = before->pixels != now.pixels && how.ownInk;
            if (before->changeCount != now.changeCount || moved || now.animating || before->animating) {
                region.add(before->pixels);
                region.add(now.pixels);
            }
        }
        if (how.redraw)
            region.add(now.pixels);
    };

    LayerRenderer::beginFrame(*layer());
    bool walked = false;
    bool walkedAlone = false;
    if (timeOnly && !full && m_walked && !m_animationTops.empty() && animationsKnown(time)) {
        // Only the layers under the running animations are visited again; the rest of the tree is as the
        // last frame left it.
        bool same = true;
        std::vector<std::pair<LayerRecord*, LayerRecord>> updates;
        std::vector<Painted> movingCovers;
        const auto visit = [&](const Layer& l, const gfx::Rect& extent, LayerRenderer::Extent how) {
            auto found = m_records.find(&l);
            // A layer that came into view: the whole walk works out what it changed.
            if (found == m_records.end() || !found->second.moving || found->second.layer.expired()) {
                same = false;
                return;
            }
            LayerRecord& record = found->second;
            LayerRecord now{{},  l.changeCount(), toPixels(extent), how.animating, how.whole, record.order,
                            true};
            if (now.animating && !now.pixels.isNull() && !now.pixels.isEmpty())
                animations.push_back({&l, now.order, now.pixels});
            addCover(movingCovers, l, now.order, how.opaque);
            compare(&record, now, how);
            updates.emplace_back(&record, std::move(now));
        };
        for (const Layer* top : m_animationTops) {
            same = same && LayerRenderer::visitSubtreeExtents(*layer(), *top, time, visit);
            if (!same)
                break;
        }
        // Each layer visited is one of those under animations before; as many means the same ones (one
        // gone from view is left to the whole walk, which marks what it covered).
        walked = same && updates.size() == m_movingCount;
        walkedAlone = walked;
        if (walked) {
            for (auto& [record, now] : updates) {
                record->changeCount = now.changeCount;
                record->pixels = now.pixels;
                record->animating = now.animating;
                record->whole = now.whole;
            }
            m_renderStats.layersWalked = int(updates.size());
            m_movingCovers = std::move(movingCovers);
        } else {
            region = DirtyRegion(whole);
            animations.clear();
        }
    }
    if (!walked) {
        std::unordered_map<const Layer*, LayerRecord> records;
        records.reserve(m_records.size());
        m_covers.clear();
        m_movingCovers.clear();
        m_animationTops.clear();
        m_movingCount = 0;
        std::size_t order = 0;
        LayerRenderer::visitExtents(
            *layer(), time, [&](const Layer& l, const gfx::Rect& extent, LayerRenderer::Extent how) {
                const bool moving = how.animating || how.underAnimation;
                LayerRecord record{l.weak_from_this(),
                                   l.changeCount(),
                                   toPixels(extent),
                                   how.animating,
                                   how.whole,
                                   order++,
                                   moving};
                if (record.animating && !record.pixels.isNull() && !record.pixels.isEmpty())
                    animations.push_back({&l, record.order, record.pixels});
                if (how.animating && !how.underAnimation)
                    m_animationTops.push_back(&l);
                if (moving)
                    ++m_movingCount;
                ++m_renderStats.layersWalked;
                addCover(moving ? m_movingCovers : m_covers, l, record.order, how.opaque);
                auto found = m_records.find(&l);
                const bool known = found != m_records.end() && !found->second.layer.expired();
                // One gone whose place a new one took leaves its pixels too.
                if (found != m_records.end() && !known)
                    region.add(found->second.pixels);
                compare(known ? &found->second : nullptr, record, how);
                if (found != m_records.end())
                    m_records.erase(found);
                records[&l] = std::move(record);
            });
        // Layers gone since the last frame leave their pixels to what lies beneath.
        for (const auto& [layer, record] : m_records)
            region.add(record.pixels);
        m_records = std::move(records);
        m_walked = true;
    }
    m_animatingOnScreen = std::any_of(animations.begin(), animations.end(), [&](const Painted& animation) {
        const auto covers = [&](const Painted& cover) {
            // Painted after it and not moved by it (a sublayer of the animated layer moves with it).
            return cover.order > animation.order && cover.pixels.contains(animation.pixels) &&
                   !cover.layer->isDescendant(*animation.layer);
        };
        return std::none_of(m_covers.begin(), m_covers.end(), covers) &&
               std::none_of(m_movingCovers.begin(), m_movingCovers.end(), covers);
    });
    // Layers that resample images are drawn whole or not at all, so that a
    // partial frame samples them exactly as a full one does.
    for (bool grew = true; grew && !full;) {
        grew = false;
        for (const auto& [l, record] : m_records) {
            if (!record.whole)
                continue;
            const gfx::Rect& pixels = record.pixels;
            const bool touched =
                std::any_of(region.rects().begin(), region.rects().end(), [&](const gfx::Rect& r) {
                    gfx::Rect common = r.intersection(pixels);
                    return !common.isEmpty();
                });
            if (touched && region.area() < region.areaWith(record.pixels)) {
                region.add(record.pixels);
                grew = true;
            }
        }
    }
    if (full) {
        region = DirtyRegion(whole);
        region.add(whole);
    }
    if (region.isEmpty())
        return {};

    // A snapshot still held keeps the pixels it was given: the frame goes on in a copy.
    std::span<std::uint8_t> pixels = gfx::Image::exclusivePixels(m_frame);
    if (pixels.empty()) {
        m_frame =
            gfx::Image::fromPixels(gfx::Image::Format::BGRA8Premultiplied, width, height, m_frame->pixels());
        pixels = gfx::Image::exclusivePixels(m_frame);
        if (pixels.empty())
            return {};
    }
    // What each layer covers is known from the walk above: a layer drawing nothing where the frame changed
    // is passed over at once. The superlayers of an animation visited alone keep what they covered at the
    // last whole walk, which need not hold their sublayers' new places: they are drawn through.
    const auto inksIn = [&](const std::vector<gfx::Rect>& rects) -> LayerRenderer::InkCheck {
        return [&, rects](const Layer& l) -> std::optional<bool> {
            auto found = m_records.find(&l);
            if (found == m_records.end())
                return std::nullopt;
            const gfx::Rect& pixels = found->second.pixels;
            if (std::any_of(rects.begin(), rects.end(),
                            [&](const gfx::Rect& r) { return r.intersects(pixels); }))
                return true;
            if (walkedAlone &&
                std::any_of(m_animationTops.begin(), m_animationTops.end(),
                            [&](const Layer* top) { return top != &l && top->isDescendant(l); }))
                return true;
            return false;
        };
    };
    // Large images make their smaller levels in the background; the window
    // draws again when they are ready.
    std::weak_ptr<Window> weak = sharedAs<Window>();
    const auto levelReady = [weak] {
        core::DispatchQueue::main().async([weak] {
            if (auto window = weak.lock()) {
                window->m_fullRedraw = true;
                window->m_needsRender = true;
            }
        });
    };
    // Only the dirty pixels are cleared and composited: a clip of whole
    // device pixels, the same for a full frame. An opaque background over
    // all of them needs no clearing first.
    const bool overdrawn =
        LayerRenderer::paintsOverAll(*layer(), {double(width), double(height)}, m_scale, time);
    const auto paint = [&](std::span<std::uint8_t> target, const std::vector<gfx::Rect>& rects, bool clear,
                           const std::function<void(gfx::Context&)>& draw) {
        gfx::Context context(target.data(), width, height, width * 4, m_scale);
        context.setLevelReadyHandler(levelReady);
        context.save();
        context.scale(1 / m_scale, 1 / m_scale);
        gfx::Path clip;
        for (const auto& r : rects) {
            if (clear && !overdrawn)
                context.clearRect(r);
            clip.addRect(r);
        }
        context.clip(clip);
        context.scale(m_scale, m_scale);
        draw(context);
        context.restore();
    };
    LayerRenderer::Counters counters;
    const std::vector<gfx::Rect>& rects = region.rects();
    if (walkedAlone) {
        // Only time changed and the tree beneath the animations is as it was: their frames start from the
        // kept pixels of what lies beneath the first of them, and paint only from it on.
        const Layer& first = *m_animationTops.front();
        const KeptBackdrop::Source source{&first, m_pictureChanges, m_rasterGeneration, width,
                                          height, m_scale,          m_systemStyle};
        if (!m_backdrop->holds(source, rects)) {
            // Painted over what it held as well: an animation that grows and shrinks soon changes no
            // pixel it does not hold.
            const gfx::Rect held = m_backdrop->area(source);
            const gfx::Rect area = held.isNull() ? region.bounds() : held.unionWith(region.bounds());
            const std::vector<gfx::Rect> areaRects{area};
            paint(m_backdrop->pixelsFor(source), areaRects, true, [&](gfx::Context& context) {
                LayerRenderer::renderTreeBeneath(*layer(), first, context, m_scale, time, &counters,
                                                 m_rasterGeneration, inksIn(areaRects));
            });
            m_backdrop->paintedOver(area);
        }
        m_backdrop->copyInto(pixels, rects);
        paint(pixels, rects, false, [&](gfx::Context& context) {
            LayerRenderer::renderTreeFrom(*layer(), first, context, m_scale, time, &counters,
                                          m_rasterGeneration, inksIn(rects));
        });
        m_renderStats.fromKeptBackdrop = true;
    } else {
        m_backdrop->forget();
        paint(pixels, rects, true, [&](gfx::Context& context) {
            LayerRenderer::renderTree(*layer(), context, m_scale, time, &counters, m_rasterGeneration,
                                      inksIn(rects));
        });
    }

    m_renderStats.full = full;
    m_renderStats.compositedPixels = region.area();
    m_renderStats.dirtyBounds = region.bounds();
    m_renderStats.layersDrawn = counters.layersDrawn;
    m_renderStats.contentsDrawn = counters.contentsDrawn;
    m_renderStats.layersRasterized = counters.rasterized;
    m_renderStats.shadowsReduced = counters.shadowsReduced;
    m_renderStats.shadowsMade = counters.shadowsMade;
    m_renderStats.shadowsStretched = counters.shadowsStretched;
    m_renderStats.picturesMoved = counters.picturesMoved;
    m_renderStats.backgroundsLeftOut = counters.backgroundsLeftOut;
    // A shadow made at a reduced resolution or stretched, a picture shown moved or a layer drawn directly
    // is made whole in the next frame, if its layer stops changing: the still picture is then a full
    // frame's.
    if (counters.shadowsReduced > 0 || counters.shadowsStretched > 0 || counters.picturesMoved > 0 ||
        counters.drawnDirectly > 0)
        m_refineNext = true;
    return region.rects();
}

bool Window::animationsKnown(double time) const {
    return AnimationScheduler::shared().everyRunning(time, [&](const Layer& shown) {
        const Layer* root = &shown;
        while (root->superlayer())
            root = root->superlayer();
        if (root != layer().get())
            return true;
        auto found = m_records.find(&shown);
        return found != m_records.end() && found->second.animating;
    });
}

bool Window::needsRender() const {
    return m_needsRender || m_refineNext || m_animatingOnScreen;
}

Responder* Window::nextResponder() const {
    return &Application::shared();
}

} // namespace ui
