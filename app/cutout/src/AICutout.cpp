/*
 * Runs the automatic cutout of the photo, either on the device or on a server, and puts the
 * resulting mask into the mask canvas, the mask view and the step history. startAICutout() picks
 * the kind from reachability and a stored preference. Each kind keeps its first mask, so choosing
 * it again only shows that mask and saves another step. A new run shows the initial mask, lays a
 * loading veil over the screen and disables editing until an outcome arrives. Outcomes come back
 * through weak references, so a result that arrives after this object is gone is dropped. A failed
 * server run leads to a status page and from there to the previous tool or the device cutout.
 */
#include <cutout/AICutout.h>

#include <cutout/CoreMLManager.h>
#include <cutout/CutoutController.h>
#include <cutout/CutoutMenuView.h>
#include <cutout/CutoutViews.h>
#include <cutout/GestureTouchView.h>
#include <cutout/MaskCanvas.h>
#include <cutout/ServerCutout.h>

#include "EmptyMask.h"

#include <foundation/AppConfig.h>
#include <foundation/BaseButton.h>
#include <foundation/BubbleMessageView.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/ImageUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkStatusViewController.h>
#include <foundation/ToastUtil.h>
#include <help/AiLoadingAnimationView.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/Task.h>
#include <core/UserDefaults.h>

#include <ui/CollectionView.h>
#include <ui/ImageView.h>
#include <ui/ProgressHUD.h>
#include <ui/ViewController.h>

#include <gfx/Color.h>
#include <gfx/Image.h>

