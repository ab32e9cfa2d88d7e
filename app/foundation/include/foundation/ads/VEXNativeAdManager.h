#pragma once

#include <foundation/ads/AdsUtil.h>

#include <services/NativeAd.h>
#include <services/NativeAdLoader.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace services {
class NativeAdView;
}

namespace ui {
class View;
}

namespace foundation {

// The result pages' native ad: loads along its three ids (h → m → r by position, skipping empty ones,
// without delay and without test mode), lays each ad into a view from the interface "NativeAdView" and
// tells the page once an ad is on screen. It keeps one loaded ad for the next page and serves whichever
// page showed last. Main thread only.
class VEXNativeAdManager final : public services::NativeAdLoaderDelegate,
                                 public services::NativeAdDelegate,
                                 public std::enable_shared_from_this<VEXNativeAdManager> {
public:
    // Called with true once an ad is on screen.
    using DisplayBlock = std::function<void(bool)>;

    // The program's manager, over AdsUtil::resultNative(), made on first use.
    static VEXNativeAdManager& shared();
    static std::shared_ptr<VEXNativeAdManager> create(const AdsUtil& ids);

    // Puts a fresh "NativeAdView" into `container`, pinned to its edges, and shows the ad kept for it or
    // the next one to arrive. `displayed` runs only while `page` exists. Nothing is added or loaded when
    // the interface is missing or does not make a native ad view.
    void show(const std::shared_ptr<ui::View>& container, std::weak_ptr<void> page, DisplayBlock displayed);
    // Starts loading with the first id of the chain that is not empty; nothing without one.
    void load();
    // Fills the current ad view with `ad` and registers the ad with it.
    void bind(const std::shared_ptr<services::NativeAd>& ad);

    const std::string& h_id_String() const { return m_h; }
    const std::string& m_id_String() const { return m_m; }
    const std::string& r_id_String() const { return m_r; }
    const std::shared_ptr<services::NativeAdLoader>& adLoader() const { return m_adLoader; }
    const std::shared_ptr<services::NativeAd>& nativeAd() const { return m_nativeAd; }
    const std::shared_ptr<services::NativeAdView>& nativeAdView() const { return m_nativeAdView; }
    bool needReDisplay() const { return m_needReDisplay; }

    void adLoaderDidReceiveNativeAd(services::NativeAdLoader& loader,
                                    const std::shared_ptr<services::NativeAd>& ad) override;
    void adLoaderDidFailToReceiveAd(services::NativeAdLoader& loader,
                                    const services::AdError& error) override;

private:
    enum class Step { h, m, r };

    explicit VEXNativeAdManager(const AdsUtil& ids)
        : m_h(ids.h.defaultID), m_m(ids.m.defaultID), m_r(ids.r.defaultID) {}

    const std::string& idAt(Step step) const;
    std::optional<Step> stepFrom(int first) const;
    void startLoader(Step step);
    void fetchAhead();
    void reportDisplay();

    const std::string m_h;
    const std::string m_m;
    const std::string m_r;
    std::shared_ptr<services::NativeAdLoader> m_adLoader;
    std::optional<Step> m_loaderStep;
    std::shared_ptr<services::NativeAd> m_nativeAd;
    std::shared_ptr<services::NativeAdView> m_nativeAdView;
    DisplayBlock m_displayBlock;
    std::weak_ptr<void> m_page;
    bool m_needReDisplay{false};
};

} // namespace foundation
