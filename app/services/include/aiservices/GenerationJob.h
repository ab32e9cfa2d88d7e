#pragma once

#include <aiservices/JobRunner.h>
#include <aiservices/KOServices.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {
class Image;
}

namespace aiservices {

// One run of an AI feature's job, the steps every feature takes: upload the source, ask the server to
// generate, then download or poll for the result. For a client that keeps its job's progress in a
// JobRunner, each step first checks that the job (its ticket) was neither cancelled nor superseded and
// stores what it got under the runner's lock. Steps fail with KOServicesError as the client's awaiting
// operations do. Runs on the job's task; the client (and its runner) outlive it.
class GenerationJob {
public:
    // A job of a client that keeps no progress: nothing to check, the stores run at once.
    explicit GenerationJob(KOServices& client);
    // `extraCheck`, when given, runs with each check (a client's own cancel flag).
    GenerationJob(KOServices& client, JobRunner& jobs, JobRunner::Ticket ticket,
                  std::function<void()> extraCheck = {});

    // Throws KOServicesError::cancel() when the job was cancelled or superseded.
    void check() const;

    // Uploads `image` as WebP (at libwebp's own default quality: the upload sets none) under a new name
    // and returns its storage path. No image or no encoding: inputEmpty(source), nothing sent.
    std::string uploadWebP(const gfx::Image* image);
    // Sends `form` to the client's service (see requestKOService) for one result and returns the reply's
    // "image_url" (invalidJSON when it has none), handed first to `storePath`; then, when the service
    // starts a server task, its "task_id" (serviceError when there is none) to `storeTaskID`. With a
    // runner the stores run under its lock while the job is current (else cancel, nothing stored).
    using Store = std::function<void(const std::string&)>;
    std::string generateImage(const KOServices::Dictionary& form, const Store& storePath = {},
                              const Store& storeTaskID = {});
    // Likewise for several results: the reply's result paths (see resultPaths; invalidJSON when none)
    // and its "task_id" (serviceError when none).
    std::vector<std::string>
    generateResults(const KOServices::Dictionary& form,
                    const std::function<void(const std::vector<std::string>&)>& storePaths,
                    const Store& storeTaskID);

    // The result at `path`, after a check and with the network reachable (else networkError), checked
    // again once it is in. `source` is the source's storage name for a time-out report.
    std::shared_ptr<gfx::Image> downloadImage(const std::optional<std::string>& source,
                                              const std::string& path, int tries);
    // The first of `paths` that decodes within `maxWait` seconds: none given: outputEmpty; unreachable:
    // networkError; checked before and after.
    KOServices::DownloadedResults downloadResults(const std::optional<std::string>& source,
                                                  const std::vector<std::string>& paths, double maxWait);

    // Marks the start of the wait for the load-time event.
    void startClock();
    // Whole seconds of the main run loop's clock since startClock(), never negative.
    std::int64_t elapsedSeconds() const;

    // What a job that failed with `failure` hands to its completion (JobRunner::completionError); a
    // failure with an analytics content is passed to `trackFailure`.
    static std::optional<KOServicesError>
    failure(std::exception_ptr failure, const std::function<void(std::string content)>& trackFailure);

    // What a job of several results hands over: the results or the failure, and the source's storage path.
    using ResultsCompletion = std::function<void(KOServicesOutcome<KOServices::DownloadedResults> results,
                                                 std::optional<std::string> imageName)>;
    // Hands `results` and the storage path `imageName` reads (when it runs) to `complete` on the main
    // queue; after a success, the task id the job stored in `storedTaskID` is dropped while the job is
    // current. `client` (which owns `jobs` and `storedTaskID`) stays alive until then.
    static void deliver(KOServices& client, JobRunner& jobs, JobRunner::Ticket ticket,
                        std::optional<std::string>& storedTaskID,
                        std::function<std::optional<std::string>()> imageName, ResultsCompletion complete,
                        KOServicesOutcome<KOServices::DownloadedResults> results);

    // Cancels `client`'s job and revokes `taskID`, else the task id the job stored in `storedTaskID`
    // (read and cleared under the runner's lock); nothing to revoke: nothing sent. See startRevokeRequest.
    static void revoke(KOServices& client, JobRunner& jobs, std::optional<std::string>& storedTaskID,
                       std::optional<std::string> taskID, std::function<void(bool revoked)> complete);

private:
    KOServices::Dictionary generate(const KOServices::Dictionary& form);
    void keepTaskID(const KOServices::Dictionary& data, const Store& store);
    // Runs `write` under the runner's lock while the job is current; at once without a runner.
    void writeBack(const std::function<void()>& write);

    KOServices& m_client;
    JobRunner* m_jobs{nullptr};
    JobRunner::Ticket m_ticket{0};
    std::function<void()> m_extraCheck;
    double m_start{0};
};

} // namespace aiservices
