/*
 * Runs the steps of one generation on a KOServices client: encode and upload, send the form, pick
 * paths and a task ID from the reply, download. A job built with a JobRunner and a ticket asks the
 * runner around the slow steps whether it still counts, and stores values through it; a job
 * without one writes directly. deliver() hands results to the main queue, while revoke() stops the
 * client's work and starts a revoke request for the task.
 */
#include <aiservices/GenerationJob.h>

#include <aiservices/ResultPaths.h>
#include <aiservices/RevokeRequest.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <core/Clock.h>
#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/RunLoop.h>
#include <core/UUID.h>

#include <algorithm>

namespace aiservices {

namespace {

// libwebp's own default quality: the uploads set none.
constexpr double kWebPQuality = 0.75;

double clockNow() {
    return core::RunLoop::main().clock()->now();
}

// A missing key and a value that is not a string count alike, and the caller picks the error
// thrown for both. An empty string passes.
std::string stringField(const KOServices::Dictionary& data, const char* key, const KOServicesError& missing) {
    auto field = data.find(key);
    if (field == data.end() || !field->is_string())
        throw missing;
    return field->get<std::string>();
}

} // namespace

GenerationJob::GenerationJob(KOServices& client) : m_client(client) {}

GenerationJob::GenerationJob(KOServices& client, JobRunner& jobs, JobRunner::Ticket ticket,
                             std::function<void()> extraCheck)
    : m_client(client), m_jobs(&jobs), m_ticket(ticket), m_extraCheck(std::move(extraCheck)) {}

void GenerationJob::check() const {
    // The extra check goes first, so its exception wins over the runner's.
    if (m_extraCheck)
        m_extraCheck();
    if (m_jobs)
        m_jobs->check(m_ticket);
}

void GenerationJob::writeBack(const std::function<void()>& write) {
    if (m_jobs)
        m_jobs->writeBack(m_ticket, write);
    else
        write();
}

std::string GenerationJob::uploadWebP(const gfx::Image* image) {
    auto webp = image ? gfx::ImageEncoder::webp(*image, kWebPQuality) : std::nullopt;
    // A null image, a failed encoding and an empty one end here, before anything is sent.
    if (!webp || webp->empty())
        throw KOServicesError::inputEmpty(KOServicesError::InputEmpty::source);
    // Encoding takes time, so the job is checked after it, right before the upload.
    check();
    return m_client.upload(std::string(webp->begin(), webp->end()), "image/webp",
                           core::UUID().uuidString() + ".webp");
}

KOServices::Dictionary GenerationJob::generate(const KOServices::Dictionary& form) {
    check();
    // The two strings are joined as they are, so a separator must be part of one of them. The last
    // argument asks for a failure report on transport errors.
    return m_client.requestKOService(m_client.host() + m_client.functionName(), form, true);
}

void GenerationJob::keepTaskID(const KOServices::Dictionary& data, const Store& store) {
    auto taskID = stringField(data, "task_id", KOServicesError::serviceError());
    writeBack([&] { store(taskID); });
}

std::string GenerationJob::generateImage(const KOServices::Dictionary& form, const Store& storePath,
                                         const Store& storeTaskID) {
    auto data = generate(form);
    // Read before the stores run, so a reply without a usable image_url stores nothing.
    auto path = stringField(data, "image_url", KOServicesError::invalidJSON());
    if (storePath)
        writeBack([&] { storePath(path); });
    if (storeTaskID)
        keepTaskID(data, storeTaskID);
    return path;
}

std::vector<std::string>
GenerationJob::generateResults(const KOServices::Dictionary& form,
                               const std::function<void(const std::vector<std::string>&)>& storePaths,
                               const Store& storeTaskID) {
    // Unlike in generateImage(), both stores are called without a test, so they must be set.
    auto data = generate(form);
    auto paths = resultPaths(data);
    if (!paths) {
        core::Logger::error(paths.error().message);
        throw KOServicesError::invalidJSON();
    }
    writeBack([&] { storePaths(*paths); });
    keepTaskID(data, storeTaskID);
    return *paths;
}

std::shared_ptr<gfx::Image> GenerationJob::downloadImage(const std::optional<std::string>& source,
                                                         const std::string& path, int tries) {
    check();
    if (!m_client.isReachable())
        throw KOServicesError::networkError();
    auto image = m_client.download(source, path, tries);
    // The job may have been superseded during the download; its image is then dropped.
    check();
    return image;
}

KOServices::DownloadedResults GenerationJob::downloadResults(const std::optional<std::string>& source,
                                                             const std::vector<std::string>& paths,
                                                             double maxWait) {
    if (paths.empty())
        throw KOServicesError::outputEmpty();
    if (!m_client.isReachable())
        throw KOServicesError::networkError();
    check();
    auto results = m_client.download(source, paths, maxWait, std::nullopt);
    check();
    return results;
}

void GenerationJob::startClock() {
    m_start = clockNow();
}

std::int64_t GenerationJob::elapsedSeconds() const {
    // Cut to whole seconds, 2.9 giving 2, and held at 0 when the clock reads earlier than m_start.
    return static_cast<std::int64_t>(std::max(0.0, clockNow() - m_start));
}

std::optional<KOServicesError>
GenerationJob::failure(std::exception_ptr failure,
                       const std::function<void(std::string content)>& trackFailure) {
    auto error = JobRunner::completionError(std::move(failure));
    if (error) {
        // An error without event content is not tracked, nor is an exception completionError()
        // does not know.
        if (auto content = error->failureEventContent())
            trackFailure(std::string(*content));
    }
    return error;
}

void GenerationJob::deliver(KOServices& client, JobRunner& jobs, JobRunner::Ticket ticket,
                            std::optional<std::string>& storedTaskID,
                            std::function<std::optional<std::string>()> imageName, ResultsCompletion complete,
                            KOServicesOutcome<KOServices::DownloadedResults> results) {
    // jobs and storedTaskID go in by reference and must outlive the queued block. Holding the
    // client covers this when they belong to it.
    core::DispatchQueue::main().async([self = client.shared_from_this(), &jobs, ticket, &storedTaskID,
                                       imageName = std::move(imageName), complete = std::move(complete),
                                       results = std::move(results)] {
        const bool succeeded = results && results->image;
        if (complete)
            complete(results, imageName());
        // After a failure the ID stays, so revoke() can still find it.
        if (succeeded)
            jobs.writeIfCurrent(ticket, [&storedTaskID] { storedTaskID.reset(); });
    });
}

void GenerationJob::revoke(KOServices& client, JobRunner& jobs, std::optional<std::string>& storedTaskID,
                           std::optional<std::string> taskID, std::function<void(bool revoked)> complete) {
    core::Logger::debug("cancel " + taskID.value_or(""));
    client.cancel();
    std::optional<std::string> revoked;
    // A given taskID wins over the stored one, and the stored one is cleared in both cases. With
    // neither, no request starts and complete is not called.
    jobs.modify([&] {
        revoked = taskID ? taskID : storedTaskID;
        if (revoked)
            storedTaskID.reset();
    });
    if (revoked)
        startRevokeRequest(client.shared_from_this(), *revoked, std::move(complete));
}

} // namespace aiservices
