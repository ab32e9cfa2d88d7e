/*
 * Runs the avatar and hairstyle generation job as a chain of stages: upload the photo, translate
 * the prompt, ask the server to generate, then download the results. A new request stores its
 * inputs in the shared progress under a fresh ticket, revokes the earlier server task and launches
 * the job, while a regenerate call reuses the stored inputs. The job writes each stage's outcome
 * back under its ticket, so a later run skips what is already known. Success and failure both
 * leave the job through the same delivery step.
 */
#include <aiservices/AIAvatarServices.h>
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
#include <core/UpperCased.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace aiservices {

AIAvatarServices::AIAvatarServices(Configuration configuration)
    : KOServices(kUploadDir, kFunctionName, kUploadTimeoutInterval, std::move(configuration)) {}

// Built once, on the first call. The job takes only the label of its ratio event from here; the
// server is sent the index itself.
const std::map<std::int64_t, std::string>& AIAvatarServices::ratioMap() {
    static const std::map<std::int64_t, std::string> map{{1, "1:1"},  {2, "4:5"},  {3, "4:3"},
                                                         {4, "9:16"}, {5, "16:9"}, {6, "3:4"},
                                                         {7, "3:2"},  {8, "2:3"},  {9, "5:4"}};
    return map;
}

void AIAvatarServices::request(Photo withImage, std::string prompt, std::int64_t ratioIndex,
                               std::string avatarID, bool isHairStyle, bool isFirst, std::int64_t count,
                               Completion complete) {
    // Copied before storeRequest() moves the prompt and avatar id away.
    Arguments arguments{withImage.image, prompt, avatarID, ratioIndex, count, isHairStyle};
    // The new job supersedes the running one before the revoke reads the stored task id, so a late reply
    // of the old job can bring back neither its task id nor its result paths.
    auto ticket = storeRequest(withImage, std::move(prompt), ratioIndex, std::move(avatarID), isHairStyle,
                               isFirst, count);
    // No completion is passed, so the new job goes ahead whether or not the revoke succeeds.
    revokeTask(std::nullopt, nullptr);
    launch(ticket, std::move(arguments), std::move(complete));
}

// Replaces the stored inputs and drops the outcomes that no longer fit them, inside the same
// begin() that issues the ticket. The stored task id is left in place because request() still has
// to revoke it.
JobRunner::Ticket AIAvatarServices::storeRequest(const Photo& withImage, std::string prompt,
                                                 std::int64_t ratioIndex, std::string avatarID,
                                                 bool isHairStyle, bool isFirst, std::int64_t count) {
    return m_jobs.begin([&] {
        // Images are compared by pointer: the same object keeps its storage name and is not
        // uploaded again, while a second decode of the same photo counts as new.
        if (!m_progress.image || m_progress.image != withImage.image)
            m_progress.imageName.reset();
        // Comes after the reset, so a name supplied by the caller wins over both the stored one
        // and none.
        if (withImage.imageName)
            m_progress.imageName = withImage.imageName;
        // Stored paths would make run() skip the generation and download the earlier results
        // again.
        m_progress.imagePaths.reset();
        m_progress.image = withImage.image;
        m_progress.prompt = std::move(prompt);
        // The translation belongs to the earlier prompt; if kept, it would be sent in place of the
        // new text.
        m_progress.translatedPrompt.reset();
        m_progress.ratioIndex = ratioIndex;
        m_progress.avatarID = std::move(avatarID);
        m_progress.isFirst = isFirst;
        m_progress.count = count;
        m_progress.isHairStyle = isHairStyle;
    });
}

void AIAvatarServices::regenerateForResult(std::optional<std::int64_t> count, Completion complete) {
    regenerate(count, std::move(complete));
}
void AIAvatarServices::regenerateForPromptEdit(std::optional<std::int64_t> count, Completion complete) {
    regenerate(count, std::move(complete));
}
void AIAvatarServices::regenerateForProgress(std::optional<std::int64_t> count, Completion complete) {
    regenerate(count, std::move(complete));
}

