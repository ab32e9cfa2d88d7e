/*
 * Expands an image onto a larger canvas: the source is uploaded, its geometry is sent as text with
 * the generation request, and the result is downloaded and checked for an NSFW mark. expand()
 * stores the inputs under a new ticket and launches run(), which works on a snapshot of m_progress
 * and writes results back under that ticket. revokeTask() raises a cancel flag that the job's
 * check reads, then revokes the task. The outcome is completed and delivered on the main queue.
 */
#include <aiservices/AIExpandService.h>
#include <aiservices/GenerationJob.h>

#include <aiservices/RevokeRequest.h>

#include <materials/Managers/MaterialDownloader.h>

#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <core/Clock.h>
#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/RunLoop.h>
#include <core/UUID.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <utility>

namespace aiservices {

namespace {

// Drops the fraction toward zero: 12.9 gives 12 and -0.5 gives 0. NaN, infinities and values
// outside the 64-bit range give nullopt, since casting them would be undefined behaviour.
std::optional<std::int64_t> truncated(double value) {
    // 2^63: the first value past the signed 64-bit range.
    constexpr double kLimit = 9223372036854775808.0;
    // The bounds differ on purpose: -2^63 itself fits into the signed type, while +2^63 does not.
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

} // namespace

AIExpandService::AIExpandService(Configuration configuration)
    : KOServices(kUploadDir, kFunctionName, kUploadTimeoutInterval, std::move(configuration)) {}

// Writes width, height, x and y as whole numbers with commas between. A canvas of 1080.7 by 1920
// with the image at (-12.5, 0) becomes "1080,1920,-12,0". One value that cannot be converted voids
// the whole text.
std::optional<std::string> AIExpandService::canvasInfo(gfx::Size canvasSize, gfx::Point imageOriginalPoint) {
    std::string text;
    for (double value : {canvasSize.width, canvasSize.height, imageOriginalPoint.x, imageOriginalPoint.y}) {
        auto whole = truncated(value);
        if (!whole)
            return std::nullopt;
        text += (text.empty() ? "" : ",") + std::to_string(*whole);
    }
    return text;
}

// Looks first for a user comment of exactly "1" in the metadata of the local copy, then for "nsfw"
// in the path, in lower case. A file that is absent, unreadable or without the mark falls through
// to the path test.
bool AIExpandService::isNSFW(const std::string& imagePath) {
    if (auto file = materials::MaterialDownloader::localFileURL(imagePath)) {
        std::ifstream stream(*file, std::ios::binary);
        if (stream) {
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                            std::istreambuf_iterator<char>());
            auto metadata = gfx::ImageDecoder::readMetadata(bytes);
            if (metadata && metadata.value().userComment == "1")
                return true;
        }
    }
    return imagePath.find("nsfw") != std::string::npos;
}

void AIExpandService::expand(std::shared_ptr<gfx::Image> image, std::optional<std::string> imageName,
                             bool isTryAgain, gfx::Size canvasSize, gfx::Point imageOriginalPoint,
                             Completion complete) {
    // Read before the name is moved away below. run() needs to know whether the caller supplied
    // it, as that decides about the upload and its events.
    bool hadImageName = imageName.has_value();
    auto ticket = storeExpand(std::move(image), std::move(imageName), canvasSize, imageOriginalPoint);
    auto self = std::static_pointer_cast<AIExpandService>(shared_from_this());
    launchJob([self, ticket, hadImageName, isTryAgain, complete = std::move(complete)] {
        self->run(ticket, hadImageName, isTryAgain, complete);
    });
}

// Clears the cancel flag together with storing the inputs, so an earlier revoke does not stop the
// new job. imagePath is left in place, because run() may reuse it on a retry.
JobRunner::Ticket AIExpandService::storeExpand(std::shared_ptr<gfx::Image> image,
                                               std::optional<std::string> imageName, gfx::Size canvasSize,
                                               gfx::Point imageOriginalPoint) {
    return m_jobs.begin([&] {
        m_progress.cancelRequest = false;
        m_progress.image = std::move(image);
        m_progress.imageName = std::move(imageName);
        m_progress.canvasSize = canvasSize;
        m_progress.imageOriginalPoint = imageOriginalPoint;
    });
}

void AIExpandService::run(JobRunner::Ticket ticket, bool hadImageName, bool isTryAgain, Completion complete) {
    auto finish = [&](KOServicesOutcome<AIExpandResult> outcome) {
        // The block holds self, so the service outlives the wait for the main queue.
        core::DispatchQueue::main().async(
            [this, self = shared_from_this(), ticket, complete, outcome = std::move(outcome)]() mutable {
                // Read here rather than in run(), so the outcome carries the name stored at the
                // moment of delivery.
                if (outcome)
                    outcome->imageName = imageName();
                const bool succeeded = outcome && outcome->resultImage;
                if (complete)
                    complete(std::move(outcome));
                // Comes after the completion, which can therefore still read taskID(). If the
                // completion starts another job, this ticket is no longer current and the new
                // job's id is left alone.
                if (succeeded)
                    m_jobs.writeIfCurrent(ticket, [this] { m_progress.taskID.reset(); });
            });
    };
    // An extra check handed to the job: the flag set by revokeTask() becomes a cancel error, which
    // ends in the catch block below like other failures.
    GenerationJob job(*this, m_jobs, ticket, [this] {
        if (m_jobs.read([this] { return m_progress.cancelRequest; }))
            throw KOServicesError::cancel();
    });
    try {
        auto progress = m_jobs.read(ticket, [this] { return m_progress; });
        AIExpandResult outcome;
        outcome.image = progress.image;
        outcome.canvasSize = progress.canvasSize.value_or(gfx::Size{});
        outcome.imageOriginalPoint = progress.imageOriginalPoint.value_or(gfx::Point{});
        // A geometry that cannot be written ends the job before anything is sent.
        auto canvas = canvasInfo(outcome.canvasSize, outcome.imageOriginalPoint);
        if (!canvas)
            throw KOServicesError::inputEmpty(KOServicesError::InputEmpty::params);

        if (!hadImageName) {
            foundation::EventAnalytics::track(foundation::AIExpandProcess{"Start"});
            progress.imageName = job.uploadWebP(progress.image.get());
            m_jobs.writeBack(ticket, [&] { m_progress.imageName = progress.imageName; });
            foundation::EventAnalytics::track(foundation::AIExpandProcess{"Upload"});
        }

        // The load time starts after the upload, so a run with a ready name and one without are
        // measured alike.
        job.startClock();
        // A retry reuses the path already generated and only downloads again. Without isTryAgain,
        // a stored path is ignored and a new image is requested.
        if (!(isTryAgain && progress.imagePath)) {
            Dictionary form = Dictionary::object();
            form["image_name"] = progress.imageName.value_or("");
            form["canvas_info"] = *canvas;
            progress.imagePath = job.generateImage(
                form, [this](const std::string& path) { m_progress.imagePath = path; },
                [this](const std::string& taskID) { m_progress.taskID = taskID; });
        }

        auto result = job.downloadImage(progress.imageName, *progress.imagePath, kDownloadTries);
        // Asked after the download, when a local copy can be there to read the mark from.
        outcome.nsfw = isNSFW(*progress.imagePath);
        if (!hadImageName)
            foundation::EventAnalytics::track(foundation::AIExpandProcess{"Download"});
        foundation::EventAnalytics::track(
            foundation::AIExpandLoadTime{foundation::EventAnalytics::loadTimeBucket(job.elapsedSeconds())});
        outcome.imagePath = *progress.imagePath;
        outcome.resultImage = std::move(result);
        finish(std::move(outcome));
    } catch (...) {
        finish(core::Unexpected(GenerationJob::failure(std::current_exception(), [](std::string content) {
            foundation::EventAnalytics::track(foundation::AIExpandFail{std::move(content)});
        })));
    }
}

// The flag goes up before the revoke, so a job that has no task id yet is stopped by its own
// check. It stays up until the next expand().
void AIExpandService::revokeTask(std::optional<std::string> taskID, RevokeCompletion complete) {
    m_jobs.modify([this] { m_progress.cancelRequest = true; });
    GenerationJob::revoke(*this, m_jobs, m_progress.taskID, std::move(taskID), std::move(complete));
}

// The getters read without a ticket and so show the newest state, whichever job wrote it.
std::shared_ptr<gfx::Image> AIExpandService::image() const {
    return m_jobs.read([this] { return m_progress.image; });
}
std::optional<std::string> AIExpandService::imageName() const {
    return m_jobs.read([this] { return m_progress.imageName; });
}
std::optional<gfx::Size> AIExpandService::canvasSize() const {
    return m_jobs.read([this] { return m_progress.canvasSize; });
}
std::optional<gfx::Point> AIExpandService::imageOriginalPoint() const {
    return m_jobs.read([this] { return m_progress.imageOriginalPoint; });
}
std::optional<std::string> AIExpandService::imagePath() const {
    return m_jobs.read([this] { return m_progress.imagePath; });
}
std::optional<std::string> AIExpandService::taskID() const {
    return m_jobs.read([this] { return m_progress.taskID; });
}

} // namespace aiservices
