/*
 * Connects the shared prompt-editing presenter to the avatar client. The base class supplies the
 * image, prompt and job bookkeeping, while this class adds the style, gender and aspect ratio and
 * sends the requests. New generations and retries use one client and one kind of completion,
 * tagged with the job that was current when they were sent. Texts for the empty prompt and for
 * waiting are shared with the result page.
 */
#include <avatar/AIAvatarPromptEditPresent.h>
#include <avatar/AIAvatarResultPresent.h>

#include <ai/shared/GeneratedAddresses.h>

#include <aiservices/AIAvatarServices.h>

#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>

#include <gfx/Image.h>

#include <utility>

namespace avatar {

namespace {

// The client's completion for job `job`: the image goes into the shared cache under the first address
// even when the presenter has gone; the rest goes to the presenter while it exists.
aiservices::AIAvatarServices::Completion completionFor(std::weak_ptr<ai::AIPromptEditPresent> weak,
                                                       ai::AIPromptEditPresent::Job job) {
    return [weak, job](foundation::KOServicesOutcome<aiservices::AIAvatarServices::DownloadedResults> results,
                       std::optional<std::string> imageName) {
        auto addresses = ai::generatedAddresses(std::move(results));
        // The job travels with the outcome, so the base class can tell which generation it belongs
        // to.
        if (auto self = weak.lock())
            self->handleGenerateOutcome(job, std::move(addresses), std::move(imageName));
    };
}

} // namespace

AIAvatarPromptEditPresent::AIAvatarPromptEditPresent(Image originalImage,
                                                     std::optional<std::string> originalImagePath,
                                                     std::optional<std::string> prompt,
                                                     std::optional<AvatarGender> gender, std::string avatarID,
                                                     bool isHairStyle, int aspectRatioIndex,
                                                     std::shared_ptr<aiservices::AIAvatarServices> service)
    : AIPromptEditPresent(std::move(originalImage), std::move(originalImagePath), std::move(prompt)),
      m_avatarID(std::move(avatarID)), m_aspectRatioIndex(aspectRatioIndex), m_gender(gender),
      m_isHairStyle(isHairStyle),
      m_service(service ? std::move(service) : std::make_shared<aiservices::AIAvatarServices>()) {}

AIAvatarPromptEditPresent::~AIAvatarPromptEditPresent() = default;

std::string AIAvatarPromptEditPresent::defaultPrompt() const {
    return AIAvatarResultPresent::avatarDefaultPrompt();
}

std::vector<std::string> AIAvatarPromptEditPresent::loadingMessages() const {
    return AIAvatarResultPresent::avatarLoadingMessages();
}

void AIAvatarPromptEditPresent::requestGenerate(const std::string& prompt, const Image&,
                                                const std::optional<std::string>& originalImagePath) {
    // The flag before kResultCount is true when no path is given for the original image. The job
    // is read here, at sending time, and not when the answer arrives.
    m_service->request({this->originalImage(), originalImagePath}, prompt, m_aspectRatioIndex, m_avatarID,
                       m_isHairStyle, !originalImagePath, kResultCount,
                       completionFor(weak_from_this(), currentJob()));
}

void AIAvatarPromptEditPresent::tryAgain() {
    // Uses the client of the first request, with the completion tagged by the job current at the
    // retry.
    m_service->regenerateForPromptEdit(std::nullopt, completionFor(weak_from_this(), currentJob()));
}

void AIAvatarPromptEditPresent::cancel() {
    // The base class cancels first, then the client's task is revoked; the empty closure means
    // that the outcome of revoking is not acted on.
    AIPromptEditPresent::cancel();
    m_service->revokeTask(std::nullopt, [](bool) {});
}

void AIAvatarPromptEditPresent::logGenerateEvent() {
    foundation::EventAnalytics::track(foundation::AvatarCreateMore{"AvatarCreateMore"});
}

void AIAvatarPromptEditPresent::logPageEvent() {
    foundation::EventAnalytics::track(foundation::AvatarPV{"PromptPage"});
}

} // namespace avatar
