/*
 * Runs the prompt editing page: it takes the entered text, starts a generation job and hands the
 * outcome to the view. generate() and retry() both pass through startJob(), which checks the
 * network, resets the state of the last run and opens the progress page before the request hook is
 * called. The outcome waits until the ad callback has arrived too, in either order. Outcomes carry
 * their job, and one that does not match the current job is dropped.
 */
#include <ai/shared/AIGenerateProgressViewController.h>
#include <ai/shared/AIPromptEditPresent.h>

#include <foundation/AppConfig.h>
#include <foundation/ToastUtil.h>

#include <gfx/Image.h>

#include <utility>

namespace ai {

using foundation::KOServicesError;

AIPromptEditPresent::AIPromptEditPresent(Image originalImage, std::optional<std::string> originalImagePath,
                                         std::optional<std::string> prompts)
    : m_originalImage(std::move(originalImage)), m_prompts(std::move(prompts)),
      m_originalImagePath(std::move(originalImagePath)) {}

void AIPromptEditPresent::setView(std::weak_ptr<AIPromptEditView> view) {
    m_view = std::move(view);
    configureView();
}

std::vector<std::string> AIPromptEditPresent::loadingMessages() const {
    return AIGenerateProgressViewController::defaultMessages();
}

void AIPromptEditPresent::configureView() {
    auto page = view();
    if (!page)
        return;
    if (m_originalImage && m_originalImage->size().width > 0 && m_originalImage->size().height > 0)
        page->setAspectRatio(m_originalImage->size().width / m_originalImage->size().height);
    page->setOriginalImage(m_originalImage);
    // With no prompt the text field is left as it is; an empty prompt is passed on but keeps the
    // button off.
    if (m_prompts) {
        page->setPrompt(m_prompts);
        page->setGenerateEnabled(!m_prompts->empty());
    } else {
        page->setGenerateEnabled(false);
    }
}

bool AIPromptEditPresent::startJob() {
    if (!foundation::AppConfig::shared().isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        return false;
    }
    // The progress page reports its ad stage from inside showProgress(), so the flags must be
    // reset first; a finished flag from the last run would bring up its outcome again.
    endJob();
    m_adFinished = false;
    m_generateFinished = false;
    m_generateError.reset();
    showProgress();
    return true;
}

void AIPromptEditPresent::generate(std::optional<std::string> prompt) {
    // Stored before the network check, so the new text is kept even when the attempt stops
    // offline.
    m_prompts = std::move(prompt);
    if (!foundation::AppConfig::shared().isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        return;
    }
    if (!m_prompts)
        return;
    if (!startJob())
        return;
    // The hook gets copies: it may store new values in the presenter.
    const std::string text = *m_prompts;
    const Image image = m_originalImage;
    const std::optional<std::string> path = m_originalImagePath;
    requestGenerate(text, image, path);
}

void AIPromptEditPresent::retry() {
    if (startJob())
        tryAgain();
}

void AIPromptEditPresent::cancel() {
    endJob();
    if (auto page = view())
        page->hideProgress();
}

void AIPromptEditPresent::showProgress() {
    auto page = view();
    if (!page)
        return;
    std::weak_ptr<AIPromptEditPresent> weak = weak_from_this();
    page->showProgress(
        m_originalImage, loadingMessages(),
        [weak] {
            if (auto self = weak.lock()) {
                self->m_adFinished = true;
                self->showResultIfReady();
            }
        },
        [weak] {
            if (auto self = weak.lock())
                self->cancel();
        });
}

void AIPromptEditPresent::handleGenerateResult(Job job, std::optional<std::vector<std::string>> imageURLs,
                                               std::optional<std::string> originalImagePath,
                                               std::optional<KOServicesError> error) {
    // An outcome of a cancelled or replaced job: the user has moved on.
    if (job != m_job)
        return;
    if (error && error->errorCase() == KOServicesError::Case::cancel)
        return;
    m_generateFinished = true;
    // The path is replaced on failure as well, and a success that comes without one cannot reach
    // showResult().
    m_originalImagePath = std::move(originalImagePath);
    if (imageURLs) {
        m_imageURLs = std::move(*imageURLs);
        m_generateError.reset();
    } else {
        // A failure without a stated reason counts as outputEmpty.
        m_generateError = error.value_or(KOServicesError::outputEmpty());
    }
    showResultIfReady();
}

void AIPromptEditPresent::handleGenerateOutcome(
    Job job, foundation::KOServicesOutcome<std::vector<std::string>> imageURLs,
    std::optional<std::string> originalImagePath) {
    if (imageURLs)
        handleGenerateResult(job, std::move(*imageURLs), std::move(originalImagePath), std::nullopt);
    else
        handleGenerateResult(job, std::nullopt, std::move(originalImagePath), imageURLs.error());
}

void AIPromptEditPresent::showResultIfReady() {
    // The ad callback and the job outcome both lead here, and the one that comes first stops at
    // this check.
    if (!m_generateFinished || !m_adFinished)
        return;
    auto page = view();
    if (!page)
        return;
    // The addresses of an earlier job that failed to hand over must not pass for this job's.
    if (!m_generateError && !m_imageURLs.empty() && m_prompts && m_originalImagePath) {
        page->showResult(m_imageURLs, *m_prompts, *m_originalImagePath);
        return;
    }
    // Also reached by a success that lacks addresses, a prompt or a path; with no stored error it
    // is reported as outputEmpty, for which AIPromptEditViewController offers a retry.
    page->showError(m_generateError.value_or(KOServicesError::outputEmpty()));
    page->hideProgress();
}

} // namespace ai
