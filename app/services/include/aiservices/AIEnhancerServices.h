#pragma once

#include <aiservices/JobRunner.h>
#include <aiservices/KOServices.h>

namespace aiservices {

// The enhance feature's client: encodes the photo under 1 MiB, uploads it, asks the server to enhance
// it and downloads the result. Each finished step keeps its product in a field, so running the job again
// after a failure resumes at the first missing one. Success empties every field.
class AIEnhancerServices : public KOServices {
public:
    static constexpr const char* kUploadDir = "corvane_enhance/upload/";
    static constexpr const char* kFunctionName = "ko/enhance/predict/";
    static constexpr double kUploadTimeoutInterval = 60;
    // Attempts after the first while the result is not there yet (3 s apart).
    static constexpr int kDownloadTries = 30;

    // Main queue, once per job: the result (never null), or the failure.
    using Completion = std::function<void(KOServicesOutcome<std::shared_ptr<gfx::Image>>)>;

    explicit AIEnhancerServices(Configuration configuration = Configuration::standard());

    // A new job on `image`: stores it, clears the other fields and runs start() in a new task, which
    // supersedes the running job (that one completes with `cancel`). Main thread.
    virtual void enhance(std::shared_ptr<gfx::Image> image, Completion complete);
    // The job on the stored fields, resuming after the last step that succeeded; blocks the calling task
    // (run it with launchJob()). It supersedes the running job.
    void start(Completion complete);

    // The job's progress; any thread.
    std::shared_ptr<gfx::Image> image() const;
    std::optional<std::string> imageData() const;
    std::optional<std::string> imageName() const;
    std::optional<std::string> imagePath() const;

private:
    struct Progress {
        std::shared_ptr<gfx::Image> image;
        std::optional<std::string> imageData;
        std::optional<std::string> imageName;
        std::optional<std::string> imagePath;
    };

    void run(JobRunner::Ticket ticket, Completion complete);

    JobRunner m_jobs;
    Progress m_progress;
};

} // namespace aiservices
