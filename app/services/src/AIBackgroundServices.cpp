/*
 * Runs an AI background job in steps: upload the source image, translate the prompt, request the
 * generation, download the results. What a step yields is kept in m_progress, so start() picks up
 * after the last stored step, while generate() replaces the inputs first. m_jobs gives a job its
 * ticket, and the job's progress is written back under that ticket, so a superseded job cannot
 * overwrite its successor. A failure inside run() is thrown and turned into the one outcome that
 * goes to the completion.
 */
#include <aiservices/AIBackgroundServices.h>
#include <aiservices/GenerationJob.h>

#include <aiservices/ResultPaths.h>
#include <aiservices/RevokeRequest.h>

#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <core/Clock.h>
#include <core/Logger.h>
#include <core/RunLoop.h>
#include <core/UUID.h>

#include <algorithm>
#include <utility>

namespace aiservices {

AIBackgroundServices::AIBackgroundServices(Configuration configuration)
    : KOServices(kUploadDir, kFunctionName, kUploadTimeoutInterval, std::move(configuration)) {}

// An imageName from the caller means the image is already uploaded: run() skips the upload, though
// the image itself must still be set. The service has to be owned by a shared_ptr, as
// shared_from_this() throws otherwise; self keeps it alive while the launched job runs.
void AIBackgroundServices::generate(std::string prompt, std::shared_ptr<gfx::Image> image,
                                    std::optional<std::string> ratio, std::optional<std::string> imageName,
                                    std::int64_t count, Completion complete) {
    // The new job supersedes the running one before the revoke reads the stored task id, so a late reply
    // of the old job can bring back neither its task id nor its result paths.
    auto ticket =
        storeGeneration(std::move(prompt), std::move(image), std::move(ratio), std::move(imageName), count);
    revokeTask(std::nullopt, nullptr);
    auto self = std::static_pointer_cast<AIBackgroundServices>(shared_from_this());
    launchJob([self, ticket, complete = std::move(complete)] { self->run(ticket, false, complete); });
}

// Stores the inputs and takes the ticket in one begin() call. The result paths and the translation
// belong to the previous prompt and are dropped, because run() would reuse them. taskID stays,
// since generate() still has to revoke that task.
JobRunner::Ticket AIBackgroundServices::storeGeneration(std::string prompt, std::shared_ptr<gfx::Image> image,
                                                        std::optional<std::string> ratio,
                                                        std::optional<std::string> imageName,
                                                        std::int64_t count) {
    return m_jobs.begin([&] {
        m_progress.image = std::move(image);
        m_progress.prompt = std::move(prompt);
        m_progress.ratio = std::move(ratio);
        m_progress.imageName = std::move(imageName);
        m_progress.imagePaths.reset();
        m_progress.translatedPrompt.reset();
        m_progress.count = count;
    });
}

// Takes a new ticket but leaves m_progress as it is, so a failed job resumes from what it stored:
// with a name and a translation but no result paths, it goes on to the generation request. run()
// is called directly here, not through launchJob().
void AIBackgroundServices::start(bool isTryAgain, Completion complete) {
    run(m_jobs.begin(), isTryAgain, std::move(complete));
}

void AIBackgroundServices::run(JobRunner::Ticket ticket, bool isTryAgain, Completion complete) {
    // Capturing by reference holds because finish is called only within run(). The image name goes
    // in as a getter, so it is read when deliver() asks for it.
    auto finish = [&](KOServicesOutcome<DownloadedResults> results) {
        GenerationJob::deliver(
            *this, m_jobs, ticket, m_progress.taskID, [this] { return imageName(); }, complete,
            std::move(results));
    };
    GenerationJob job(*this, m_jobs, ticket);
    try {
        // A snapshot: the steps below work on this copy, and whatever a later start() can reuse is
        // stored separately under the ticket.
        auto progress = m_jobs.read(ticket, [this] { return m_progress; });
        if (!progress.image)
            throw KOServicesError::inputEmpty(KOServicesError::InputEmpty::source);
        if (!progress.prompt)
            throw KOServicesError::inputEmpty(KOServicesError::InputEmpty::params);
        // Taken before the upload fills the name in, so it still tells further down whether this
        // run did the upload.
        const bool hadName = progress.imageName.has_value();

        if (!hadName) {
            foundation::EventAnalytics::track(foundation::AIBGProcess{"Start"});
            progress.imageName = job.uploadWebP(progress.image.get());
            m_jobs.writeBack(ticket, [&] { m_progress.imageName = progress.imageName; });
            foundation::EventAnalytics::track(foundation::AIBGProcess{"Upload"});
        }
        core::Logger::debug("ai background source " + progress.imageName.value_or(""));
        // Started after the upload, so the load time covers translation, generation and download
        // only.
        job.startClock();

        if (!progress.imagePaths) {
            std::string sent = *progress.prompt;
            bool translated = false;
            if (progress.translatedPrompt) {
                sent = *progress.translatedPrompt;
                translated = true;
            } else {
                // Outside the inner try, because a KOServicesError thrown here has to end the job
                // and must not pass for a failed translation.
                job.check();
                try {
                    // If this throws, sent keeps the typed prompt and no translation is stored, so
                    // the next run without result paths tries again.
                    sent = translatePrompt(*progress.prompt);
                    translated = true;
                    m_jobs.writeBack(ticket, [&] { m_progress.translatedPrompt = sent; });
                    foundation::EventAnalytics::track(foundation::TranslatePerformance{"Google_Success"});
                } catch (const KOServicesError&) {
                    // A failed translation never fails the job: the typed prompt goes out.
                    foundation::EventAnalytics::track(foundation::TranslatePerformance{"Google_Fail"});
                }
            }
            Dictionary form = Dictionary::object();
            form["image_name"] = progress.imageName.value_or("");
            form["prompt"] = sent;
            // Also set for a translation kept from an earlier run; the typed prompt goes out
            // without the field.
            if (translated)
                form["is_translate"] = "1";
            // The callbacks write m_progress with no ticket check of their own and rely on the
            // job, which was given m_jobs and the ticket.
            progress.imagePaths = job.generateResults(
                form, [this](const auto& paths) { m_progress.imagePaths = paths; },
                [this](const std::string& taskID) { m_progress.taskID = taskID; });
        }
        auto results = job.downloadResults(progress.imageName, *progress.imagePaths, kMaxWaitTimeInterval);
        if (!hadName)
            foundation::EventAnalytics::track(foundation::AIBGProcess{"Download"});
        if (progress.ratio)
            foundation::EventAnalytics::track(foundation::FinishFeatureAIBGRatio{*progress.ratio});
        // A retry that reuses an uploaded name is not measured; a first try, or a retry that had
        // to upload, is.
        if (!(isTryAgain && hadName)) {
            foundation::EventAnalytics::track(
                foundation::AIBGLoadTime{foundation::EventAnalytics::loadTimeBucket(job.elapsedSeconds())});
        }
        finish(std::move(results));
    } catch (...) {
        auto error = GenerationJob::failure(std::current_exception(), [](std::string content) {
            foundation::EventAnalytics::track(foundation::AIBGFail{std::move(content)});
        });
        finish(core::Unexpected(std::move(error)));
    }
}

void AIBackgroundServices::revokeTask(std::optional<std::string> taskID, RevokeCompletion complete) {
    GenerationJob::revoke(*this, m_jobs, m_progress.taskID, std::move(taskID), std::move(complete));
}

// The getters read without a ticket, so they show the current state, including what a running job
// has stored so far.
std::shared_ptr<gfx::Image> AIBackgroundServices::image() const {
    return m_jobs.read([this] { return m_progress.image; });
}
std::optional<std::string> AIBackgroundServices::imageName() const {
    return m_jobs.read([this] { return m_progress.imageName; });
}
std::optional<std::vector<std::string>> AIBackgroundServices::imagePaths() const {
    return m_jobs.read([this] { return m_progress.imagePaths; });
}
std::optional<std::string> AIBackgroundServices::taskID() const {
    return m_jobs.read([this] { return m_progress.taskID; });
}
std::optional<std::string> AIBackgroundServices::ratio() const {
    return m_jobs.read([this] { return m_progress.ratio; });
}
std::optional<std::string> AIBackgroundServices::prompt() const {
    return m_jobs.read([this] { return m_progress.prompt; });
}
std::optional<std::string> AIBackgroundServices::translatedPrompt() const {
    return m_jobs.read([this] { return m_progress.translatedPrompt; });
}
std::int64_t AIBackgroundServices::count() const {
    return m_jobs.read([this] { return m_progress.count; });
}

} // namespace aiservices
