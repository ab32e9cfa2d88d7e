#pragma once

#include <cutout/CutoutMenuType.h>

#include <functional>
#include <memory>

namespace core {
class UserDefaults;
}
namespace ui {
class ViewController;
}

namespace cutout {

class CutoutViews;

// The cutout screen's one-time guides (the tips after the first automatic mask, each tool's tips overlay,
// the flips of the help button that draw the eye to it) and its help pages. Main thread only; made with
// std::make_shared (overlays and animations hold it weakly).
class CutoutGuides : public std::enable_shared_from_this<CutoutGuides> {
public:
    // `owner` presents the overlays; it, `views` and `defaults` must outlive the guides.
    // `showPreciseAIMessage` shows the precise tool's hint once the first tips are gone.
    CutoutGuides(ui::ViewController& owner, CutoutViews& views, core::UserDefaults& defaults,
                 std::function<void()> showPreciseAIMessage);

    void showFirstGuide();
    void showToolGuide(CutoutMenuType type);
    // Mirrors the help button four times to draw the eye; a request during a flip is dropped.
    void flipHelpButton();
    bool helpAniIng() const { return m_helpAniIng; }
    // The help page of the chosen tool.
    void helpAction();

private:
    void showPreciseHints();
    // Presents a tool's tips overlay once per installation; false when its key was already set.
    bool showTipsOverlay(const char* onceKey, std::shared_ptr<ui::ViewController> overlay);
    void finishToolGuide(const char* flagKey);
    void runHelpFlip(int remaining);

    ui::ViewController* m_owner;
    CutoutViews* m_views;
    core::UserDefaults* m_defaults;
    std::function<void()> m_showPreciseAIMessage;
    bool m_helpAniIng{false};
};

} // namespace cutout
