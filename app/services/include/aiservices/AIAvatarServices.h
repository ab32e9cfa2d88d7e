#pragma once

#include <aiservices/JobRunner.h>
#include <aiservices/KOServices.h>

#include <cstdint>
#include <map>

namespace aiservices {

// The AI avatar and hairstyle features' client: uploads the photo once as WebP, translates the prompt
// once, asks the server for portraits in a style and collects them within a 60 s budget. Every product
// stays in the service, so a regenerate repeats only the steps that have not succeeded (after a success
// it downloads the same results again). It can revoke its server task.
class AIAvatarServices : public KOServices {
public:
    static constexpr const char* kUploadDir = "corvane_control/upload/";
    static constexpr const char* kFunctionName = "ko/ai/avatar/";
    static constexpr const char* kRevokePath = "task/revoke/";
    static constexpr double kUploadTimeoutInterval = 60;
    static constexpr double kMaxWaitTimeInterval = 60;

    // The photo, and the storage path it was uploaded under when the caller knows one.
    struct Photo {
        std::shared_ptr<gfx::Image> image;
        std::optional<std::string> imageName;
    };
    // Main queue (a regenerate without inputs: at once, on the caller's thread), once per job: the results
    // (the addresses, the image's first, and that image) or the failure; and the source's storage path,
    // known after a failure too (a try again reuses the upload).
    using Completion = std::function<void(KOServicesOutcome<DownloadedResults> results,
                                          std::optional<std::string> imageName)>;
    using RevokeCompletion = std::function<void(bool revoked)>;

    explicit AIAvatarServices(Configuration configuration = Configuration::standard());

    // The ratio codes the request sends, with the text that analytics shows.
    static const std::map<std::int64_t, std::string>& ratioMap();

    // A new request: reuses the stored upload only for the same photo object (or the given storage path),
    // drops the earlier results and translation, revokes the stored server task and runs the job in a new
    // task that supersedes the running one. Main thread.
    virtual void request(Photo withImage, std::string prompt, std::int64_t ratioIndex, std::string avatarID,
                         bool isHairStyle, bool isFirst, std::int64_t count, Completion complete);
    // Stops the running job (it completes with `cancel`) and, with `taskID` or a stored task id, asks the
    // server to drop that task; without either nothing is sent and `complete` never runs. `complete` runs
    // on the revoke request's own thread. Main thread.
    virtual void revokeTask(std::optional<std::string> taskID, RevokeCompletion complete);
    // Try again for the result presenter, the prompt editor and the progress screen: the job again on the
    // stored inputs with `count` or the stored count, superseding the running one. Without a stored photo,
    // prompt, ratio or style: `complete` at once with inputEmpty(source) and nothing starts. Main thread.
    virtual void regenerateForResult(std::optional<std::int64_t> count, Completion complete);
    virtual void regenerateForPromptEdit(std::optional<std::int64_t> count, Completion complete);
    virtual void regenerateForProgress(std::optional<std::int64_t> count, Completion complete);

    // The stored inputs and products; any thread.
    std::shared_ptr<gfx::Image> image() const;
    std::optional<std::string> prompt() const;
    std::optional<std::string> translatedPrompt() const;
    std::optional<std::int64_t> ratioIndex() const;
    std::optional<std::string> avatarID() const;
    bool isHairStyle() const;
    bool isFirst() const;
    std::int64_t count() const;
    std::optional<std::string> imageName() const;
    std::optional<std::vector<std::string>> imagePaths() const;
    std::optional<std::string> taskID() const;

protected:
    // request()'s writes: the new inputs, the upload kept only for the same photo object or a given
    // storage path, the earlier translation and results dropped; the job they start supersedes the
    // running one.
    JobRunner::Ticket storeRequest(const Photo& withImage, std::string prompt, std::int64_t ratioIndex,
                                   std::string avatarID, bool isHairStyle, bool isFirst, std::int64_t count);

private:
    struct Progress {
        std::shared_ptr<gfx::Image> image;
        std::optional<std::string> prompt;
        std::optional<std::string> translatedPrompt;
        std::optional<std::int64_t> ratioIndex;
        std::optional<std::string> avatarID;
        bool isHairStyle{false};
        bool isFirst{false};
        std::int64_t count{4};
        std::optional<std::string> imageName;
        std::optional<std::vector<std::string>> imagePaths;
        std::optional<std::string> taskID;
    };
    // What a job runs with, captured when its task is made.
    struct Arguments {
        std::shared_ptr<gfx::Image> image;
        std::string prompt;
        std::string avatarID;
        std::int64_t ratioIndex{0};
        std::int64_t count{4};
        bool isHairStyle{false};
    };

    void regenerate(std::optional<std::int64_t> count, Completion complete);
    void launch(JobRunner::Ticket ticket, Arguments arguments, Completion complete);
    void run(JobRunner::Ticket ticket, const Arguments& arguments, Completion complete);

    JobRunner m_jobs;
    Progress m_progress;
};

} // namespace aiservices
