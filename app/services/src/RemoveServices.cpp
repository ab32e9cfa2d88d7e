/*
 * Removes masked objects from an image in resumable steps: upload the image, upload the mask, have
 * the result generated, download it. The two public requests replace m_progress and launch run
 * with a ticket from m_jobs; start takes a ticket but keeps m_progress, so run skips the steps
 * whose names or path are already there. Success and failure both reach the caller on the main
 * queue.
 */
#include <aiservices/GenerationJob.h>
#include <aiservices/RemoveServices.h>

#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>

#include <gfx/Image.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>

#include <utility>

namespace aiservices {

RemoveServices::RemoveServices(Configuration configuration)
    : KOServices(kUploadDir, kFunctionName, kUploadTimeoutInterval, std::move(configuration)) {}

void RemoveServices::removeObjects(std::shared_ptr<gfx::Image> image, std::shared_ptr<gfx::Image> maskImage,
                                   Completion complete) {
    // Replacing the whole record drops the names and path of an earlier job, so run starts with
    // the uploads.
    auto ticket = m_jobs.begin([&] {
        m_progress = Progress{std::move(image), std::move(maskImage), {}, {}, {}};
    });
    launch(ticket, std::move(complete));
}

void RemoveServices::removeObjectsInUploadedImage(std::string imageName,
                                                  std::shared_ptr<gfx::Image> maskImage,
                                                  Completion complete) {
    // With the image name preset, run skips the image upload and never uses the null image; only
    // the mask is sent.
    auto ticket = m_jobs.begin([&] {
        m_progress = Progress{nullptr, std::move(maskImage), std::move(imageName), {}, {}};
    });
    launch(ticket, std::move(complete));
}

void RemoveServices::launch(JobRunner::Ticket ticket, Completion complete) {
    // The closure shares ownership, so the client lives until the job is done with it. This
    // requires that a shared_ptr already owns the client; otherwise shared_from_this throws.
    auto self = std::static_pointer_cast<RemoveServices>(shared_from_this());
    launchJob([self, ticket, complete = std::move(complete)] { self->run(ticket, complete); });
}

void RemoveServices::start(Completion complete) {
    // Calls run directly, not through launchJob, so this returns only after the steps have ended.
    run(m_jobs.begin(), std::move(complete));
}

void RemoveServices::run(JobRunner::Ticket ticket, Completion complete) {
    // finish refers to run's own callback, but the queued block takes a copy, because it may
    // execute after run has returned.
    auto finish = [&complete](KOServicesOutcome<Result> outcome) {
        core::DispatchQueue::main().async([complete, outcome = std::move(outcome)] {
            if (complete)
                complete(outcome);
        });
    };
    GenerationJob job(*this, m_jobs, ticket);
    try {
        foundation::EventAnalytics::track(foundation::RemoveProcess{"Start"});
        // The steps work on this copy and store each finished one back. If the mask upload fails,
        // for example, a later start finds the image name and goes on with the mask.
        auto progress = m_jobs.read(ticket, [this] { return m_progress; });
        // Without a mask there is nothing to remove: fail before uploading anything.
        if (!progress.maskName && !progress.maskImage)
            throw KOServicesError::inputEmpty(KOServicesError::InputEmpty::source);

        if (!progress.imageName) {
            job.check();
            progress.imageName = uploadImage(progress.image, false, std::nullopt);
            m_jobs.writeBack(ticket, [&] { m_progress.imageName = progress.imageName; });
        }
        core::Logger::debug("remove source " + progress.imageName.value_or(""));

        if (!progress.maskName) {
            job.check();
            progress.maskName = uploadImage(progress.maskImage, true, std::nullopt);
            m_jobs.writeBack(ticket, [&] { m_progress.maskName = progress.maskName; });
        }
        foundation::EventAnalytics::track(foundation::RemoveProcess{"Upload"});
        core::Logger::debug("remove mask " + progress.maskName.value_or(""));

        // A recorded path means that the result was already generated, so a start after a failed
        // download only downloads again.
        if (!progress.imagePath) {
            Dictionary form = Dictionary::object();
            form["image_name"] = progress.imageName.value_or("");
            form["mask_name"] = progress.maskName.value_or("");
            progress.imagePath =
                job.generateImage(form, [this](const std::string& path) { m_progress.imagePath = path; });
        }

        auto image = job.downloadImage(progress.imageName, *progress.imagePath, kDownloadTries);
        foundation::EventAnalytics::track(foundation::RemoveProcess{"Download"});
        finish(Result{std::move(image), *progress.imagePath, progress.imageName.value_or("")});
    } catch (...) {
        auto error = GenerationJob::failure(std::current_exception(), [](std::string content) {
            foundation::EventAnalytics::track(foundation::RemoveFail{std::move(content)});
        });
        finish(core::Unexpected(std::move(error)));
    }
}

// This and the getters below read without a ticket, unlike run, so they are not bound to one job.
std::shared_ptr<gfx::Image> RemoveServices::image() const {
    return m_jobs.read([this] { return m_progress.image; });
}
std::shared_ptr<gfx::Image> RemoveServices::maskImage() const {
    return m_jobs.read([this] { return m_progress.maskImage; });
}
std::optional<std::string> RemoveServices::imageName() const {
    return m_jobs.read([this] { return m_progress.imageName; });
}
std::optional<std::string> RemoveServices::maskName() const {
    return m_jobs.read([this] { return m_progress.maskName; });
}
std::optional<std::string> RemoveServices::imagePath() const {
    return m_jobs.read([this] { return m_progress.imagePath; });
}

} // namespace aiservices
