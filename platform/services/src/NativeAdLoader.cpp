/*
 * Requests native ads from the shared Ads service and passes each result to a weakly held
 * delegate. The loader must be owned by a shared_ptr, since the reply reaches it through
 * weak_from_this().
 */
#include <services/Ads.h>
#include <services/NativeAd.h>
#include <services/NativeAdLoader.h>

namespace services {

NativeAdLoader::NativeAdLoader(std::string adUnitID, std::weak_ptr<ui::ViewController> rootViewController)
    : m_adUnitID(std::move(adUnitID)), m_rootViewController(std::move(rootViewController)) {}

void NativeAdLoader::load() {
    ++m_pending;
    Ads::shared()->loadNativeAd(
        m_adUnitID, [weak = weak_from_this()](std::shared_ptr<NativeAd> ad, std::optional<AdError> error) {
            auto self = weak.lock();
            if (!self)
                return;
            // Counted down before the delegate is looked up, so a request stops being pending even
            // when nobody is listening.
            --self->m_pending;
            auto delegate = self->m_delegate.lock();
            if (!delegate)
                return;
            if (ad)
                delegate->adLoaderDidReceiveNativeAd(*self, ad);
            else
                delegate->adLoaderDidFailToReceiveAd(*self, error.value_or(AdError::noFill()));
        });
}

std::string NativeAdLoader::description() const {
    return "<NativeAdLoader adUnitID: " + m_adUnitID + ">";
}

} // namespace services
