#include <ui/Layer.h>
#include <ui/Transaction.h>
#include <ui/VisualEffectView.h>
#include <ui/Window.h>

#include "LayerRenderer.h"

#include <core/RunLoop.h>

#include <gfx/Context.h>
#include <gfx/GaussianBlur.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The backdrop is blurred at a fraction of the screen's resolution: the blur
// removes the detail anyway, and it keeps the per-frame cost small.
constexpr double backdropScale = 0.25;

} // namespace

VisualEffectView::~VisualEffectView() {
    stopObserving();
}

void VisualEffectView::initialize() {
    View::initialize();
    m_backdropLayer = make<Layer>();
    m_backdropLayer->setContentsGravity(ContentsGravity::Resize);
    m_tintLayer = make<Layer>();
    layer()->insertSublayer(m_backdropLayer, 0);
    layer()->insertSublayer(m_tintLayer, 1);
    setClipsToBounds(true);
    m_contentView = make<View>();
    addSubview(m_contentView);
    applyTint();
}

void VisualEffectView::setStyle(Style style) {
    if (style == m_style)
        return;
    m_style = style;
    applyTint();
}

void VisualEffectView::setBlurRadius(double radius) {
    radius = std::max(0.0, radius);
    if (radius == m_blurRadius)
        return;
    m_blurRadius = radius;
    updateBackdrop();
}

void VisualEffectView::applyTint() {
    Transaction::withoutActions([&] {
        m_tintLayer->setBackgroundColor(m_style == Style::Dark ? gfx::Color::grey(0.1, 0.55)
                                                               : gfx::Color::grey(1, 0.35));
    });
}

void VisualEffectView::layoutSubviews() {
    Transaction::withoutActions([&] {
        m_backdropLayer->setFrame(bounds());
        m_tintLayer->setFrame(bounds());
    });
    m_contentView->setFrame(bounds());
}

void VisualEffectView::stopObserving() {
    if (m_observer) {
        core::RunLoop::main().removeObserver(m_observer);
        m_observer = 0;
    }
}

void VisualEffectView::didMoveToWindow() {
    View::didMoveToWindow();
    stopObserving();
    if (!window())
        return;
    // Layout observers run in the order added; the window's own pass was
    // added with the window, so this one sees the laid-out tree.
    std::weak_ptr<VisualEffectView> weak = sharedAs<VisualEffectView>();
    m_observer = core::RunLoop::main().addObserver(core::TurnPhase::Layout, [weak] {
        auto view = weak.lock();
        Window* w = view ? view->window() : nullptr;
        // Only a changed picture or running animations can change what is
        // beneath; a window nobody renders keeps needing a render, so that
        // alone would blur again in every turn.
        if (w && (w->pictureChangeCount() != view->m_seenPictureChanges ||
                  w->layer()->hasRunningAnimations(core::RunLoop::main().now())))
            view->updateBackdrop();
    });
}

bool VisualEffectView::isShown() const {
    for (const View* view = this; view; view = view->superview()) {
        if (view->isHidden())
            return false;
    }
    return true;
}

void VisualEffectView::updateBackdrop() {
    Window* w = window();
    // A hidden panel shows no backdrop: taking one is left until it shows (showing it is a change of
    // the picture, so the next layout pass takes it before that frame is drawn).
    gfx::Rect area = convert(bounds(), nullptr);
    if (!w || !isShown() || area.isEmpty())
        return;
    double now = core::RunLoop::main().now();
    double scale = w->scale();
    // What is beneath, at the screen's resolution (layers keep their backing
    // images at that scale), then reduced and blurred.
    auto sharp = gfx::ImageRenderer(area.size, scale).image([&](gfx::Context& c) {
        c.translate(-area.minX(), -area.minY());
        LayerRenderer::renderBeneath(*w->layer(), *layer(), c, scale, now);
    });
    if (!sharp)
        return;
    double small = std::max(scale * backdropScale, 1.0 / 8);
    auto reduced = gfx::ImageRenderer(area.size, small).image([&](gfx::Context& c) {
        c.drawImage(*sharp, gfx::Rect{{0, 0}, area.size});
    });
    if (!reduced)
        return;
    auto blurred = m_blurRadius > 0 ? gfx::GaussianBlur::apply(*reduced, m_blurRadius * small) : reduced;
    if (!blurred)
        return;
    m_backdrop = blurred;
    Transaction::withoutActions([&] { m_backdropLayer->setContents(m_backdrop); });
    // Its own new contents are no change beneath.
    m_seenPictureChanges = w->pictureChangeCount();
}

} // namespace ui