// Runs the job again on the stored inputs. Nothing is cleared, so run() resumes after the last
// stage whose outcome is stored; with result paths present it goes straight to the download.
void AIAvatarServices::regenerate(std::optional<std::int64_t> count, Completion complete) {
    std::optional<Arguments> arguments;
    std::optional<std::string> storedName;
    JobRunner::Ticket ticket = 0;
    {
        auto progress = m_jobs.read([this] { return m_progress; });
        storedName = progress.imageName;
        if (progress.image && progress.prompt && progress.ratioIndex && progress.avatarID) {
            // A given count applies to this run only. With 4 stored and 2 passed, this run uses 2,
            // and a later call without a count uses 4 again.
            arguments = Arguments{progress.image,
                                  *progress.prompt,
                                  *progress.avatarID,
                                  *progress.ratioIndex,
                                  count.value_or(progress.count),
                                  progress.isHairStyle};
            ticket = m_jobs.begin();
        }
    }
    // With an input missing, the completion runs at once on the calling thread, and no ticket was
    // taken, so a running job is not superseded.
    if (!arguments) {
        if (complete)
            complete(core::Unexpected(
                         std::optional(KOServicesError::inputEmpty(KOServicesError::InputEmpty::source))),
                     storedName);
        return;
    }
    launch(ticket, std::move(*arguments), std::move(complete));
}

void AIAvatarServices::launch(JobRunner::Ticket ticket, Arguments arguments, Completion complete) {
    // The captured pointer keeps the client alive until the job ends. The client must already be
    // held by a shared_ptr, or shared_from_this() throws.
    auto self = std::static_pointer_cast<AIAvatarServices>(shared_from_this());
    launchJob([self, ticket, arguments = std::move(arguments), complete = std::move(complete)] {
        self->run(ticket, arguments, complete);
    });
}

// Works on a local copy of the progress and writes outcomes back through the ticket. Blocks its
// thread during the upload, translation, request and download.
void AIAvatarServices::run(JobRunner::Ticket ticket, const Arguments& arguments, Completion complete) {
    auto finish = [&](KOServicesOutcome<DownloadedResults> results) {
        GenerationJob::deliver(
            *this, m_jobs, ticket, m_progress.taskID, [this] { return imageName(); }, complete,
            std::move(results));
    };
    GenerationJob job(*this, m_jobs, ticket);
    try {
        auto progress = m_jobs.read(ticket, [this] { return m_progress; });
        m_jobs.writeBack(ticket, [&] { m_progress.image = arguments.image; });
        // Read before the upload fills in the name; the "Download" event below is meant only for
        // runs that also uploaded.
        const bool hadName = progress.imageName.has_value();

        if (!hadName) {
            foundation::EventAnalytics::track(foundation::AvatarProcess{"Start"});
            progress.imageName = job.uploadWebP(arguments.image.get());
            m_jobs.writeBack(ticket, [&] { m_progress.imageName = progress.imageName; });
            foundation::EventAnalytics::track(foundation::AvatarProcess{"Upload"});
        }

        if (!progress.translatedPrompt) {
            job.check();
            try {
                auto translated = translatePrompt(arguments.prompt);
                progress.translatedPrompt = translated;
                m_jobs.writeBack(ticket, [&] { m_progress.translatedPrompt = translated; });
                foundation::EventAnalytics::track(foundation::TranslatePerformance{"Google_Success"});
            } catch (const KOServicesError& error) {
                // A cancel has to end the job here, or the generation request would still go out.
                // Other failures leave the translation unset, so a later run tries it again.
                if (error == KOServicesError::cancel())
                    throw;
                // Any other failure of the translation: the typed prompt goes out.
            }
        }

        Dictionary form = Dictionary::object();
        form["image_name"] = progress.imageName.value_or("");
        form["avatar_id"] = arguments.avatarID;
        form["ratio"] = arguments.ratioIndex;
        form["prompt"] = progress.translatedPrompt.value_or(arguments.prompt);
        form["bs"] = std::to_string(arguments.count);
        // Set only when the text sent differs from the typed one: a prompt that comes back from
        // translation unchanged goes out without the flag, as does one whose translation failed.
        if (progress.translatedPrompt && *progress.translatedPrompt != arguments.prompt)
            form["is_translate"] = "1";
        // Started after the upload and translation, so the load time reported at the end leaves
        // them out.
        job.startClock();

        if (!progress.imagePaths) {
            // The callbacks keep the paths for a later run and the task id for revokeTask().
            progress.imagePaths = job.generateResults(
                form, [this](const auto& paths) { m_progress.imagePaths = paths; },
                [this](const std::string& taskID) { m_progress.taskID = taskID; });
        }
        // If this fails, the paths stay stored, and regenerating retries the download without a
        // new generation.
        auto results = job.downloadResults(progress.imageName, *progress.imagePaths, kMaxWaitTimeInterval);

        if (!hadName)
            foundation::EventAnalytics::track(foundation::AvatarProcess{"Download"});
        if (arguments.isHairStyle)
            foundation::EventAnalytics::track(foundation::FinishFeatureHairstyle{arguments.avatarID});
        else
            foundation::EventAnalytics::track(foundation::FinishFeatureAvatar{arguments.avatarID});
        // Upper-casing makes the match ignore case: "a/nsfw_1.png" becomes "A/NSFW_1.PNG" and
        // counts. This event is sent in addition to the one above, for hairstyles too. front()
        // needs at least one path.
        if (core::upperCased(progress.imagePaths->front()).find("NSFW") != std::string::npos)
            foundation::EventAnalytics::track(foundation::FinishFeatureAvatar{"NSFW"});
        const auto& ratios = ratioMap();
        // Index 4 is logged as "9:16"; an index outside the map, such as 0 or 10, logs no ratio
        // event.
        if (auto ratio = ratios.find(arguments.ratioIndex); ratio != ratios.end()) {
            if (arguments.isHairStyle)
                foundation::EventAnalytics::track(foundation::FinishFeatureHairRatio{ratio->second});
            else
                foundation::EventAnalytics::track(foundation::FinishFeatureAvatarRatio{ratio->second});
        }
        foundation::EventAnalytics::track(
            foundation::AvatarLoadTime{foundation::EventAnalytics::loadTimeBucket(job.elapsedSeconds())});
        finish(std::move(results));
    } catch (...) {
        auto error = GenerationJob::failure(std::current_exception(), [](std::string content) {
            foundation::EventAnalytics::track(foundation::AvatarFail{std::move(content)});
        });
        // The error is optional, so a failure without one is logged plainly and still delivered.
        if (error) {
            core::Logger::error("avatar job failed: " + std::string(error->description()));
        } else {
            core::Logger::error("avatar job failed");
        }
        finish(core::Unexpected(std::move(error)));
    }
}

