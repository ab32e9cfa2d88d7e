#pragma once

#include <aiservices/JobRunner.h>
#include <aiservices/KOServices.h>

#include <cstdint>

namespace aiservices {

// The AI background feature's client: uploads the composed image once as WebP, translates the prompt once,
// asks the server for new backgrounds and collects them within a 120 s budget. Every product stays in the
// service, so a try again repeats only the steps that have not succeeded. It can revoke its server task.
class AIBackgroundServices : public KOServices {
public:
    static constexpr const char* kUploadDir = "corvane_aibg/upload/";
    static constexpr const char* kFunctionName = "ko/ai_bg/predict/";
    static constexpr const char* kRevokePath = "task/revoke/";
    static constexpr double kUploadTimeoutInterval = 60;
    static constexpr double kMaxWaitTimeInterval = 120;

    // Main queue, once per job: the results (the addresses, the image's first, and that image) or the
    // failure; and the source's storage path, known after a failure too (a try again reuses the upload).
    using Completion = std::function<void(KOServicesOutcome<DownloadedResults> results,
                                          std::optional<std::string> imageName)>;
    using RevokeCompletion = std::function<void(bool revoked)>;

    explicit AIBackgroundServices(Configuration configuration = Configuration::standard());

    // A new generation: revokes the stored server task, keeps `imageName` (no upload when given), drops the
    // earlier translation and results, and runs the job in a new task that supersedes the running one.
    // Main thread.
    virtual void generate(std::string prompt, std::shared_ptr<gfx::Image> image,
                          std::optional<std::string> ratio, std::optional<std::string> imageName,
                          std::int64_t count, Completion complete);
    // The job on the stored fields; blocks the calling task (run it with launchJob() for a try again).
    // It supersedes the running job.
    virtual void start(bool isTryAgain, Completion complete);
    // Stops the running job (it completes with `cancel`) and, with `taskID` or a stored task id, asks the
    // server to drop that task; without either nothing is sent and `complete` never runs. `complete` runs
    // on the revoke request's own thread. Main thread.
    virtual void revokeTask(std::optional<std::string> taskID, RevokeCompletion complete);

    // The stored inputs and products; any thread.
    std::shared_ptr<gfx::Image> image() const;
    std::optional<std::string> imageName() const;
    std::optional<std::vector<std::string>> imagePaths() const;
    std::optional<std::string> taskID() const;
    std::optional<std::string> ratio() const;
    std::optional<std::string> prompt() const;
    std::optional<std::string> translatedPrompt() const;
    std::int64_t count() const;

protected:
    // generate()'s writes: the new inputs, the earlier translation and results dropped; the job they
    // start supersedes the running one.
    JobRunner::Ticket storeGeneration(std::string prompt, std::shared_ptr<gfx::Image> image,
                                      std::optional<std::string> ratio, std::optional<std::string> imageName,
                                      std::int64_t count);

private:
    struct Progress {
        std::shared_ptr<gfx::Image> image;
        std::optional<std::string> imageName;
        std::optional<std::vector<std::string>> imagePaths;
        std::optional<std::string> taskID;
        std::optional<std::string> ratio;
        std::optional<std::string> prompt;
        std::optional<std::string> translatedPrompt;
        std::int64_t count{4};
    };

    void run(JobRunner::Ticket ticket, bool isTryAgain, Completion complete);

    JobRunner m_jobs;
    Progress m_progress;
};

} // namespace aiservices
