#pragma once

#include <ai/shared/AIPromptEditView.h>

#include <foundation/KOServicesError.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Image;
}

namespace ai {

// The presenter of a prompt page: runs a generation for the prompt the user wrote and hands a success
// (addresses, a prompt and the source's storage path) to the page; anything else is shown as a failure.
// As on the result screens, the outcome shows only once both the job and the waiting page have reported.
// Every job has a number: generate() and retry() start a new one, cancel() ends it (an override must end
// it too, with endJob()); a subclass hands the number it started with back to handleGenerateResult(),
// which drops the outcome of any other job.
// Create with std::make_shared; main thread only.
class AIPromptEditPresent : public std::enable_shared_from_this<AIPromptEditPresent> {
public:
    using Image = std::shared_ptr<gfx::Image>;
    using Job = std::uint64_t;

    AIPromptEditPresent(Image originalImage, std::optional<std::string> originalImagePath,
                        std::optional<std::string> prompts);
    virtual ~AIPromptEditPresent() = default;

    // Setting the page configures it.
    std::shared_ptr<AIPromptEditView> view() const { return m_view.lock(); }
    void setView(std::weak_ptr<AIPromptEditView> view);

    bool adFinished() const { return m_adFinished; }
    bool generateFinished() const { return m_generateFinished; }
    const std::optional<foundation::KOServicesError>& generateError() const { return m_generateError; }
    const Image& originalImage() const { return m_originalImage; }
    // The prompt of the job.
    const std::optional<std::string>& prompts() const { return m_prompts; }
    const std::optional<std::string>& originalImagePath() const { return m_originalImagePath; }
    const std::vector<std::string>& imageURLs() const { return m_imageURLs; }
    Job currentJob() const { return m_job; }

    // Which chip set the page offers.
    virtual bool isAIBackground() const { return false; }
    // The placeholder of the prompt field.
    virtual std::string defaultPrompt() const { return {}; }
    // Repeats the last request in a new job (the network is needed).
    void retry();
    // Stores the prompt, then needs the network and a prompt to start a new job.
    void generate(std::optional<std::string> prompt);
    // The waiting page's texts: its three default texts.
    virtual std::vector<std::string> loadingMessages() const;
    // Hooks: start the service's request for the current job, or repeat the last one.
    virtual void requestGenerate(const std::string& /*prompt*/, const Image& /*originalImage*/,
                                 const std::optional<std::string>& /*originalImagePath*/) {}
    virtual void tryAgain() {}
    // Ends the current job and takes the waiting page away. Subclasses also stop their request.
    virtual void cancel();
    // The source's ratio and image, and the prompt, into the page.
    virtual void configureView();
    void showProgress();
    // The outcome of job `job` (dropped for another job, and for a cancellation).
    void handleGenerateResult(Job job, std::optional<std::vector<std::string>> imageURLs,
                              std::optional<std::string> originalImagePath,
                              std::optional<foundation::KOServicesError> error);
    // The same for a job's outcome: its addresses, or its failure.
    void handleGenerateOutcome(Job job, foundation::KOServicesOutcome<std::vector<std::string>> imageURLs,
                               std::optional<std::string> originalImagePath);
    void showResultIfReady();

protected:
    // No outcome of the current job is shown any more.
    void endJob() { ++m_job; }

private:
    // Needs the network (else the toast); starts a new job with cleared flags and the waiting page.
    bool startJob();

    bool m_adFinished{false};
    bool m_generateFinished{false};
    std::optional<foundation::KOServicesError> m_generateError;
    Image m_originalImage;
    std::optional<std::string> m_prompts;
    std::optional<std::string> m_originalImagePath;
    std::vector<std::string> m_imageURLs;
    std::weak_ptr<AIPromptEditView> m_view;
    Job m_job{0};
};

} // namespace ai
