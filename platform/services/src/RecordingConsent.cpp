/*
 * Plays a consent service from scripted answers and notes the update, form and reset requests in
 * m_calls. setUpdateOutcome decides how later updates end, releaseUpdate answers those held back,
 * and a form that was presented stays up until dismissForm. Completions go through completeLater,
 * which queues them on the main queue instead of running them inside the call.
 */
#include <services/FullScreenPlaceholderController.h>
#include <services/RecordingConsent.h>

#include <core/DispatchQueue.h>

namespace services {

namespace {

void completeLater(Consent::Completion completion, std::optional<ConsentError> error) {
    core::DispatchQueue::main().async([completion = std::move(completion), error = std::move(error)] {
        if (completion)
            completion(error);
    });
}

} // namespace

void RecordingConsent::setUpdateOutcome(UpdateOutcome outcome, std::optional<ConsentError> error) {
    m_updateOutcome = outcome;
    m_updateError = std::move(error);
}

bool RecordingConsent::releaseUpdate(std::optional<ConsentError> error) {
    if (m_pendingUpdates.empty())
        return false;
    // The list is emptied before the answers go out, and each waiting completion gets its own copy
    // of the error.
    for (auto& completion : std::exchange(m_pendingUpdates, {}))
        completeLater(std::move(completion), error);
    return true;
}

void RecordingConsent::requestConsentInfoUpdate(const ConsentRequestParameters&, Completion completion) {
    m_calls.push_back("update");
    switch (m_updateOutcome) {
    case UpdateOutcome::Succeed:
        completeLater(std::move(completion), std::nullopt);
        break;
    case UpdateOutcome::Fail:
        completeLater(std::move(completion),
                      m_updateError.value_or(ConsentError{ConsentError::Code::Internal, "Update failed."}));
        break;
    case UpdateOutcome::Pending:
        m_pendingUpdates.push_back(std::move(completion));
        break;
    }
}

void RecordingConsent::loadAndPresentIfRequired(const std::shared_ptr<ui::ViewController>& controller,
                                                Completion completion) {
    m_calls.push_back("loadAndPresentIfRequired");
    // A scripted failure is used up by one call. It comes before the checks below, so it is
    // reported even when no form is required.
    if (auto failure = std::exchange(m_formFailure, std::nullopt)) {
        completeLater(std::move(completion), std::move(failure));
        return;
    }
    if (m_status != ConsentStatus::Required || !m_formAvailable) {
        completeLater(std::move(completion), std::nullopt);
        return;
    }
    // m_form stays set until dismissForm, so a second request while the form is up gets an error
    // instead of a second form.
    if (m_form || !controller) {
        completeLater(std::move(completion), ConsentError{ConsentError::Code::InvalidOperation,
                                                          "The form cannot be presented now."});
        return;
    }
    m_form = ui::make<FullScreenPlaceholderController>("consent form");
    m_formCompletion = std::move(completion);
    controller->present(m_form, false);
}

bool RecordingConsent::dismissForm(ConsentStatus resultingStatus) {
    if (!m_form)
        return false;
    // Set before the completion is queued, so a completion that reads the status finds the form's
    // result.
    m_status = resultingStatus;
    auto form = std::exchange(m_form, nullptr);
    form->dismiss(false, [completion = std::exchange(m_formCompletion, {})]() mutable {
        completeLater(std::move(completion), std::nullopt);
    });
    return true;
}

void RecordingConsent::reset() {
    m_calls.push_back("reset");
    m_status = ConsentStatus::Unknown;
}

} // namespace services
