#pragma once

#include <foundation/KOServicesError.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Image;
}

namespace ai {

// What a prompt page does for its presenter (AIPromptEditPresent). Held weakly; main thread.
class AIPromptEditView {
public:
    using Image = std::shared_ptr<gfx::Image>;
    using Action = std::function<void()>;

    virtual ~AIPromptEditView() = default;

    // Width / height of the source (pages that show it).
    virtual void setAspectRatio(double /*ratio*/) {}
    virtual void setOriginalImage(Image /*image*/) {}
    virtual void setPrompt(std::optional<std::string> text) = 0;
    virtual void setGenerateEnabled(bool enabled) = 0;
    // The waiting page, unless one is up.
    virtual void showProgress(Image image, std::vector<std::string> messages, Action adFinished,
                              Action cancel) = 0;
    virtual void hideProgress() = 0;
    virtual void showError(const foundation::KOServicesError& error) = 0;
    // A generation succeeded: hand it over.
    virtual void showResult(std::vector<std::string> imageURLs, std::string prompt,
                            std::string originalImagePath) = 0;
};

} // namespace ai
