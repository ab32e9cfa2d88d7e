#pragma once

#include <services/Consent.h>

#include <string>
#include <vector>

namespace services {

class FullScreenPlaceholderController;

// A scripted consent service for tests. Status, form availability and the can-request-ads value are set
// by the test. An information update succeeds, fails with a given error, or stays pending until
// releaseUpdate(). When consent is required and a form is available, loadAndPresentIfRequired presents
// a FullScreenPlaceholderController and completes only when dismissForm() closes it; a scripted form
// error completes at once (next turn) with that error. Calls are recorded in order: "update",
// "loadAndPresentIfRequired", "reset". Completions keep the Consent rules. Main thread only.
class RecordingConsent final : public Consent {
public:
    enum class UpdateOutcome { Succeed, Fail, Pending };

    void setConsentStatus(ConsentStatus status) { m_status = status; }
    void setFormAvailable(bool available) { m_formAvailable = available; }
    void setCanRequestAds(bool canRequestAds) { m_canRequestAds = canRequestAds; }

    // How the following updates end; `error` for Fail.
    void setUpdateOutcome(UpdateOutcome outcome, std::optional<ConsentError> error = std::nullopt);
    // Ends the pending updates, with `error` or successfully. False when none was pending.
    bool releaseUpdate(std::optional<ConsentError> error = std::nullopt);
    // The next form step fails with `error` without presenting.
    void failNextForm(ConsentError error) { m_formFailure = std::move(error); }
    // Closes the presented form; consent then has `resultingStatus`. False when no form shows.
    bool dismissForm(ConsentStatus resultingStatus = ConsentStatus::Obtained);
    std::shared_ptr<FullScreenPlaceholderController> presentedForm() const { return m_form; }

    std::vector<std::string> calls() const { return m_calls; }

    void requestConsentInfoUpdate(const ConsentRequestParameters& parameters, Completion completion) override;
    ConsentStatus consentStatus() const override { return m_status; }
    bool isConsentFormAvailable() const override { return m_formAvailable; }
    bool canRequestAds() const override { return m_canRequestAds; }
    void loadAndPresentIfRequired(const std::shared_ptr<ui::ViewController>& controller,
                                  Completion completion) override;
    void reset() override;

private:
    ConsentStatus m_status{ConsentStatus::Unknown};
    bool m_formAvailable{false};
    bool m_canRequestAds{true};
    UpdateOutcome m_updateOutcome{UpdateOutcome::Succeed};
    std::optional<ConsentError> m_updateError;
    std::vector<Completion> m_pendingUpdates;
    std::optional<ConsentError> m_formFailure;
    std::shared_ptr<FullScreenPlaceholderController> m_form;
    Completion m_formCompletion;
    std::vector<std::string> m_calls;
};

} // namespace services
