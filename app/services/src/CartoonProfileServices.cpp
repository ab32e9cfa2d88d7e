/*
 * Turns the face in a photo into a cartoon: the face is cut out and shown to the caller, then
 * uploaded, sent with a style name for generation, and the result downloaded. start() goes through
 * these steps in one call and stores no progress, so a repeated call begins again with the photo.
 * Both callbacks run on the main queue.
 */
#include <aiservices/CartoonProfileServices.h>
#include <aiservices/GenerationJob.h>

#include <aiservices/UploadImageData.h>

#include <cutout/CoreMLManager.h>

#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>

#include <gfx/Image.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/UUID.h>

#include <utility>

namespace aiservices {

CartoonProfileServices::CartoonProfileServices(Configuration configuration)
    : KOServices(kUploadDir, kFunctionName, kUploadTimeoutInterval, std::move(configuration)) {}

void CartoonProfileServices::start(std::shared_ptr<gfx::Image> photo, FaceCallback faceCallback,
                                   const std::string& styleName, Completion complete) {
    // Copies the completion into the queued block, as the reference would dangle once start() has
    // returned.
    auto finish = [&complete](KOServicesOutcome<std::shared_ptr<gfx::Image>> outcome) {
        core::DispatchQueue::main().async([complete, outcome = std::move(outcome)] {
            if (complete)
                complete(outcome);
        });
    };
    try {
        foundation::EventAnalytics::track(foundation::CartoonProcess{"Start"});
        // The square around the face, cut in upright pixels.
        auto face = photo ? cutout::CoreMLManager::faceImage(photo) : nullptr;
        // A null photo and a photo without a usable face end here alike, with the detect error.
        if (!face)
            throw KOServicesError::inputEmpty(KOServicesError::InputEmpty::detect);
        foundation::EventAnalytics::track(foundation::CartoonProcess{"SizeChoose"});
        // Queued before the upload begins, so the caller can show the face while the rest goes on,
        // and ahead of the final completion on the same queue.
        core::DispatchQueue::main().async([faceCallback = std::move(faceCallback), face] {
            if (faceCallback)
                faceCallback(face);
        });

        auto data = makeUploadImageData(*face);
        if (!data) {
            core::Logger::error("no upload file: " + data.error().message);
            throw KOServicesError::inputEmpty(KOServicesError::InputEmpty::source);
        }
        // Taken from the cut-out face, not from the photo, because the face is what gets uploaded.
        bool png = face->hasAlpha();
        auto name = upload(std::string(data->begin(), data->end()), png ? "image/png" : "image/jpeg",
                           core::UUID().uuidString() + (png ? ".png" : ".jpg"));
        foundation::EventAnalytics::track(foundation::CartoonProcess{"Upload"});

        Dictionary form = Dictionary::object();
        form["image_name"] = name;
        form["style_name"] = styleName;
        // Built without a job runner or ticket: there is no stored progress that a newer call
        // could supersede.
        GenerationJob job(*this);
        auto resultPath = job.generateImage(form);
        core::Logger::debug("cartoon result " + resultPath);

        auto result = job.downloadImage(std::optional(name), resultPath, kDownloadTries);
        foundation::EventAnalytics::track(foundation::CartoonProcess{"Download"});
        finish(std::move(result));
    } catch (const KOServicesError& error) {
        // Not every error has event content; one without it still reaches the completion but is
        // not tracked.
        if (auto content = error.failureEventContent())
            foundation::EventAnalytics::track(foundation::CartoonFail{std::string(*content)});
        finish(core::Unexpected(std::optional(error)));
    } catch (...) {
        // An exception of another type arrives as a failure with an empty error, so the completion
        // has to check before reading it.
        finish(core::Unexpected(std::optional<KOServicesError>()));
    }
}

} // namespace aiservices
