/*
 * Stays hidden until it is given an ad, then reports one impression to that ad's delegate from the
 * main queue, after the setter has returned.
 */
#include <services/MediaView.h>
#include <services/NativeAd.h>
#include <services/NativeAdView.h>

#include <core/DispatchQueue.h>

namespace services {

void NativeAdView::initialize() {
    ui::View::initialize();
    setHidden(true);
}

void NativeAdView::setNativeAd(std::shared_ptr<NativeAd> ad) {
    // Setting the current ad again must not count a second impression.
    if (ad == m_nativeAd)
        return;
    m_nativeAd = std::move(ad);
    setHidden(!m_nativeAd);
    if (!m_nativeAd)
        return;
    core::DispatchQueue::main().async([ad = m_nativeAd] {
        if (auto delegate = ad->delegate().lock())
            delegate->nativeAdDidRecordImpression(*ad);
    });
}

} // namespace services
