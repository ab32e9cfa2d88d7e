#pragma once

#include <aiservices/JobRunner.h>
#include <aiservices/KOServices.h>

namespace aiservices {

// The remove-objects feature's client: the server fills in what the mask covers. A first request uploads
// the photo and the mask; a follow-up on an earlier result names that result by its storage path and
// uploads only the new mask. The stage outcomes (storage paths, result path) stay after a run, so running
// the job again resumes after the last stage that succeeded.
class RemoveServices : public KOServices {
public:
    static constexpr const char* kUploadDir = "corvane_inpaint/upload/";
    static constexpr const char* kFunctionName = "ko/inpaint/predict/";
    static constexpr double kUploadTimeoutInterval = 60;
    // Attempts after the first while the result is not there yet (3 s apart).
    static constexpr int kDownloadTries = 15;

    struct Result {
        std::shared_ptr<gfx::Image> image;
        // The result's storage path.
        std::string imagePath;
        // The source's storage path (empty when none).
        std::string imageName;
    };
    // Main queue, once per job: the result (its image never null), or the failure.
    using Completion = std::function<void(KOServicesOutcome<Result>)>;

    explicit RemoveServices(Configuration configuration = Configuration::standard());

    // A job on a photo not in storage yet: uploads it and the mask. Supersedes the running job (which
    // completes with `cancel`). Main thread.
    void removeObjects(std::shared_ptr<gfx::Image> image, std::shared_ptr<gfx::Image> maskImage,
                       Completion complete);
    // A job on an image already in storage at `imageName`: uploads only the mask. As removeObjects.
    void removeObjectsInUploadedImage(std::string imageName, std::shared_ptr<gfx::Image> maskImage,
                                      Completion complete);
    // The job on the stored fields, skipping every stage whose outcome is known; blocks the calling task
    // (run it with launchJob()). It supersedes the running job.
    void start(Completion complete);

    // The job's inputs and stage outcomes; any thread.
    std::shared_ptr<gfx::Image> image() const;
    std::shared_ptr<gfx::Image> maskImage() const;
    std::optional<std::string> imageName() const;
    std::optional<std::string> maskName() const;
    std::optional<std::string> imagePath() const;

private:
    struct Progress {
        std::shared_ptr<gfx::Image> image;
        std::shared_ptr<gfx::Image> maskImage;
        std::optional<std::string> imageName;
        std::optional<std::string> maskName;
        std::optional<std::string> imagePath;
    };

    void launch(JobRunner::Ticket ticket, Completion complete);
    void run(JobRunner::Ticket ticket, Completion complete);

    JobRunner m_jobs;
    Progress m_progress;
};

} // namespace aiservices
