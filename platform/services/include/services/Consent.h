#pragma once

#include <ui/Forward.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace services {

enum class ConsentStatus { Unknown, Required, NotRequired, Obtained };

struct ConsentError {
    enum class Code { Internal, InvalidOperation, Network, Timeout };

    Code code{Code::Internal};
    std::string localizedDescription;

    bool operator==(const ConsentError& other) const = default;
};

// Options of a consent-information update; the defaults are what the app sends.
struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent{false};
};

// The user-consent service: whether the user must be asked before ads are requested, and the form that
// asks. Completions run exactly once, on the main queue, never inside the call. Main thread only.
class Consent {
public:
    using Completion = std::function<void(std::optional<ConsentError>)>;

    virtual ~Consent() = default;

    virtual void requestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                          Completion completion) = 0;
    virtual ConsentStatus consentStatus() const = 0;
    virtual bool isConsentFormAvailable() const = 0;
    virtual bool canRequestAds() const = 0;
    // Loads the consent form and presents it over `controller` only when consent is required; the
    // completion runs when the form was dismissed, was not needed, or failed.
    virtual void loadAndPresentIfRequired(const std::shared_ptr<ui::ViewController>& controller,
                                          Completion completion) = 0;
    // Forgets the stored consent information.
    virtual void reset() = 0;

    // The program's service: a LocalConsent until replaced.
    static std::shared_ptr<Consent> shared();
    // Replaces it (a RecordingConsent in tests); null brings back a LocalConsent.
    static void setShared(std::shared_ptr<Consent> consent);
};

// The consent service of this platform: no ads are ever requested from anybody, so consent is never
// required. Status "not required", no form, ads may be requested; updates and the form step succeed in
// the next run-loop turn without presenting anything.
class LocalConsent final : public Consent {
public:
    void requestConsentInfoUpdate(const ConsentRequestParameters& parameters, Completion completion) override;
    ConsentStatus consentStatus() const override { return ConsentStatus::NotRequired; }
    bool isConsentFormAvailable() const override { return false; }
    bool canRequestAds() const override { return true; }
    void loadAndPresentIfRequired(const std::shared_ptr<ui::ViewController>& controller,
                                  Completion completion) override;
    void reset() override {}
};

} // namespace services
