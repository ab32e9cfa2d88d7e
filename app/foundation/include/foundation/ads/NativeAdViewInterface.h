#pragma once

#include <ui/Forward.h>

#include <memory>
#include <vector>

namespace foundation {

// The interface "NativeAdView": one services::NativeAdView with every asset view (icon, headline,
// advertiser, body, media, store, price, star rating, call-to-action button) laid out by constraints.
// `owner` is not used.
std::vector<std::shared_ptr<ui::Object>> makeNativeAdViewInterface(ui::Object* owner);

} // namespace foundation
