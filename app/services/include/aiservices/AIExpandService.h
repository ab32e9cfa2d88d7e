#pragma once

#include <aiservices/AIExpandResult.h>
#include <aiservices/JobRunner.h>
#include <aiservices/KOServices.h>

namespace aiservices {

// The AI expand feature's client: uploads the source once as WebP, posts its storage path with the
// canvas geometry, downloads the painted result and tells whether it is flagged as not safe for work.
// It keeps the last job's inputs and products, so a try again skips the upload and, with a result path
// stored, the request too. It can revoke its server task.
class AIExpandService : public KOServices {
public:
    static constexpr const char* kUploadDir = "corvane_expand/upload/";
    static constexpr const char* kFunctionName = "ko/expand/predict/";
    static constexpr const char* kRevokePath = "task/revoke/";
    static constexpr double kUploadTimeoutInterval = 60;
    // Attempts after the first while the result is not there yet (3 s apart).
    static constexpr int kDownloadTries = 30;

    // Main queue, once per job: what it painted, or the failure.
    using Completion = std::function<void(KOServicesOutcome<AIExpandResult> result)>;
    // On the revoke request's own thread: whether the server answered.
    using RevokeCompletion = std::function<void(bool revoked)>;

    explicit AIExpandService(Configuration configuration = Configuration::standard());

    // A job: stores the inputs and runs in a new task that supersedes the running job (which completes
    // with `cancel`). With `imageName` the source is not uploaded again; with `isTryAgain` and a stored
    // result path only the download runs. Main thread.
    virtual void expand(std::shared_ptr<gfx::Image> image, std::optional<std::string> imageName,
                        bool isTryAgain, gfx::Size canvasSize, gfx::Point imageOriginalPoint,
                        Completion complete);
    // Stops the running job (it completes with `cancel`) and, with `taskID` or a stored task id, asks the
    // server to drop that task; without either nothing is sent and `complete` never runs. Main thread.
    virtual void revokeTask(std::optional<std::string> taskID, RevokeCompletion complete);

    // The last job's inputs and products; any thread.
    std::shared_ptr<gfx::Image> image() const;
    std::optional<std::string> imageName() const;
    std::optional<gfx::Size> canvasSize() const;
    std::optional<gfx::Point> imageOriginalPoint() const;
    std::optional<std::string> imagePath() const;
    std::optional<std::string> taskID() const;

    // "w,h,x,y", each value truncated toward zero; none when one is not finite or outside the 64-bit range.
    static std::optional<std::string> canvasInfo(gfx::Size canvasSize, gfx::Point imageOriginalPoint);
    // Whether a result is flagged: the EXIF user comment "1" of its mirror file, else "nsfw" in its path.
    static bool isNSFW(const std::string& imagePath);

protected:
    // expand()'s writes: the job's inputs, the revoked state cleared; the job they start supersedes the
    // running one.
    JobRunner::Ticket storeExpand(std::shared_ptr<gfx::Image> image, std::optional<std::string> imageName,
                                  gfx::Size canvasSize, gfx::Point imageOriginalPoint);

private:
    struct Progress {
        std::shared_ptr<gfx::Image> image;
        std::optional<std::string> imageName;
        std::optional<gfx::Size> canvasSize;
        std::optional<gfx::Point> imageOriginalPoint;
        std::optional<std::string> imagePath;
        std::optional<std::string> taskID;
        bool cancelRequest{false};
    };

    void run(JobRunner::Ticket ticket, bool hadImageName, bool isTryAgain, Completion complete);

    JobRunner m_jobs;
    Progress m_progress;
};

} // namespace aiservices
