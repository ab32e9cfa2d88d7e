/*
 * Turns an image into an alpha mask with the server's help. start() uploads, requests, downloads
 * and converts in that order on the calling thread, since each step needs the path or image the
 * one before it gave. A failure skips the remaining steps, and success and failure leave through
 * the same lambda, which calls the completion on the main queue.
 */
#include <aiservices/CutoutServices.h>
#include <aiservices/GenerationJob.h>

#include <cutout/ImageProcessing.h>

#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>

#include <gfx/Image.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>

#include <utility>

namespace aiservices {

CutoutServices::CutoutServices(Configuration configuration)
    : KOServices(kUploadDir, kFunctionName, kUploadTimeoutInterval, std::move(configuration)) {}

void CutoutServices::start(std::shared_ptr<gfx::Image> image, Completion complete) {
    auto finish = [complete = std::move(complete)](KOServicesOutcome<std::shared_ptr<gfx::Image>> mask) {
        core::DispatchQueue::main().async([complete, mask = std::move(mask)] {
            if (complete)
                complete(mask);
        });
    };
    try {
        foundation::EventAnalytics::track(foundation::PreciseProcess{"Start"});
        auto storagePath = uploadImage(std::move(image), false, std::nullopt);
        foundation::EventAnalytics::track(foundation::PreciseProcess{"Upload"});
        core::Logger::debug(storagePath);

        Dictionary form = Dictionary::object();
        form["image_name"] = storagePath;
        // Made without a ticket, so its checks and write-backs involve no JobRunner.
        GenerationJob job(*this);
        auto resultPath = job.generateImage(form);

        auto result = job.downloadImage(std::optional(storagePath), resultPath, kDownloadTries);
        foundation::EventAnalytics::track(foundation::PreciseProcess{"Download"});

        // A missing result and a null conversion both leave a null mask, which ends as
        // outputEmpty.
        auto mask = result ? cutout::toAlphaMaskImage(*result) : nullptr;
        if (!mask)
            throw KOServicesError::outputEmpty();
        finish(std::move(mask));
    } catch (const KOServicesError& error) {
        if (auto content = error.failureEventContent())
            foundation::EventAnalytics::track(foundation::PreciseFail{std::string(*content)});
        finish(core::Unexpected(std::optional(error)));
    } catch (...) {
        // Other exceptions reach the completion with an empty error, and no failure event is
        // tracked for them.
        finish(core::Unexpected(std::optional<KOServicesError>()));
    }
}

} // namespace aiservices
