#pragma once

#include <ai/shared/AIGenerateResultView.h>

#include <foundation/KOServicesError.h>

#include <photos/PreviewResultViewDataSource.h>
#include <photos/ResultImageStatus.h>

#include <ui/IndexPath.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gfx {
class Image;
}

namespace ai {

// The presenter of a result screen of a server generation: the source image, the prompt and the result
// addresses on show, and the one rule every such screen shares: an outcome is shown only once both the job
// and the waiting page have reported, then the waiting page goes and the results or the error appear.
// Subclasses fill the hooks with their service. Every job has a number: startGenerate() starts a new one
// and cancel() ends it (an override must end it too, with endJob()); a subclass hands the number it
// started with back to handleGenerateResult(), which drops the outcome of any other job. Create with
// std::make_shared; main thread only.
class AIGenerateResultPresent : public photos::PreviewResultViewDataSource,
                                public std::enable_shared_from_this<AIGenerateResultPresent> {
public:
    using Image = std::shared_ptr<gfx::Image>;
    using Job = std::uint64_t;

    AIGenerateResultPresent(Image originalImage, std::optional<std::string> originalImagePath,
                            std::optional<std::string> prompt, std::vector<std::string> imageURLs);
    ~AIGenerateResultPresent() override = default;

    // Setting the screen configures it.
    std::shared_ptr<AIGenerateResultView> view() const { return m_view.lock(); }
    void setView(std::weak_ptr<AIGenerateResultView> view);

    bool adFinished() const { return m_adFinished; }
    bool generateFinished() const { return m_generateFinished; }
    const std::optional<foundation::KOServicesError>& generateError() const { return m_generateError; }
    const Image& originalImage() const { return m_originalImage; }
    const std::optional<std::string>& originalImagePath() const { return m_originalImagePath; }
    const std::optional<std::string>& prompt() const { return m_prompt; }
    const std::vector<std::string>& imageURLs() const { return m_imageURLs; }
    bool canEditPrompt() const { return m_canEditPrompt; }
    void setCanEditPrompt(bool canEditPrompt) { m_canEditPrompt = canEditPrompt; }
    // The number of the job running (or last run).
    Job currentJob() const { return m_job; }

    // The list with the element at `index` and the first exchanged when 0 < index < count.
    static std::optional<std::vector<std::string>>
    moveItemToFront(std::optional<std::vector<std::string>> list, int index);

    // Shown while there is no prompt.
    virtual std::string defaultPrompt() const { return {}; }
    // Prompt, aspect ratio, results and the prompt controls into the screen.
    virtual void configureView();
    // Asked before a tile is selected: a loading tile cannot be, a failed one reloads instead.
    virtual bool shouldSelectResult(int index, std::optional<photos::ResultImageStatus> status);
    // The waiting page's texts.
    virtual std::vector<std::string> loadingMessages() { return {}; }
    // A new job for the prompt on show, for tile `index`.
    void generateAgain(int index);
    // Repeats the last request in a new job.
    void retry();
    // Needs the network (else the toast and false): starts a new job, clears the flags and shows the
    // waiting page. The caller starts its request only after true.
    bool startGenerate();

    // Hooks; the base does nothing.
    virtual void showGuides(const std::string& /*key*/) {}
    virtual std::optional<std::vector<ui::IndexPath>> resumeRequest();
    virtual std::optional<std::vector<ui::IndexPath>> takePendingTask();
    // Starts the service's request for the current job.
    virtual void generate(const std::string& /*prompt*/, int /*index*/) {}
    virtual void tryAgain() {}
    virtual void reloadResult(int /*index*/) {}
    virtual void editPrompt(int /*index*/) {}
    virtual void replacePhoto(int /*index*/) {}

    // The outcome of job `job` (dropped for another job, and for a cancellation): addresses (even none)
    // win over an error; none and no error count as an empty output.
    virtual void handleGenerateResult(Job job, std::optional<std::vector<std::string>> imageURLs,
                                      std::optional<std::string> originalImagePath,
                                      std::optional<std::string> prompt, std::optional<int> selectedIndex,
                                      std::optional<foundation::KOServicesError> error);
    // The same for a job's outcome: its addresses, or its failure.
    void handleGenerateOutcome(Job job, foundation::KOServicesOutcome<std::vector<std::string>> imageURLs,
                               std::optional<std::string> originalImagePath,
                               std::optional<std::string> prompt, std::optional<int> selectedIndex);
    void showResultIfReady(std::optional<int> selectedIndex);
    // Replaces the address of tile `index`; past the end nothing changes.
    void replaceImageURL(std::string url, int index);
    // Ends the current job and takes the waiting page away. Subclasses also stop their request.
    virtual void cancel();
    void updatePrompt(std::optional<std::string> prompt);
    void updateOriginalImage(Image image, std::optional<std::string> path);
    void compareBegan();
    void compareEnded();

    // The preview's data source.
    std::optional<std::string> resultURL(photos::PreviewResultView&, int index) override;
    std::shared_ptr<gfx::Image> originalImage(photos::PreviewResultView&) override { return m_originalImage; }

protected:
    // No outcome of the current job is shown any more.
    void endJob() { ++m_job; }
    // Results that arrived outside a job of this presenter (another page's generation).
    void setImageURLs(std::vector<std::string> imageURLs) { m_imageURLs = std::move(imageURLs); }

private:
    std::weak_ptr<AIGenerateResultView> m_view;
    bool m_adFinished{false};
    bool m_generateFinished{false};
    std::optional<foundation::KOServicesError> m_generateError;
    Image m_originalImage;
    std::optional<std::string> m_originalImagePath;
    std::optional<std::string> m_prompt;
    std::vector<std::string> m_imageURLs;
    bool m_canEditPrompt{true};
    Job m_job{0};
};

} // namespace ai
