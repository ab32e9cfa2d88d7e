#pragma once

#include <foundation/KOServicesError.h>

#include <photos/ResultImageStatus.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Image;
}

namespace ai {

// What a result screen of a server generation does for its presenter (AIGenerateResultPresent). The
// requirements with a body do nothing unless the screen needs them; the avatar screen's own ones live in
// a derived interface. Held weakly; main thread.
class AIGenerateResultView {
public:
    using Image = std::shared_ptr<gfx::Image>;
    using Action = std::function<void()>;
    // After each edit on the prompt page: the current text.
    using PromptChanged = std::function<void(std::optional<std::string> prompt)>;
    // A generation of the prompt page succeeded: its results, prompt and source path.
    using PromptComplete = std::function<void(std::vector<std::string> imageURLs, std::string prompt,
                                              std::string originalImagePath)>;

    virtual ~AIGenerateResultView() = default;

    // Width / height of the source; the preview takes it.
    virtual void setAspectRatio(double ratio) = 0;
    // Every tile reloads from the data source; `selectedIndex` is selected.
    virtual void reloadResults(const std::vector<std::string>& urls, std::optional<int> selectedIndex) = 0;
    virtual void setPromptText(const std::string& /*text*/) {}
    virtual void setPromptVisible(bool /*visible*/) {}
    virtual void setResultStatus(photos::ResultImageStatus status, int index) = 0;
    // The tile reloads from `url` (none: from its own).
    virtual void setResultURL(std::optional<std::string> url, int index) = 0;
    // The waiting page, unless one is up; the screen holds it weakly.
    virtual void showProgress(Image image, std::vector<std::string> messages, Action adFinished,
                              Action cancel) = 0;
    virtual void hideProgress() = 0;
    virtual void showError(const foundation::KOServicesError& error) = 0;
    virtual void showResults(const std::vector<std::string>& urls, std::optional<int> selectedIndex) = 0;
    // Opens the prompt page on the source.
    virtual void showPromptEditor(Image /*image*/, std::optional<std::string> /*ratio*/,
                                  std::optional<std::string> /*originalImagePath*/,
                                  std::optional<std::string> /*prompt*/, PromptChanged /*promptChanged*/,
                                  PromptComplete /*complete*/) {}
    // By default the screen's root view, when the screen is a view controller.
    virtual void setUserInteractionEnabled(bool enabled);
    // The preview shows the source instead of the selected result.
    virtual void showOriginal(bool shown) = 0;
    virtual void setOriginalImage(Image /*image*/) {}
    // Hides the prompt and change-photo controls in favour of one full-width change-photo control.
    virtual void setPromptEditingHidden(bool /*hidden*/) {}
};

} // namespace ai
