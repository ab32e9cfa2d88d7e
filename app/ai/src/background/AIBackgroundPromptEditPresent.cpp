/*
 * Connects the prompt presenter base class to the background service: it starts, retries and
 * cancels generation, and passes results or errors to handleGenerateOutcome. An outcome comes back
 * with the job that was current when it was requested. The presenter owns a reference to the
 * service, while the completions hold the presenter weakly.
 */
#include <ai/background/AIBackgroundPromptEditPresent.h>

#include <aiservices/AIBackgroundServices.h>

#include <foundation/AIBGPV.h>
#include <foundation/EventAnalytics.h>
#include <foundation/LanguageUtil.h>

#include <utility>

namespace ai {

namespace {

// The service's completion for job `job`: the addresses, path and error go to the presenter while it
// exists; the first image is not needed here.
aiservices::AIBackgroundServices::Completion completionFor(std::weak_ptr<AIPromptEditPresent> weak,
                                                           AIPromptEditPresent::Job job) {
    return [weak,
            job](foundation::KOServicesOutcome<aiservices::AIBackgroundServices::DownloadedResults> results,
                 std::optional<std::string> imageName) {
        auto self = weak.lock();
        if (!self)
            return;
        if (results)
            self->handleGenerateOutcome(job, std::move(results->urlStrings), std::move(imageName));
        else
            self->handleGenerateOutcome(job, core::Unexpected(std::move(results).error()),
                                        std::move(imageName));
    };
}

} // namespace

// A null service is replaced by a new one, so the other methods use m_service without a check.
AIBackgroundPromptEditPresent::AIBackgroundPromptEditPresent(
    std::string ratio, std::shared_ptr<aiservices::AIBackgroundServices> service, Image originalImage,
    std::optional<std::string> originalImagePath, std::optional<std::string> prompts)
    : AIPromptEditPresent(std::move(originalImage), std::move(originalImagePath), std::move(prompts)),
      m_ratio(std::move(ratio)),
      m_service(service ? std::move(service) : std::make_shared<aiservices::AIBackgroundServices>()) {}

std::string AIBackgroundPromptEditPresent::defaultPrompt() const {
    return foundation::LanguageUtil::stringWithKey("hint_edit_bg_prompt");
}

void AIBackgroundPromptEditPresent::requestGenerate(const std::string& prompt, const Image& originalImage,
                                                    const std::optional<std::string>& originalImagePath) {
    m_service->generate(prompt, originalImage, m_ratio, originalImagePath, kResultCount,
                        completionFor(weak_from_this(), currentJob()));
}

void AIBackgroundPromptEditPresent::tryAgain() {
    // The closure is handed to the service itself, so it holds the service weakly; a strong
    // reference could let the service keep itself alive through its own job. currentJob() is read
    // here, when the closure is built, not when it runs.
    std::weak_ptr<aiservices::AIBackgroundServices> weakService = m_service;
    m_service->launchJob([weakService, complete = completionFor(weak_from_this(), currentJob())] {
        if (auto service = weakService.lock())
            service->start(true, complete);
    });
}

void AIBackgroundPromptEditPresent::cancel() {
    // The job ends before the task is revoked, so an outcome delivered during revokeTask belongs
    // to a job that is already over.
    endJob();
    m_service->revokeTask(std::nullopt, [](bool) {});
}

void AIBackgroundPromptEditPresent::logPageEvent() {
    foundation::EventAnalytics::track(foundation::AIBGPV{"AI_BGPV", "PromptPage"});
}

} // namespace ai
