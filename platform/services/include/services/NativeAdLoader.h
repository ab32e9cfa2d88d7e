#pragma once

#include <services/AdError.h>
#include <services/Forward.h>

#include <ui/Forward.h>

#include <memory>
#include <string>

namespace services {

// Told what a NativeAdLoader's requests bring. Main queue.
class NativeAdLoaderDelegate {
public:
    virtual ~NativeAdLoaderDelegate() = default;

    virtual void adLoaderDidReceiveNativeAd(NativeAdLoader&, const std::shared_ptr<NativeAd>&) {}
    virtual void adLoaderDidFailToReceiveAd(NativeAdLoader&, const AdError&) {}
};

// Loads native ads for one ad-unit id through Ads::shared(). load() may be called again (each call is one
// request with one delegate callback, in a later main-queue turn). A loader that is gone when its reply
// comes tells nobody. Hold it in a std::shared_ptr (its replies find it through a weak reference).
// Main thread only.
class NativeAdLoader : public std::enable_shared_from_this<NativeAdLoader> {
public:
    explicit NativeAdLoader(std::string adUnitID, std::weak_ptr<ui::ViewController> rootViewController = {});

    const std::string& adUnitID() const { return m_adUnitID; }
    std::weak_ptr<ui::ViewController> rootViewController() const { return m_rootViewController; }

    std::weak_ptr<NativeAdLoaderDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<NativeAdLoaderDelegate> delegate) { m_delegate = std::move(delegate); }

    void load();
    // True while a request has not been answered.
    bool isLoading() const { return m_pending > 0; }

    // A short text naming the loader, for log lines.
    std::string description() const;

private:
    const std::string m_adUnitID;
    std::weak_ptr<ui::ViewController> m_rootViewController;
    std::weak_ptr<NativeAdLoaderDelegate> m_delegate;
    int m_pending{0};
};

} // namespace services
