#pragma once

#include <ai/expand/AIExpandStep.h>

#include <foundation/KOServicesError.h>

#include <core/DispatchQueue.h>

#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {
class Image;
}

namespace aiservices {
class AIExpandService;
struct AIExpandResult;
} // namespace aiservices

namespace ai {

class AIExpandView;

// The logic of the AI expand screen: turns the frame the user chose into a request, keeps each result as
// a step whose images live in a workspace folder of its own, moves through the steps for undo and redo and
// hands the chosen one to the save page. The workspace goes with the presenter (once the writes into it
// have ended). Held by std::shared_ptr (the service's completions hold it weakly). Main thread only; the
// original's file is written on a queue of the presenter's own, which reports back to the main queue.
class AIExpandPresent : public std::enable_shared_from_this<AIExpandPresent> {
public:
    // The long side, in pixels, of every canvas sent.
    static constexpr double kMaxCanvasSize = 1080;

    // `service`: none makes the presenter's own client with the app's configuration.
    explicit AIExpandPresent(std::shared_ptr<aiservices::AIExpandService> service = nullptr);
    ~AIExpandPresent();
    AIExpandPresent(const AIExpandPresent&) = delete;
    AIExpandPresent& operator=(const AIExpandPresent&) = delete;

    // The screen; set when its view has loaded.
    std::weak_ptr<AIExpandView> view;

    // The image the screen opened with, as the first step. Its file is written on the presenter's queue,
    // so that the screen shows without waiting for a large picture's PNG; meanwhile and after, the step
    // shows the image itself.
    void addOriginalStep(const std::shared_ptr<gfx::Image>& image);
    // Starts a job on `image` placed at `frame` in a canvas of `canvasSize` (screen points, integral).
    void expand(const std::shared_ptr<gfx::Image>& image, gfx::Rect frame, gfx::Size canvasSize);
    // Sends the last request again (the processing page's try again).
    void retry();
    void showCurrentStep(bool animated);
    void undo();
    void redo();
    // Hands the current step's result to the save page; false when there was nothing to save.
    bool save();
    // Stores `image` as PNG at `name` inside the workspace; false when the name leaves the workspace or
    // the file cannot be written.
    bool writeImage(const gfx::Image& image, std::string_view name);

    const std::vector<AIExpandStep>& history() const { return m_history; }
    int stepIndex() const { return m_stepIndex; }
    const std::shared_ptr<aiservices::AIExpandService>& service() const { return m_service; }
    // The presenter's folder (created by the first write).
    const std::filesystem::path& workspace();
    // Writes queued whose outcome has not come back to the main queue yet.
    std::size_t pendingWrites() const { return *m_pendingWrites; }

private:
    void handleExpandResult(const foundation::KOServicesOutcome<aiservices::AIExpandResult>& outcome);
    std::shared_ptr<gfx::Image> loadImage(const std::string& name);
    std::optional<std::filesystem::path> workspaceFile(std::string_view name);
    // The service's completion: holds the presenter weakly.
    std::function<void(foundation::KOServicesOutcome<aiservices::AIExpandResult>)> completion();

    class Workspace;

    std::shared_ptr<aiservices::AIExpandService> m_service;
    // Shared with the writes on m_files: the folder goes when the last of them is done.
    std::shared_ptr<const Workspace> m_workspace;
    core::DispatchQueue m_files{"ai.expand.workspace"};
    // Counted on the main queue; the writes hold it weakly.
    std::shared_ptr<std::size_t> m_pendingWrites{std::make_shared<std::size_t>(0)};
    // Work files whose image is kept in memory: the original, shown without reading its file back.
    std::map<std::string, std::shared_ptr<gfx::Image>, std::less<>> m_kept;
    std::vector<AIExpandStep> m_history;
    int m_stepIndex{0};
};

} // namespace ai
