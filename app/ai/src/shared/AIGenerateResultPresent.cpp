/*
 * Drives a result screen through repeated generation jobs and holds the prompt, the original image
 * and the result addresses. A new run goes through startGenerate(), which clears the state of the
 * last run and opens the progress page, and then through the generate() or tryAgain() hook. The
 * outcome comes back with its job through handleGenerateOutcome() or handleGenerateResult(), and
 * showResultIfReady() holds it until the ad stage and the job are both finished. The view is held
 * weakly, so methods that use it first check that it still exists.
 */
#include <ai/shared/AIGenerateResultPresent.h>

#include <foundation/AppConfig.h>
#include <foundation/ToastUtil.h>

#include <gfx/Image.h>

#include <utility>

namespace ai {

using foundation::KOServicesError;

AIGenerateResultPresent::AIGenerateResultPresent(Image originalImage,
                                                 std::optional<std::string> originalImagePath,
                                                 std::optional<std::string> prompt,
                                                 std::vector<std::string> imageURLs)
    : m_originalImage(std::move(originalImage)), m_originalImagePath(std::move(originalImagePath)),
      m_prompt(std::move(prompt)), m_imageURLs(std::move(imageURLs)) {}

// Binding a view fills it at once from the current state, so it must be ready to take its setters
// when it is passed in.
void AIGenerateResultPresent::setView(std::weak_ptr<AIGenerateResultView> view) {
    m_view = std::move(view);
    configureView();
}

// Swaps two entries and does not shift the rest: {a, b, c} with index 2 becomes {c, b, a}. With
// index 0, an index out of range or no list, the input comes back unchanged.
std::optional<std::vector<std::string>>
AIGenerateResultPresent::moveItemToFront(std::optional<std::vector<std::string>> list, int index) {
    if (list && index > 0 && std::size_t(index) < list->size())
        std::swap((*list)[0], (*list)[std::size_t(index)]);
    return list;
}

void AIGenerateResultPresent::configureView() {
    auto screen = view();
    if (!screen)
        return;
    screen->setPromptText(m_prompt && !m_prompt->empty() ? *m_prompt : defaultPrompt());
    // An image of 1200 by 800 gives 1.5; a missing image or a zero side falls back to a square and
    // avoids a division by zero.
    double ratio = 1;
    if (m_originalImage && m_originalImage->size().width > 0 && m_originalImage->size().height > 0)
        ratio = m_originalImage->size().width / m_originalImage->size().height;
    screen->setAspectRatio(ratio);
    screen->reloadResults(m_imageURLs, 0);
    screen->setPromptEditingHidden(!m_canEditPrompt);
}

// A tap on a failed result asks for its reload instead of selecting it, and a loading one is
// refused. A result without a status can be selected.
bool AIGenerateResultPresent::shouldSelectResult(int index, std::optional<photos::ResultImageStatus> status) {
    if (!status)
        return true;
    switch (*status) {
    case photos::ResultImageStatus::loading:
        return false;
    case photos::ResultImageStatus::failed:
        reloadResult(index);
        return false;
    case photos::ResultImageStatus::succeeded:
        return true;
    }
    return true;
}

// Does nothing when there is no prompt, while an empty one still goes through.
void AIGenerateResultPresent::generateAgain(int index) {
    if (!m_prompt)
        return;
    // The hook may replace the prompt; it gets its own copy.
    const std::string prompt = *m_prompt;
    if (startGenerate())
        generate(prompt, index);
}

void AIGenerateResultPresent::retry() {
    if (startGenerate())
        tryAgain();
}

bool AIGenerateResultPresent::startGenerate() {
    if (!foundation::AppConfig::shared().isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        return false;
    }
    // The old state is cleared before the progress page opens because the ad callback may arrive
    // before showProgress() returns; a finished flag left over from the last run would let the old
    // outcome through.
    endJob();
    m_adFinished = false;
    m_generateFinished = false;
    m_generateError.reset();
    if (auto screen = view()) {
        // The callbacks are handed to the view, so they hold the presenter weakly and do not
        // prolong its life.
        std::weak_ptr<AIGenerateResultPresent> weak = weak_from_this();
        screen->showProgress(
            m_originalImage, loadingMessages(),
            [weak] {
                if (auto self = weak.lock()) {
                    self->m_adFinished = true;
                    self->showResultIfReady(std::nullopt);
                }
            },
            [weak] {
                if (auto self = weak.lock())
                    self->cancel();
            });
    }
    return true;
}

std::optional<std::vector<ui::IndexPath>> AIGenerateResultPresent::resumeRequest() {
    return std::nullopt;
}

std::optional<std::vector<ui::IndexPath>> AIGenerateResultPresent::takePendingTask() {
    return std::nullopt;
}

void AIGenerateResultPresent::handleGenerateResult(Job job, std::optional<std::vector<std::string>> imageURLs,
                                                   std::optional<std::string> originalImagePath,
                                                   std::optional<std::string> prompt,
                                                   std::optional<int> selectedIndex,
                                                   std::optional<KOServicesError> error) {
    // An outcome of a cancelled or replaced job: the user has moved on.
    if (job != m_job)
        return;
    // A cancel leaves the prompt, the path, the flags and the earlier results as they were.
    if (error && error->errorCase() == KOServicesError::Case::cancel)
        return;
    m_prompt = std::move(prompt);
    m_originalImagePath = std::move(originalImagePath);
    m_generateFinished = true;
    // On failure the earlier addresses stay in m_imageURLs, which is why showResultIfReady() also
    // looks at m_generateError. When addresses are present, they win over an error passed with
    // them.
    if (imageURLs) {
        m_imageURLs = std::move(*imageURLs);
        m_generateError.reset();
    } else {
        m_generateError = error.value_or(KOServicesError::outputEmpty());
    }
    showResultIfReady(selectedIndex);
}

void AIGenerateResultPresent::handleGenerateOutcome(
    Job job, foundation::KOServicesOutcome<std::vector<std::string>> imageURLs,
    std::optional<std::string> originalImagePath, std::optional<std::string> prompt,
    std::optional<int> selectedIndex) {
    // Splits the outcome so that handleGenerateResult() receives either addresses or an error, not
    // both.
    if (imageURLs)
        handleGenerateResult(job, std::move(*imageURLs), std::move(originalImagePath), std::move(prompt),
                             selectedIndex, std::nullopt);
    else
        handleGenerateResult(job, std::nullopt, std::move(originalImagePath), std::move(prompt),
                             selectedIndex, imageURLs.error());
}

// Runs after the ad callback and after the job outcome; whichever comes second gets past the first
// check. A job that succeeds with an empty list has no stored error, so it is reported as
// outputEmpty.
void AIGenerateResultPresent::showResultIfReady(std::optional<int> selectedIndex) {
    if (!m_generateFinished || !m_adFinished)
        return;
    auto screen = view();
    if (!screen)
        return;
    screen->hideProgress();
    if (!m_imageURLs.empty() && !m_generateError)
        screen->showResults(m_imageURLs, selectedIndex);
    else
        screen->showError(m_generateError.value_or(KOServicesError::outputEmpty()));
}

void AIGenerateResultPresent::replaceImageURL(std::string url, int index) {
    if (index < 0 || std::size_t(index) >= m_imageURLs.size())
        return;
    m_imageURLs[std::size_t(index)] = std::move(url);
}

void AIGenerateResultPresent::cancel() {
    endJob();
    if (auto screen = view())
        screen->hideProgress();
}

void AIGenerateResultPresent::updatePrompt(std::optional<std::string> prompt) {
    m_prompt = std::move(prompt);
    auto screen = view();
    if (!screen)
        return;
    const bool hasPrompt = m_prompt && !m_prompt->empty();
    screen->setPromptText(hasPrompt ? *m_prompt : defaultPrompt());
    screen->setPromptVisible(hasPrompt);
}

void AIGenerateResultPresent::updateOriginalImage(Image image, std::optional<std::string> path) {
    m_originalImage = std::move(image);
    m_originalImagePath = std::move(path);
    auto screen = view();
    if (!screen)
        return;
    screen->setOriginalImage(m_originalImage);
    // Without a usable size the screen keeps its former ratio, unlike configureView(), which falls
    // back to 1.
    if (m_originalImage && m_originalImage->size().width > 0 && m_originalImage->size().height > 0)
        screen->setAspectRatio(m_originalImage->size().width / m_originalImage->size().height);
}

void AIGenerateResultPresent::compareBegan() {
    if (auto screen = view()) {
        screen->setUserInteractionEnabled(false);
        screen->showOriginal(true);
        screen->setPromptVisible(false);
    }
}

void AIGenerateResultPresent::compareEnded() {
    if (auto screen = view()) {
        screen->setUserInteractionEnabled(true);
        screen->showOriginal(false);
        // Undoes the hiding from compareBegan(), but an absent or empty prompt stays hidden.
        screen->setPromptVisible(m_prompt && !m_prompt->empty());
    }
}

std::optional<std::string> AIGenerateResultPresent::resultURL(photos::PreviewResultView&, int index) {
    if (index < 0 || std::size_t(index) >= m_imageURLs.size())
        return std::nullopt;
    return m_imageURLs[std::size_t(index)];
}

} // namespace ai
