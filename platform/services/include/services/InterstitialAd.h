#pragma once

#include <services/AdError.h>
#include <services/Ads.h>
#include <services/Forward.h>

#include <ui/Forward.h>

#include <memory>
#include <optional>
#include <string>

namespace services {

// A loaded full-screen ad. It is shown at most once: a second presentation is refused with
// AdAlreadyUsed. Made by the ads service; main thread only.
class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
public:
    // Asks Ads::shared() for one ad (completion on the main queue, never inside this call).
    static void load(const std::string& adUnitID, Ads::InterstitialCompletion completion);

    virtual ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    const std::string& adUnitID() const { return m_adUnitID; }

    std::weak_ptr<FullScreenContentDelegate> fullScreenContentDelegate() const { return m_delegate; }
    void setFullScreenContentDelegate(std::weak_ptr<FullScreenContentDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // Nothing when the ad can be presented from `controller` now; else the reason (already shown, no
    // controller, a controller in no window, or the service's refusal).
    std::optional<AdError> canPresent(const ui::ViewController* controller) const;
    // Presents the ad over `controller`. Outcomes reach the delegate on the main queue: a refusal by
    // canPresent() arrives as "failed to present".
    void present(const std::shared_ptr<ui::ViewController>& controller);

    bool wasPresented() const { return m_used; }

protected:
    explicit InterstitialAd(std::string adUnitID);

    // The service's own check; nothing when it has no objection.
    virtual std::optional<AdError> serviceCanPresent() const { return std::nullopt; }
    // Starts showing the ad; the subclass then reports through the notify hooks below.
    virtual void beginPresentation(const std::shared_ptr<ui::ViewController>& controller) = 0;

    // Tell the delegate, in a later main-queue turn.
    void notifyFailedToPresent(AdError error);
    void notifyWillPresent();
    void notifyWillDismiss();
    void notifyDidDismiss();

private:
    template <class Event> void notify(Event event);

    const std::string m_adUnitID;
    std::weak_ptr<FullScreenContentDelegate> m_delegate;
    bool m_used{false};
};

} // namespace services
