#pragma once

#include <cutout/CutoutMenuType.h>

#include <foundation/KOServicesError.h>

#include <functional>
#include <memory>
#include <optional>

namespace core {
class UserDefaults;
}
namespace gfx {
class Image;
}
namespace ui {
class ViewController;
}
namespace foundation {
class BubbleMessageView;
}
namespace help {
class AiLoadingAnimationView;
}

namespace cutout {

class CoreMLManager;
class CutoutViews;
class MaskCanvas;
class ServerCutout;

// The cutout screen's automatic masks: the person mask from the device's segmentation ("quick") and the
// precise mask from the AI server. Each result is drawn into the mask, cached for the screen's life and
// saved as a step; the last kind used is remembered for the next photo. A veil covers the canvas while a
// request runs. Main thread only; made with std::make_shared (completions hold it weakly, and do nothing
// once the screen is gone).
class AICutout : public std::enable_shared_from_this<AICutout> {
public:
    // What the screen does for the automatic cutout.
    struct Screen {
        // Shows the buttons, menu and cursors of a tool.
        std::function<void(CutoutMenuType)> showTool;
        // The tips of the first automatic mask.
        std::function<void()> showFirstGuide;
    };

    // The segmentation holder of every screen made from now on (none: a CoreMLManager over the app's
    // segmentation). Tests install fakes. Main thread.
    using CoreMLManagerFactory = std::function<std::shared_ptr<CoreMLManager>()>;
    static void setCoreMLManagerFactory(CoreMLManagerFactory factory);

    // `owner` shows the veil, the hint and the failure page; it and everything else given must outlive
    // this. `photo` is the screen's photo field.
    AICutout(ui::ViewController& owner, MaskCanvas& canvas, CutoutViews& views, core::UserDefaults& defaults,
             const std::shared_ptr<gfx::Image>& photo, Screen screen);
    // A server request still running has no screen left to report to: it is cancelled.
    ~AICutout();

    // The server cutout when it was used last and the network is reachable, else the device's.
    void startAICutout();
    void quickAICutout();
    void preciseAICutout();
    // Draws the device's mask, runs the first guide, saves a step. None (also what a mask that keeps
    // nothing visible becomes): the bitmap keeps what it has, the user is told no subject was found.
    void applyQuickAIMask(std::shared_ptr<gfx::Image> mask);
    // Draws the part of a 512 × 512 server mask that the photo of `aspect` (width ÷ height) covered.
    void applyPreciseAIMask(const std::shared_ptr<gfx::Image>& result, double aspect);
    void showPreciseFailure(std::optional<foundation::KOServicesError> error);
    // Back to the tool chosen before the server cutout, and to the current step's mask. When there was
    // none (the screen opened with the server cutout), the AI tool is chosen and the device's cutout runs
    // instead, leaving the remembered kind as it is.
    void restorePreviousTool();
    // The precise tool's hint bubble, once; removePreciseHint() marks it seen and takes it away.
    void showPreciseAIMessage();
    void removePreciseHint();

    // Cached automatic masks, none until each kind first succeeded on this screen.
    const std::shared_ptr<gfx::Image>& quickAIImage() const { return m_quickAIImage; }
    const std::shared_ptr<gfx::Image>& preciseAIImage() const { return m_preciseAIImage; }
    CoreMLManager& coreMLManager();
    // None when no server client is installed.
    ServerCutout* preciseCutout();
    // The veil over the canvas while a request runs or its end plays; null otherwise.
    help::AiLoadingAnimationView* aiLoadingView() const;
    foundation::BubbleMessageView* preciseAIMessageView() const { return m_preciseAIMessageView.get(); }

private:
    const std::shared_ptr<gfx::Image>& photo() const { return *m_photo; }
    // The device's cutout without changing the remembered kind.
    void runQuickAICutout();
    void fallBackToDeviceCutout();
    // The toast of a device cutout that gave no mask: the photo stays for the hand tools.
    void showNoSubject();
    // Shows a mask and loads it into the bitmap.
    void showStepMask(const std::shared_ptr<gfx::Image>& mask);
    // The loading veil over the canvas, with the save, undo and redo buttons and the strip disabled.
    void enterAILoading();
    // The tint of the canvas while the end animation plays, then the veil runs its end and goes.
    void finishAILoading();
    void leaveAILoading();
    void removeAILoadingView();

    ui::ViewController* m_owner;
    MaskCanvas* m_canvas;
    CutoutViews* m_views;
    core::UserDefaults* m_defaults;
    const std::shared_ptr<gfx::Image>* m_photo;
    Screen m_screen;
    std::shared_ptr<gfx::Image> m_quickAIImage;
    std::shared_ptr<gfx::Image> m_preciseAIImage;
    std::shared_ptr<CoreMLManager> m_coreMLManager;
    std::shared_ptr<ServerCutout> m_preciseCutout;
    bool m_preciseCutoutMade{false};
    std::weak_ptr<help::AiLoadingAnimationView> m_aiLoadingView;
    std::shared_ptr<foundation::BubbleMessageView> m_preciseAIMessageView;
};

} // namespace cutout
