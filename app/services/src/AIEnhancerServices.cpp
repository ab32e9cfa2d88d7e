/*
 * Enhances one image: encode it, upload the bytes, request the result, download it. Each of the
 * first three steps leaves its product in m_progress and is skipped when that product is already
 * there, which lets start() resume a failed job. enhance() begins afresh and success empties
 * m_progress again. Outcomes reach the completion on the main queue.
 */
#include <aiservices/AIEnhancerServices.h>
#include <aiservices/GenerationJob.h>

#include <aiservices/UploadImageData.h>

#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>

#include <gfx/Image.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/UUID.h>

#include <utility>

namespace aiservices {

AIEnhancerServices::AIEnhancerServices(Configuration configuration)
    : KOServices(kUploadDir, kFunctionName, kUploadTimeoutInterval, std::move(configuration)) {}

// Replacing the whole Progress drops the bytes, name and path of the previous image, which run()
// would otherwise take for this one's. self keeps the service alive while the launched job runs.
void AIEnhancerServices::enhance(std::shared_ptr<gfx::Image> image, Completion complete) {
    auto ticket = m_jobs.begin([&] { m_progress = Progress{std::move(image), {}, {}, {}}; });
    auto self = std::static_pointer_cast<AIEnhancerServices>(shared_from_this());
    launchJob([self, ticket, complete = std::move(complete)] { self->run(ticket, complete); });
}

// Keeps m_progress, so this resumes a failed job. After a success there is no image left, and
// run() ends with the empty-source error.
void AIEnhancerServices::start(Completion complete) {
    run(m_jobs.begin(), std::move(complete));
}

void AIEnhancerServices::run(JobRunner::Ticket ticket, Completion complete) {
    // The completion is copied into the queued block, because run() has usually returned by the
    // time the main queue gets to it.
    auto finish = [&complete](KOServicesOutcome<std::shared_ptr<gfx::Image>> outcome) {
        core::DispatchQueue::main().async([complete, outcome = std::move(outcome)] {
            if (complete)
                complete(outcome);
        });
    };
    GenerationJob job(*this, m_jobs, ticket);
    try {
        foundation::EventAnalytics::track(foundation::EnhanceProcess{"Start"});
        auto progress = m_jobs.read(ticket, [this] { return m_progress; });
        if (!progress.image)
            throw KOServicesError::inputEmpty(KOServicesError::InputEmpty::source);

        // The encoded bytes are stored before the upload, so a retry after a failed upload does
        // not encode the image again.
        if (!progress.imageData) {
            job.check();
            auto data = makeUploadImageData(*progress.image);
            // The encoder's own error goes to the log only; the completion sees an empty source.
            if (!data) {
                core::Logger::error("no upload file: " + data.error().message);
                throw KOServicesError::inputEmpty(KOServicesError::InputEmpty::source);
            }
            progress.imageData = std::string(data->begin(), data->end());
            m_jobs.writeBack(ticket, [&] { m_progress.imageData = progress.imageData; });
        }

        if (!progress.imageName) {
            job.check();
            // One flag picks both content type and extension, so the two agree. The fresh UUID
            // keeps uploads from overwriting one another.
            bool png = progress.image->hasAlpha();
            progress.imageName = upload(*progress.imageData, png ? "image/png" : "image/jpeg",
                                        core::UUID().uuidString() + (png ? ".png" : ".jpg"));
            m_jobs.writeBack(ticket, [&] { m_progress.imageName = progress.imageName; });
        }
        // Sent on a resumed run too, even if the name was stored and nothing was uploaded this
        // time.
        foundation::EventAnalytics::track(foundation::EnhanceProcess{"Upload"});
        core::Logger::debug("enhance source " + progress.imageName.value_or(""));

        if (!progress.imagePath) {
            Dictionary form = Dictionary::object();
            form["image_name"] = progress.imageName.value_or("");
            // The path is both stored through the callback, for a later start(), and returned for
            // the download below.
            progress.imagePath =
                job.generateImage(form, [this](const std::string& path) { m_progress.imagePath = path; });
        }
        core::Logger::debug("enhance result " + *progress.imagePath);

        auto result = job.downloadImage(progress.imageName, *progress.imagePath, kDownloadTries);
        foundation::EventAnalytics::track(foundation::EnhanceProcess{"Download"});
        // Cleared before the outcome is queued, so the getters are already empty when the
        // completion runs, unless a newer job has stored its own image. A failure skips this line
        // and keeps the progress for start().
        m_jobs.writeBack(ticket, [&] { m_progress = Progress{}; });
        finish(std::move(result));
    } catch (...) {
        auto error = GenerationJob::failure(std::current_exception(), [](std::string content) {
            foundation::EventAnalytics::track(foundation::EnhanceFail{std::move(content)});
        });
        finish(core::Unexpected(std::move(error)));
    }
}

std::shared_ptr<gfx::Image> AIEnhancerServices::image() const {
    return m_jobs.read([this] { return m_progress.image; });
}
std::optional<std::string> AIEnhancerServices::imageData() const {
    return m_jobs.read([this] { return m_progress.imageData; });
}
std::optional<std::string> AIEnhancerServices::imageName() const {
    return m_jobs.read([this] { return m_progress.imageName; });
}
std::optional<std::string> AIEnhancerServices::imagePath() const {
    return m_jobs.read([this] { return m_progress.imagePath; });
}

} // namespace aiservices
