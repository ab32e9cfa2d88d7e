/*
 * Sizes a view for an ad and asks the shared ad service to fill it; on success the view is marked
 * filled before its delegate hears of it.
 */
#include <services/Ads.h>
#include <services/BannerView.h>

#include <gfx/Color.h>

namespace services {

BannerView::BannerView(AdSize adSize)
    : ui::View(gfx::Rect{0, 0, adSize.size.width, adSize.size.height}), m_adSize(adSize) {}

void BannerView::load() {
    // The request holds only a weak reference: a banner released before the answer is not kept
    // alive, and its delegate is not told.
    Ads::shared()->requestBanner(m_adUnitID, [weak = weakAs<BannerView>()](std::optional<AdError> error) {
        auto self = weak.lock();
        if (!self)
            return;
        if (!error)
            self->didReceiveAd();
        auto delegate = self->m_delegate.lock();
        if (!delegate)
            return;
        if (error)
            delegate->bannerViewDidFailToReceiveAd(*self, *error);
        else
            delegate->bannerViewDidReceiveAd(*self);
    });
}

void BannerView::didReceiveAd() {
    m_filled = true;
    // No ad artwork exists here: a quiet panel marks where the ad would be.
    setBackgroundColor(gfx::Color::grey(0.85));
}

} // namespace services
