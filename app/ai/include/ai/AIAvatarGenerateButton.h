#pragma once

#include <components/XibView.h>

#include <functional>
#include <memory>

namespace ui {
class Button;
}

namespace ai {

// The generate button of the AI generation pages, from the interface "AIAvatarGenerateButton". A tap
// first asks the page (buttonShouldClick), then needs the network: without it the network toast shows,
// the title becomes "retry" and one attempt fewer is left. With no attempt left, the next tap hands the
// generation to the page unchecked and restores the attempts, so the page's own check can explain the
// failure. The page calls updateTitles() after set-up. Create with ui::make<AIAvatarGenerateButton>();
// main thread only.
class AIAvatarGenerateButton : public XibView {
public:
    using XibView::XibView;

    static constexpr int kAttempts = 3;

    // Outlets.
    std::shared_ptr<ui::Button> generateButton;
    std::shared_ptr<ui::View> buttonMaskView;

    // Attempts left before a tap skips the checks.
    int canTryCount{kAttempts};
    // Asked first on every tap; false ends the tap with nothing changed.
    std::function<bool()> buttonShouldClick;
    // Starts the generation in the page.
    std::function<void()> startGenerate;

    // The button's title in the display language: "text_generate".
    void updateTitles();
    // The action of generateButton.
    void generateButtonClick();
    // Whether the button takes taps; while it does not, its mask greys it.
    void setTakesTaps(bool takes);

    // One tap.
    virtual void generate();
    // After the page started the generation: the button is enabled and reads "text_generate".
    virtual void finishGenerating();
    // After a tap without network: one attempt fewer; enabled, reading "retry".
    virtual void failGenerating();

protected:
    void setupUI() override;
};

} // namespace ai
