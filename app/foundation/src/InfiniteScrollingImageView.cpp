/*
 * Shows a picture drifting sideways without end behind a fade at the bottom edge. Setup builds the
 * tile strip, the fade, a display link and two application observers. Each link tick moves the
 * strip's offset on and places the tiles again, while the observers pause the link when the app
 * goes inactive and resume it when the app is active again. The offset lives in the strip, so a
 * layout pass and a tick start from the same value.
 */
#include <foundation/InfiniteScrollingImageView.h>

#include <foundation/ColorAssets.h>
#include <foundation/LoopImageView.h>

#include <ui/Application.h>
#include <ui/DisplayLink.h>
#include <ui/GradientLayer.h>
#include <ui/ImageView.h>

#include <gfx/SystemColor.h>

#include <cmath>

namespace foundation {

InfiniteScrollingImageView::~InfiniteScrollingImageView() {
    // The link exists only once setupStrip() has run, so a view destroyed before that has nothing
    // to invalidate.
    if (m_displayLink)
        m_displayLink->invalidate();
}

void InfiniteScrollingImageView::initialize() {
    ui::View::initialize();
    setupStrip();
}

void InfiniteScrollingImageView::setupStrip() {
    m_imageView = ui::make<LoopImageView>();
    addSubview(m_imageView);

    m_gradientView = ui::make<ui::View>();
    addSubview(m_gradientView);

    m_gradientLayer = ui::make<ui::GradientLayer>();
    updateFadeColors();
    m_gradientLayer->setStartPoint({0.5, 0});
    m_gradientLayer->setEndPoint({0.5, 1});
    m_gradientView->layer()->addSublayer(m_gradientLayer);

    // The link keeps its callback alive, so the callback must not keep the view alive.
    m_displayLink =
        ui::DisplayLink::create([weak = weakAs<InfiniteScrollingImageView>()](ui::DisplayLink& link) {
            if (auto self = weak.lock())
                self->scrollStep(link.duration());
        });

    // Observers come after the link because their handlers use m_displayLink without a null check.
    auto& center = core::NotificationCenter::defaultCenter();
    auto weak = weakAs<InfiniteScrollingImageView>();
    m_becomeActiveToken = center.addObserver(ui::Application::didBecomeActiveNotification, [weak](auto&) {
        if (auto self = weak.lock())
            self->applicationDidBecomeActiveNotification();
    });
    m_resignActiveToken = center.addObserver(ui::Application::willResignActiveNotification, [weak](auto&) {
        if (auto self = weak.lock())
            self->applicationWillResignActiveNotification();
    });
}

void InfiniteScrollingImageView::applicationDidBecomeActiveNotification() {
    m_isStop = false;
    m_displayLink->setPaused(false);
}

void InfiniteScrollingImageView::applicationWillResignActiveNotification() {
    m_isStop = true;
    m_displayLink->setPaused(true);
}

void InfiniteScrollingImageView::scrollStep(double seconds) {
    // A tick that still arrives after the app resigned active moves nothing.
    if (m_isStop)
        return;
    const auto& tiles = m_imageView->imageViews();
    if (tiles.empty())
        return;
    const gfx::Size tile = tiles.front()->bounds().size;
    // The step is speed times elapsed time, so the drift keeps its pace at any frame rate. With
    // tiles 400 wide, an offset of 401 wraps to 1 and the three tiles start at -399, 1 and 401.
    double offset = m_imageView->offset() + kDriftSpeed * seconds;
    if (tile.width <= 0)
        offset = 0;
    else if (std::abs(offset) > tile.width)
        // Back by one whole tile: the repeated picture looks the same, so the drift shows no jump.
        offset -= std::copysign(tile.width, offset);
    m_imageView->setOffset(offset);
    for (size_t i = 0; i < tiles.size(); ++i)
        tiles[i]->setFrame({tile.width * (double(i) - 1) + offset, 0, tile.width, tile.height});
}

void InfiniteScrollingImageView::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::Rect b = bounds();
    m_imageView->setFrame(b);
    m_gradientView->setFrame({0, b.size.height - kFadeHeight, b.size.width, kFadeHeight});
    // The gradient layer is placed by hand from the bounds of its view, so that view needs its new
    // frame first.
    m_gradientLayer->setFrame(m_gradientView->bounds());
}

void InfiniteScrollingImageView::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::View::traitCollectionDidChange(previous);
    updateFadeColors();
}

void InfiniteScrollingImageView::updateFadeColors() {
    const gfx::Color page = ColorAssets::named("Background3")
                                .value_or(gfx::SystemColor::systemBackground())
                                .resolved(traitCollection().userInterfaceStyle);
    // Both stops use the page colour and differ only in alpha, so the picture fades into the page
    // without passing through another tint.
    m_gradientLayer->setColors({page.withAlphaComponent(0), page.withAlphaComponent(1)});
}

} // namespace foundation