namespace cutout {

namespace {

// The server works on the photo fitted into this square.
constexpr double kPreciseSide = 512;
// What the user reads when the device's cutout found nothing to keep, and for how long at most: the
// shared toasts' half second would be gone before the end animation that comes with it.
constexpr const char* kNoSubjectKey = "cutout_no_subject";
constexpr double kNoSubjectDisplayTime = 3;

// The local static is shared by every AICutout and starts empty, which coreMLManager() reads as
// "use the default manager".
AICutout::CoreMLManagerFactory& coreMLManagerFactory() {
    static AICutout::CoreMLManagerFactory factory;
    return factory;
}

} // namespace

// Affects only objects that have not made their manager yet, as coreMLManager() keeps the one it
// made first.
void AICutout::setCoreMLManagerFactory(CoreMLManagerFactory factory) {
    coreMLManagerFactory() = std::move(factory);
}

// Keeps addresses only, so all the objects given must outlive this one. `photo` is kept as a
// pointer to the caller's field, not as a copy of the shared pointer. The object has to be owned
// by a shared_ptr: the callbacks use weak_from_this() and would otherwise find nothing to lock.
AICutout::AICutout(ui::ViewController& owner, MaskCanvas& canvas, CutoutViews& views,
                   core::UserDefaults& defaults, const std::shared_ptr<gfx::Image>& photo, Screen screen)
    : m_owner(&owner), m_canvas(&canvas), m_views(&views), m_defaults(&defaults), m_photo(&photo),
      m_screen(std::move(screen)) {}

// Cancels a server request still held by the client; there is no client when the server cutout was
// never used or none could be made.
AICutout::~AICutout() {
    if (m_preciseCutout)
        if (auto task = m_preciseCutout->task())
            task->cancel();
}

help::AiLoadingAnimationView* AICutout::aiLoadingView() const {
    return m_aiLoadingView.lock().get();
}

// Canvas and view are changed together so that later strokes edit the mask the user sees; null
// leaves both as they are.
void AICutout::showStepMask(const std::shared_ptr<gfx::Image>& mask) {
    if (!mask)
        return;
    m_canvas->load(mask);
    m_views->showMask(mask);
}

CoreMLManager& AICutout::coreMLManager() {
    if (!m_coreMLManager) {
        if (const auto& factory = coreMLManagerFactory())
            m_coreMLManager = factory();
        // Covers both an empty factory and one that answers null, so the reference returned below
        // is valid.
        if (!m_coreMLManager)
            m_coreMLManager = std::make_shared<CoreMLManager>();
    }
    return *m_coreMLManager;
}

// A separate flag records the attempt because make() may answer null: that null is remembered too,
// and make() is not called again. Callers must check the result.
ServerCutout* AICutout::preciseCutout() {
    if (!m_preciseCutoutMade) {
        m_preciseCutout = ServerCutout::make();
        m_preciseCutoutMade = true;
    }
    return m_preciseCutout.get();
}

void AICutout::startAICutout() {
    const bool precise = foundation::AppConfig::shared().isReachable() &&
                         m_defaults->integerForKey(CutoutController::kAICoutOutType) == 1;
    const CutoutMenuType tool = precise ? CutoutMenuType::precise : CutoutMenuType::ai;
    if (precise)
        preciseAICutout();
    else
        quickAICutout();
    // The old selection has to be saved before it is overwritten, because restorePreviousTool()
    // goes back to it. With the lasso selected and the server cutout starting, the strip ends with
    // the lasso as previous and `precise` as selected.
    auto& strip = m_views->mainMenuView();
    strip.setPreSelectType(strip.selectType());
    strip.setSelectType(tool);
    m_screen.showTool(tool);
}

void AICutout::quickAICutout() {
    m_defaults->setInteger(CutoutController::kAICoutOutType, 0);
    runQuickAICutout();
}

// Kept apart from quickAICutout() so that fallBackToDeviceCutout() can run the device cutout
// without storing 0 as the preferred kind.
void AICutout::runQuickAICutout() {
    if (m_quickAIImage) {
        showStepMask(m_quickAIImage);
        m_canvas->saveStep(m_quickAIImage);
        return;
    }
    // Changes only the view; the canvas keeps its bitmap, which applyQuickAIMask() shows again
    // when no mask comes.
    m_views->maskView().setImage(m_canvas->initMaskImage());
    if (!photo())
        return;
    enterAILoading();
    std::weak_ptr<AICutout> weak = weak_from_this();
    coreMLManager().requestMask(photo(), false, [weak](std::shared_ptr<gfx::Image> mask) {
        // A mask that keeps nothing visible found no subject: it is no mask, and the failure it is. Read
        // here, on the segmentation's thread, as the photo-sized mask is large.
        if (mask && EmptyMask::test(*mask)) {
            foundation::EventAnalytics::track(foundation::AICutOutFail{"Empty"});
            mask.reset();
        }
        // Canvas and views are used on the main queue, so the object is locked only there and is
        // not kept alive by the segmentation's thread.
        core::DispatchQueue::main().async([weak, mask = std::move(mask)] {
            if (auto self = weak.lock())
                self->applyQuickAIMask(mask);
        });
    });
}

void AICutout::applyQuickAIMask(std::shared_ptr<gfx::Image> mask) {
    // True only when there is a mask and the canvas has its drawing helper; without the helper
    // nothing is loaded, kept or saved as a step.
    const bool drawn = mask && m_canvas->eraserUtil();
    if (drawn) {
        m_canvas->load(mask);
        // Keeps the canvas's own image after loading, not the raw mask, so a later choice of this
        // tool shows exactly what the canvas held.
        m_quickAIImage = m_canvas->image();
    }
    if (m_screen.showFirstGuide)
        m_screen.showFirstGuide();
    if (drawn && m_quickAIImage)
        m_canvas->saveStep(m_quickAIImage);
    // Without a new mask the bitmap keeps what it had, so that is what the canvas shows.
    if (m_quickAIImage && drawn)
        m_views->maskView().setImage(m_quickAIImage);
    else if (m_canvas->eraserUtil())
        m_views->maskView().setImage(m_canvas->image());
    // Depends on the mask alone: a mask that could not be drawn for want of a canvas does not tell
    // the user that no subject was found.
    if (!mask)
        showNoSubject();
    finishAILoading();
}

void AICutout::showNoSubject() {
    ui::ProgressHUD::setDefaultStyle(ui::ProgressHUD::Style::Dark);
    ui::ProgressHUD::setMaximumDismissTimeInterval(kNoSubjectDisplayTime);
    ui::ProgressHUD::setDefaultMaskType(ui::ProgressHUD::MaskType::None);
    ui::ProgressHUD::showInfo(foundation::LanguageUtil::stringWithKey(kNoSubjectKey));
}

void AICutout::preciseAICutout() {
    m_defaults->setInteger(CutoutController::kAICoutOutType, 1);
    // Comes before the reachability check, so a mask already received can be used again offline.
    if (m_preciseAIImage) {
        showStepMask(m_preciseAIImage);
        m_canvas->saveStep(m_preciseAIImage);
        return;
    }
    if (!foundation::AppConfig::shared().isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        restorePreviousTool();
        return;
    }
    m_views->maskView().setImage(m_canvas->initMaskImage());
    if (!photo())
        return;
    enterAILoading();

    const gfx::Size size = photo()->size();
    // Passed on to applyPreciseAIMask(), which needs the photo's proportions to find it inside the
    // square answer.
    const double aspect = size.width / size.height;
    std::shared_ptr<gfx::Image> request = foundation::ImageUtilities::resized(
        *photo(), {kPreciseSide, kPreciseSide}, 1, ui::ContentMode::ScaleAspectFit);
    std::shared_ptr<ServerCutout> client = preciseCutout() ? m_preciseCutout : nullptr;
    if (!client || !request) {
        if (!client)
            core::Logger::error("No server cutout client is installed");
        // This path ends the run at once: showPreciseFailure() turns editing back on, and the veil
        // is removed without its end animation.
        showPreciseFailure(std::nullopt);
        removeAILoadingView();
        return;
    }

    std::weak_ptr<AICutout> weak = weak_from_this();
    ServerCutout::Completion complete =
        [weak, aspect](foundation::KOServicesOutcome<std::shared_ptr<gfx::Image>> result) {
            auto self = weak.lock();
            if (!self)
                return;
            if (result) {
                self->applyPreciseAIMask(*result, aspect);
                self->finishAILoading();
            } else {
                self->showPreciseFailure(result.error());
                self->removeAILoadingView();
            }
        };
    // A retry may find the earlier request still held by the client; it is cancelled before its
    // task is replaced, so that only the newest one is left to deliver.
    if (auto previous = client->task())
        previous->cancel();
    // The task holds the client itself, so the client stays alive while start() runs even if this
    // object goes away.
    client->setTask(core::Task::run([client, request = std::move(request), complete = std::move(complete)] {
        client->start(request, complete);
    }));
}

// Treats the answer as a 512 × 512 square with the photo centred in it and cuts the empty bands
// off. A 4000 × 3000 photo has aspect 1.33, so w = 512, h = 384 and the cut starts at (0, 64); a
// 3000 × 4000 one gives w = 384, h = 512 and starts at (64, 0).
void AICutout::applyPreciseAIMask(const std::shared_ptr<gfx::Image>& result, double aspect) {
    const double w = aspect > 1 ? kPreciseSide : kPreciseSide * aspect;
    const double h = aspect > 1 ? kPreciseSide / aspect : kPreciseSide;
    std::shared_ptr<gfx::Image> covered =
        result ? result->cropped({(kPreciseSide - w) / 2, (kPreciseSide - h) / 2, w, h}) : nullptr;
    if (covered && m_canvas->eraserUtil()) {
        m_canvas->load(covered);
        m_preciseAIImage = m_canvas->image();
        m_canvas->saveStep(m_preciseAIImage);
        m_views->maskView().setImage(m_preciseAIImage);
    } else if (m_canvas->eraserUtil()) {
        core::Logger::error("The server's mask could not be cut to the photo");
        m_views->maskView().setImage(m_canvas->image());
    }
}

void AICutout::showPreciseFailure(std::optional<foundation::KOServicesError> error) {
    m_views->setEditingEnabled(true);

    using foundation::NetworkStatus;
    using foundation::NetworkStatusViewController;
    // Only a timeout offers a retry. Any other error, and a failure without an error such as a
    // missing client, leaves `tryAgain` empty and shows the unavailable message.
    const bool timeout = error && error->errorCase() == foundation::KOServicesError::Case::timeout;
    std::weak_ptr<AICutout> weak = weak_from_this();
    NetworkStatusViewController::TryAgain tryAgain;
    if (timeout) {
        // Held weakly: the page is the screen's child, so a strong hold would keep both alive.
        tryAgain = [weak](NetworkStatusViewController& page) {
            page.dismiss(false);
            if (auto self = weak.lock())
                self->preciseAICutout();
        };
    }
    auto page = NetworkStatusViewController::show(*m_owner, std::move(tryAgain), [weak] {
        if (auto self = weak.lock())
            self->restorePreviousTool();
    });
    page->status = timeout ? NetworkStatus::Timeout : NetworkStatus::Unavailable;
    page->message =
        foundation::LanguageUtil::stringWithKey(timeout ? "network_timeout" : "network_unavailable_topic");
    page->animation.reset();
    // The page is already showing when its fields are set, so a view that has loaded must be
    // refreshed to pick them up.
    if (page->isViewLoaded())
        page->updateStatus();
}

// Swaps the strip's two selections: with `ai` as previous and `precise` as selected, it ends with
// `precise` as previous and `ai` as selected. `previous` is read first because setPreSelectType()
// overwrites it. The active step's mask is then shown again, replacing the initial mask a started
// run may have left in the view.
void AICutout::restorePreviousTool() {
    auto& strip = m_views->mainMenuView();
    const CutoutMenuType previous = strip.preSelectType();
    if (previous == CutoutMenuType::unknown) {
        fallBackToDeviceCutout();
        return;
    }
    m_screen.showTool(previous);
    strip.setPreSelectType(strip.selectType());
    strip.setSelectType(previous);
    strip.collectionView().reloadData();
    if (auto mask = m_canvas->reloadActiveStep())
        m_views->showMask(std::move(mask));
}

void AICutout::fallBackToDeviceCutout() {
    // The screen opened with the server cutout: restoring would leave the uncut photo with no tool.
    // The remembered kind stays the server's.
    auto& strip = m_views->mainMenuView();
    m_screen.showTool(CutoutMenuType::ai);
    strip.setPreSelectType(strip.selectType());
    strip.setSelectType(CutoutMenuType::ai);
    strip.collectionView().reloadData();
    runQuickAICutout();
}

// Showing the hint does not mark it as seen; only removePreciseHint() stores the flag, so until
// then the hint comes back on later calls. A flag never stored counts as not seen.
void AICutout::showPreciseAIMessage() {
    if (m_defaults->boolForKey(CutoutController::kHasShowPreciseAIMessage).value_or(false))
        return;
    // A bubble left from an earlier call would never be taken away: only the field's one is.
    if (m_preciseAIMessageView)
        m_preciseAIMessageView->removeFromSuperview();
    auto bubble = ui::make<foundation::BubbleMessageView>();
    bubble->setUserInteractionEnabled(false);
    auto root = m_owner->view();
    root->addSubview(bubble);
    // Starts 54 points above the bottom panel and is 50 high, leaving a gap of 4: with the panel
    // at y = 700 the bubble covers 646 to 696. It starts 12 points in and reaches the right edge.
    bubble->setFrame({12, m_views->bottomView().frame().minY() - 54, root->bounds().size.width - 12, 50});
    m_preciseAIMessageView = std::move(bubble);
}

void AICutout::removePreciseHint() {
    m_defaults->setBool(CutoutController::kHasShowPreciseAIMessage, true);
    if (m_preciseAIMessageView) {
        m_preciseAIMessageView->removeFromSuperview();
        m_preciseAIMessageView.reset();
    }
}

// ---- The loading veil --------------------------------------------------------------------------------

void AICutout::enterAILoading() {
    auto loading = ui::make<help::AiLoadingAnimationView>(m_views->containerView().frame());
    loading->play();
    m_owner->view()->addSubview(loading);
    m_aiLoadingView = loading;
    m_views->setEditingEnabled(false);
}

// Tints the new mask while the veil plays its end animation; leaveAILoading() then clears the tint
// and enables editing. If the veil is already gone there is no animation to wait for, so the
// screen is released at once.
void AICutout::finishAILoading() {
    m_views->gestureView().setBackgroundColor(
        foundation::ColorUtilities::mainColor().withAlphaComponent(0.6));
    auto loading = m_aiLoadingView.lock();
    if (!loading) {
        leaveAILoading();
        return;
    }
    std::weak_ptr<AICutout> weak = weak_from_this();
    loading->finish([weak](bool) {
        if (auto self = weak.lock())
            self->leaveAILoading();
    });
}

void AICutout::leaveAILoading() {
    removeAILoadingView();
    m_views->setEditingEnabled(true);
    m_views->gestureView().setBackgroundColor(gfx::Color::clear());
}

// Does nothing to the screen when no veil is up. It leaves editing and the tint alone, so a caller
// that ends a run with it must turn editing back on itself.
void AICutout::removeAILoadingView() {
    if (auto loading = m_aiLoadingView.lock())
        loading->removeFromSuperview();
    m_aiLoadingView.reset();
}

} // namespace cutout