// Without a task id, the stored one is the one to revoke, which is how request() uses it.
void AIAvatarServices::revokeTask(std::optional<std::string> taskID, RevokeCompletion complete) {
    GenerationJob::revoke(*this, m_jobs, m_progress.taskID, std::move(taskID), std::move(complete));
}

// This and the getters below return copies read through m_jobs; a running job may already have
// moved on when the caller looks at them.
std::shared_ptr<gfx::Image> AIAvatarServices::image() const {
    return m_jobs.read([this] { return m_progress.image; });
}
std::optional<std::string> AIAvatarServices::prompt() const {
    return m_jobs.read([this] { return m_progress.prompt; });
}
std::optional<std::string> AIAvatarServices::translatedPrompt() const {
    return m_jobs.read([this] { return m_progress.translatedPrompt; });
}
std::optional<std::int64_t> AIAvatarServices::ratioIndex() const {
    return m_jobs.read([this] { return m_progress.ratioIndex; });
}
std::optional<std::string> AIAvatarServices::avatarID() const {
    return m_jobs.read([this] { return m_progress.avatarID; });
}
bool AIAvatarServices::isHairStyle() const {
    return m_jobs.read([this] { return m_progress.isHairStyle; });
}
bool AIAvatarServices::isFirst() const {
    return m_jobs.read([this] { return m_progress.isFirst; });
}
std::int64_t AIAvatarServices::count() const {
    return m_jobs.read([this] { return m_progress.count; });
}
std::optional<std::string> AIAvatarServices::imageName() const {
    return m_jobs.read([this] { return m_progress.imageName; });
}
std::optional<std::vector<std::string>> AIAvatarServices::imagePaths() const {
    return m_jobs.read([this] { return m_progress.imagePaths; });
}
std::optional<std::string> AIAvatarServices::taskID() const {
    return m_jobs.read([this] { return m_progress.taskID; });
}

} // namespace aiservices
