/*
 * Starts, repeats and cancels background generation for the result page and passes outcomes to the
 * base presenter. The base receives the photo, its path, the prompt and the image addresses; this
 * class adds the ratio and the service. Every generation started here takes along the current job
 * and a weak reference to the presenter, so a late outcome arrives marked with its job, or is
 * dropped if the presenter is gone. The page is reached through view(), which may be empty.
 */
#include <ai/background/AIBackgroundResultPresent.h>
#include <ai/shared/GeneratedAddresses.h>

#include <aiservices/AIBackgroundServices.h>

#include <foundation/AIBGPV.h>
#include <foundation/ContentEvent.h>
#include <foundation/EventAnalytics.h>
#include <foundation/LanguageUtil.h>

#include <gfx/Image.h>

#include <utility>

namespace ai {

namespace {

using foundation::LanguageUtil;

// The save click of this page goes out without the new-user copy.
using SaveClickUntagged = foundation::ContentEvent<"SaveClick">;

// The service's completion for job `job` of `prompt`: the first image goes into the image cache under
// its address, then the outcome goes to the presenter while it exists.
aiservices::AIBackgroundServices::Completion completionFor(std::weak_ptr<AIGenerateResultPresent> weak,
                                                           AIGenerateResultPresent::Job job,
                                                           std::string prompt) {
    // The results are turned into addresses before the presenter is looked up, so that work is
    // done even when nobody is left to receive them.
    return [weak, job, prompt = std::move(prompt)](
               foundation::KOServicesOutcome<aiservices::AIBackgroundServices::DownloadedResults> results,
               std::optional<std::string> imageName) {
        auto addresses = generatedAddresses(std::move(results));
        if (auto self = weak.lock())
            self->handleGenerateOutcome(job, std::move(addresses), std::move(imageName), prompt,
                                        std::nullopt);
    };
}

void trackPageView(const char* content) {
    foundation::EventAnalytics::track(foundation::AIBGPV{"AI_BGPV", content});
}

} // namespace

// A null service is replaced by a new one, so m_service is set from the start and the methods
// below use it unchecked.
AIBackgroundResultPresent::AIBackgroundResultPresent(
    std::string ratio, std::shared_ptr<aiservices::AIBackgroundServices> service, Image originalImage,
    std::optional<std::string> originalImagePath, std::optional<std::string> prompt,
    std::vector<std::string> imageURLs)
    : AIGenerateResultPresent(std::move(originalImage), std::move(originalImagePath), std::move(prompt),
                              std::move(imageURLs)),
      m_ratio(std::move(ratio)),
      m_service(service ? std::move(service) : std::make_shared<aiservices::AIBackgroundServices>()) {}

std::string AIBackgroundResultPresent::defaultPrompt() const {
    return LanguageUtil::stringWithKey("hint_edit_bg_prompt");
}

void AIBackgroundResultPresent::configureView() {
    AIGenerateResultPresent::configureView();
    // An empty prompt would be sent as it is: the button stays off until there is one.
    if (auto screen = view())
        screen->setPromptVisible(prompt() && !prompt()->empty());
}

std::vector<std::string> AIBackgroundResultPresent::loadingMessages() {
    return {LanguageUtil::stringWithKey("ai_bg_loading_desc1") + " \U0001F60D",
            LanguageUtil::stringWithKey("ai_bg_loading_desc2") + " \U0001F389",
            LanguageUtil::stringWithKey("cartoon_loading_desc3") + "\U0001F381"};
}

// The index is ignored: a request covers kResultCount images, whichever result is on screen.
void AIBackgroundResultPresent::generate(const std::string& prompt, int /*index*/) {
    m_service->generate(prompt, originalImage(), m_ratio, originalImagePath(), kResultCount,
                        completionFor(weak_from_this(), currentJob(), prompt));
}

// Repeats the service's last request, using the prompt stored there rather than the presenter's,
// which may have been edited since. With no stored prompt there is nothing to repeat.
void AIBackgroundResultPresent::tryAgain() {
    auto prompt = m_service->prompt();
    if (!prompt)
        return;
    // The block is handed to the service itself, so a strong reference could make the service keep
    // itself alive.
    std::weak_ptr<aiservices::AIBackgroundServices> weakService = m_service;
    // The completion is built now, not when the block runs, so it carries the job that is current
    // at the moment of the retry.
    m_service->launchJob([weakService, complete = completionFor(weak_from_this(), currentJob(), *prompt)] {
        if (auto service = weakService.lock())
            service->start(true, complete);
    });
}

void AIBackgroundResultPresent::reloadResult(int index) {
    if (auto screen = view())
        screen->setResultURL(std::nullopt, index);
}

void AIBackgroundResultPresent::cancel() {
    // The base class cancels its side first; the service is then told to revoke without naming a
    // task, and its answer is not used.
    AIGenerateResultPresent::cancel();
    m_service->revokeTask(std::nullopt, [](bool) {});
}

void AIBackgroundResultPresent::editPrompt(int index) {
    auto screen = view();
    if (!screen)
        return;
    std::weak_ptr<AIGenerateResultPresent> weak = weak_from_this();
    // Two callbacks come back from the editor: one carries changed prompt text, the other the
    // finished images. Both hold the presenter weakly, as the editor may outlive it.
    screen->showPromptEditor(
        originalImage(), m_ratio, originalImagePath(), prompt(),
        [weak](std::optional<std::string> text) {
            if (auto self = weak.lock())
                self->updatePrompt(std::move(text));
        },
        [weak, index](std::vector<std::string> imageURLs, std::string, std::string) {
            // The downcast holds because the weak pointer was made from this very object; an
            // expired one simply gives null.
            auto self = std::static_pointer_cast<AIBackgroundResultPresent>(weak.lock());
            if (!self)
                return;
            // The new addresses must be stored before the reload, because the page's preview reads
            // its data from this presenter and not from the list passed along.
            self->setImageURLs(std::move(imageURLs));
            if (auto page = self->view())
                page->reloadResults(self->imageURLs(), index);
        });
}

void AIBackgroundResultPresent::logSaveEvent() {
    foundation::EventAnalytics::track(SaveClickUntagged{"AI_BG_Save"});
}

void AIBackgroundResultPresent::logPageEvent() {
    trackPageView("AI_BGPage");
}

void AIBackgroundResultPresent::logProcessPageEvent() {
    trackPageView("ProcessPage");
}

} // namespace ai
