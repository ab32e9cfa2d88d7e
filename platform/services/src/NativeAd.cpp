/*
 * Builds a native ad by taking over its unit id and assets.
 */
#include <services/NativeAd.h>

namespace services {

NativeAd::NativeAd(std::string adUnitID, NativeAdAssets assets)
    : m_adUnitID(std::move(adUnitID)), m_assets(std::move(assets)) {}

} // namespace services
