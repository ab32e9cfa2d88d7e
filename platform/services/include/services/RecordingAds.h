#pragma once

#include <services/Ads.h>
#include <services/NativeAdAssets.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {

class FullScreenPlaceholderController;

// A scripted ads service for tests. Each request takes the next outcome scripted for its format (else
// the format's default, "no fill" unless changed): filled, failed with a given error, either after a
// delay on the run loop's clock. Replies keep the Ads rules (one per request, main queue, never inside
// the call). Interstitials it delivers can be refused by the can-present check, fail after their
// presentation began, and otherwise show a FullScreenPlaceholderController until dismissPresentedAd().
// Every call is recorded in order. Create with std::make_shared; main thread only.
class RecordingAds final : public Ads, public std::enable_shared_from_this<RecordingAds> {
public:
    enum class Format { Banner, Interstitial, Native };

    struct Outcome {
        // Nothing: the request is filled.
        std::optional<AdError> error;
        // Seconds on the run loop's clock before the reply; 0 replies in the next turn.
        double delay{0};
        // The assets of a filled native ad.
        NativeAdAssets nativeAssets;

        static Outcome filled(double delay = 0) { return Outcome{std::nullopt, delay, {}}; }
        static Outcome failed(AdError error, double delay = 0) {
            return Outcome{std::move(error), delay, {}};
        }
        static Outcome nativeAd(NativeAdAssets assets, double delay = 0) {
            return Outcome{std::nullopt, delay, std::move(assets)};
        }
    };

    // One call made to the service or to an ad it delivered: "start", "requestBanner",
    // "loadInterstitial", "loadNativeAd", "canPresent", "present", "dismiss"; the ad-unit id where one
    // belongs to the call.
    struct Call {
        std::string operation;
        std::string adUnitID;
        bool operator==(const Call& other) const = default;
    };

    void script(Format format, Outcome outcome);
    void setDefaultOutcome(Format format, Outcome outcome);

    // What the service's can-present check answers from now on (nothing: no objection).
    void setCanPresentRefusal(std::optional<AdError> refusal) { m_canPresentRefusal = std::move(refusal); }
    // The next presentation fails with `error` after it began.
    void failNextPresentation(AdError error) { m_presentationFailure = std::move(error); }
    // Closes the ad on show: "will dismiss", the placeholder goes, "did dismiss". False when none shows.
    bool dismissPresentedAd();
    // The placeholder of the ad on show, if any.
    std::shared_ptr<FullScreenPlaceholderController> presentedPlaceholder() const;

    std::vector<Call> calls() const { return m_calls; }
    std::vector<std::string> operations() const;
    void clearCalls() { m_calls.clear(); }

    void start() override;
    void requestBanner(const std::string& adUnitID, BannerCompletion completion) override;
    void loadInterstitial(const std::string& adUnitID, InterstitialCompletion completion) override;
    void loadNativeAd(const std::string& adUnitID, NativeAdCompletion completion) override;

    class ScriptedInterstitial;

private:
    friend class ScriptedInterstitial;

    Outcome nextOutcome(Format format, const std::string& adUnitID);
    void record(std::string operation, std::string adUnitID = {});

    std::deque<Outcome> m_scripts[3];
    Outcome m_defaults[3]{Outcome::failed(AdError::noFill()), Outcome::failed(AdError::noFill()),
                          Outcome::failed(AdError::noFill())};
    std::optional<AdError> m_canPresentRefusal;
    std::optional<AdError> m_presentationFailure;
    std::shared_ptr<ScriptedInterstitial> m_presentedAd;
    std::shared_ptr<FullScreenPlaceholderController> m_presentedPlaceholder;
    std::vector<Call> m_calls;
};

} // namespace services
