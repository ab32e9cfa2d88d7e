// The cutout screen's automatic masks: the person mask from the device's segmentation, and the precise
// mask from the AI server. Each result is drawn into the bitmap, cached for the screen's life and saved
// as a step; the last kind used is remembered for the next photo.
#include <cutout/CutoutController.h>

#include <cutout/CoreMLManager.h>
#include <cutout/CutoutMenuView.h>
#include <cutout/EraserUtil.h>
#include <cutout/GestureTouchView.h>
#include <cutout/ServerCutout.h>

#include <foundation/AppConfig.h>
#include <foundation/BaseButton.h>
#include <foundation/BubbleMessageView.h>
#include <foundation/ColorUtilities.h>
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

#include <gfx/Color.h>
#include <gfx/Image.h>

namespace cutout {

namespace {

// The server works on the photo fitted into this square.
constexpr double kPreciseSide = 512;

// Starts out as an empty function, which tests false, so coreMLManager makes the standard manager
// until a factory is set.
CutoutController::CoreMLManagerFactory& coreMLManagerFactory() {
    static CutoutController::CoreMLManagerFactory factory;
    return factory;
}

} // namespace

// The factory serves the whole process. A screen that has already made its manager keeps it, so
// set the factory before the first device cutout.
void CutoutController::setCoreMLManagerFactory(CoreMLManagerFactory factory) {
    coreMLManagerFactory() = std::move(factory);
}

// Makes the manager on first use and keeps it for the screen's life. A factory that returns null
// is covered by the second check, so the reference returned is always valid.
CoreMLManager& CutoutController::coreMLManager() {
    if (!m_coreMLManager) {
        if (const auto& factory = coreMLManagerFactory())
            m_coreMLManager = factory();
        if (!m_coreMLManager)
            m_coreMLManager = std::make_shared<CoreMLManager>();
    }
    return *m_coreMLManager;
}

// The separate flag remembers that make() was tried. Testing the pointer alone would call make()
// again each time it had returned null.
ServerCutout* CutoutController::preciseCutout() {
    if (!m_preciseCutoutMade) {
        m_preciseCutout = ServerCutout::make();
        m_preciseCutoutMade = true;
    }
    return m_preciseCutout.get();
}

// Picks the opening cutout: the server's when the stored kind is 1 and the network is reachable,
// otherwise the device's. Starting offline with 1 stored goes through quickAICutout, which stores
// 0, so the next photo opens with the device cutout.
void CutoutController::startAICutout() {
    const bool precise =
        foundation::AppConfig::shared().isReachable() && m_defaults->integerForKey(kAICoutOutType) == 1;
    const CutoutMenuType tool = precise ? CutoutMenuType::precise : CutoutMenuType::ai;
    if (precise)
        preciseAICutout();
    else
        quickAICutout();
    auto& strip = mainMenuView();
    strip.setPreSelectType(strip.selectType());
    strip.setSelectType(tool);
    updateToolButtons(tool);
}

// Stores the choice as 0 and then runs it. Callers that must leave the stored kind alone use
// runQuickAICutout instead.
void CutoutController::quickAICutout() {
    m_defaults->setInteger(kAICoutOutType, 0);
    runQuickAICutout();
}

void CutoutController::runQuickAICutout() {
    // A mask made earlier is reused without another segmentation. Choosing it again still saves a
    // step, so undo can return to the edits made in between.
    if (m_quickAIImage) {
        showMask(m_quickAIImage);
        saveStep(m_quickAIImage);
        return;
    }
    maskView().setImage(initMaskImage());
    if (!m_originalImage)
        return;
    enterAILoading();
    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    coreMLManager().requestMask(m_originalImage, false, [weak](std::shared_ptr<gfx::Image> mask) {
        // The views and the bitmap are touched on the main queue, whichever thread the mask
        // arrives on.
        core::DispatchQueue::main().async([weak, mask = std::move(mask)] {
            if (auto self = weak.lock())
                self->applyQuickAIMask(mask);
        });
    });
}

// Draws the device's mask into the bitmap, or keeps the old contents when there is none. A failure
// leaves m_quickAIImage empty, so the next choice asks for a mask again.
void CutoutController::applyQuickAIMask(std::shared_ptr<gfx::Image> mask) {
    const bool drawn = mask && m_eraserUtil;
    if (drawn) {
        m_eraserUtil->reset(mask.get());
        // The bitmap's own picture is cached, not the raw mask, so a later reuse shows just what
        // was drawn here.
        m_quickAIImage = m_eraserUtil->image();
    }
    showFirstGuide();
    if (drawn && m_quickAIImage)
        saveStep(m_quickAIImage);
    // Without a new mask the bitmap keeps what it had, so that is what the canvas shows.
    if (m_quickAIImage && drawn)
        maskView().setImage(m_quickAIImage);
    else if (m_eraserUtil)
        maskView().setImage(m_eraserUtil->image());
    // Reached with or without a mask, because the controls locked by enterAILoading must come back
    // either way.
    finishAILoading();
}

void CutoutController::preciseAICutout() {
    // Stored before the network check, so the server kind is remembered even if this attempt
    // fails.
    m_defaults->setInteger(kAICoutOutType, 1);
    if (m_preciseAIImage) {
        showMask(m_preciseAIImage);
        saveStep(m_preciseAIImage);
        return;
    }
    // A cached mask needs no network, which is why this check comes after the cache. Offline, the
    // strip goes back to the tool before.
    if (!foundation::AppConfig::shared().isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        restorePreviousTool();
        return;
    }
    maskView().setImage(initMaskImage());
    if (!m_originalImage)
        return;
    enterAILoading();

    const gfx::Size size = m_originalImage->size();
    // The photo's proportions travel with the request, because the square answer has to be cut
    // back to them.
    const double aspect = size.width / size.height;
    std::shared_ptr<gfx::Image> request = foundation::ImageUtilities::resized(
        *m_originalImage, {kPreciseSide, kPreciseSide}, 1, ui::ContentMode::ScaleAspectFit);
    std::shared_ptr<ServerCutout> client = preciseCutout() ? m_preciseCutout : nullptr;
    // A missing client and a failed resize end the same way, with the unavailable page; only the
    // missing client is logged.
    if (!client || !request) {
        if (!client)
            core::Logger::error("No server cutout client is installed");
        showPreciseFailure(std::nullopt);
        removeAILoadingView();
        return;
    }

    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    ServerCutout::Completion complete = [weak, aspect](std::shared_ptr<gfx::Image> result,
                                                       std::optional<foundation::KOServicesError> error) {
        // The answer may come after the screen has closed, and is then dropped.
        auto self = weak.lock();
        if (!self)
            return;
        if (result) {
            self->applyPreciseAIMask(result, aspect);
            self->finishAILoading();
        } else {
            self->showPreciseFailure(error);
            self->removeAILoadingView();
        }
    };
    // The running request is cancelled before setTask replaces it, while its task can still be
    // reached through the client.
    if (auto previous = client->task())
        previous->cancel();
    client->setTask(core::Task::run([client, request = std::move(request), complete = std::move(complete)] {
        client->start(request, complete);
    }));
}

// Cuts the photo's area out of the 512 square, undoing the aspect fit. Aspect 2 gives 512 by 256
// at (0, 128); aspect 0.5 gives 256 by 512 at (128, 0). Uncut, the mask would include the empty
// bands and not line up with the photo.
void CutoutController::applyPreciseAIMask(const std::shared_ptr<gfx::Image>& result, double aspect) {
    const double w = aspect > 1 ? kPreciseSide : kPreciseSide * aspect;
    const double h = aspect > 1 ? kPreciseSide / aspect : kPreciseSide;
    std::shared_ptr<gfx::Image> covered =
        result ? result->cropped({(kPreciseSide - w) / 2, (kPreciseSide - h) / 2, w, h}) : nullptr;
    if (covered && m_eraserUtil) {
        m_eraserUtil->reset(covered.get());
        m_preciseAIImage = m_eraserUtil->image();
        saveStep(m_preciseAIImage);
        maskView().setImage(m_preciseAIImage);
    } else if (m_eraserUtil) {
        core::Logger::error("The server's mask could not be cut to the photo");
        // The bitmap still holds the earlier mask, so its picture replaces the blank one shown
        // while waiting.
        maskView().setImage(m_eraserUtil->image());
    }
}

// Unlocks the controls itself, since the failure path does not pass through leaveAILoading, and
// then shows the error page. Callers remove the loading view themselves.
void CutoutController::showPreciseFailure(std::optional<foundation::KOServicesError> error) {
    saveButton().setEnabled(true);
    undoButton().setEnabled(true);
    redoButton().setEnabled(true);
    mainMenuView().setUserInteractionEnabled(true);

    using foundation::NetworkStatus;
    using foundation::NetworkStatusViewController;
    const bool timeout = error && error->errorCase() == foundation::KOServicesError::Case::timeout;
    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    NetworkStatusViewController::TryAgain tryAgain;
    // Only a timeout gets a retry; for other errors the handler stays empty.
    if (timeout) {
        // Held weakly: the page is the screen's child, so a strong hold would keep both alive.
        tryAgain = [weak](NetworkStatusViewController& page) {
            page.dismiss(false);
            if (auto self = weak.lock())
                self->preciseAICutout();
        };
    }
    auto page = NetworkStatusViewController::show(*this, std::move(tryAgain), [weak] {
        if (auto self = weak.lock())
            self->restorePreviousTool();
    });
    page->status = timeout ? NetworkStatus::Timeout : NetworkStatus::Unavailable;
    page->message =
        foundation::LanguageUtil::stringWithKey(timeout ? "network_timeout" : "network_unavailable_topic");
    page->animation.reset();
    // The status and message are set after show(), so a page whose view has already loaded must be
    // told to redraw.
    if (page->isViewLoaded())
        page->updateStatus();
}

// Goes back to the tool chosen before the failed cutout and swaps the strip's two types: with
// eraser before precise, eraser becomes the selection and precise the previous type.
void CutoutController::restorePreviousTool() {
    auto& strip = mainMenuView();
    const CutoutMenuType previous = strip.preSelectType();
    if (previous == CutoutMenuType::unknown) {
        fallBackToDeviceCutout();
        return;
    }
    updateToolButtons(previous);
    strip.setPreSelectType(strip.selectType());
    strip.setSelectType(previous);
    strip.collectionView().reloadData();
    // The failed attempt may have left the initial mask on screen, so the current step is shown
    // again.
    reloadActiveStep();
}

void CutoutController::fallBackToDeviceCutout() {
    // The screen opened with the server cutout: restoring would leave the uncut photo with no tool.
    // The remembered kind stays the server's.
    auto& strip = mainMenuView();
    updateToolButtons(CutoutMenuType::ai);
    strip.setPreSelectType(strip.selectType());
    strip.setSelectType(CutoutMenuType::ai);
    strip.collectionView().reloadData();
    runQuickAICutout();
}

// The stored flag is set when the hint is removed, not here, so the hint can come up again until
// then.
void CutoutController::showPreciseAIMessage() {
    if (m_defaults->boolForKey(kHasShowPreciseAIMessage).value_or(false))
        return;
    // A bubble left from an earlier call would never be taken away: only the field's one is.
    if (m_preciseAIMessageView)
        m_preciseAIMessageView->removeFromSuperview();
    auto bubble = ui::make<foundation::BubbleMessageView>();
    bubble->setUserInteractionEnabled(false);
    view()->addSubview(bubble);
    // The bubble is 50 high and starts 54 above the bottom bar, leaving a gap of 4: with the bar
    // at 700 it spans 646 to 696.
    bubble->setFrame({12, bottomView().frame().minY() - 54, view()->bounds().size.width - 12, 50});
    m_preciseAIMessageView = std::move(bubble);
}

// Marks the hint as seen even when no bubble is showing, so calling this early keeps it from ever
// appearing.
void CutoutController::removePreciseHint() {
    m_defaults->setBool(kHasShowPreciseAIMessage, true);
    if (m_preciseAIMessageView) {
        m_preciseAIMessageView->removeFromSuperview();
        m_preciseAIMessageView.reset();
    }
}

// ---- The loading veil --------------------------------------------------------------------------------

void CutoutController::enterAILoading() {
    auto loading = ui::make<help::AiLoadingAnimationView>(containerView().frame());
    loading->play();
    view()->addSubview(loading);
    // Held weakly, as the view tree owns the loading view; hence the lock() wherever it is used
    // later.
    m_aiLoadingView = loading;
    // Whatever ends the loading must undo these four locks: leaveAILoading does so after an
    // animated finish, showPreciseFailure after an error.
    saveButton().setEnabled(false);
    undoButton().setEnabled(false);
    redoButton().setEnabled(false);
    mainMenuView().setUserInteractionEnabled(false);
}

// Tints the canvas and lets the loading view play its ending; leaveAILoading then clears the tint.
// If the loading view has already gone, the clean-up runs at once, so the controls cannot stay
// locked.
void CutoutController::finishAILoading() {
    gestureView().setBackgroundColor(foundation::ColorUtilities::mainColor().withAlphaComponent(0.6));
    auto loading = m_aiLoadingView.lock();
    if (!loading) {
        leaveAILoading();
        return;
    }
    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    loading->finish([weak](bool) {
        if (auto self = weak.lock())
            self->leaveAILoading();
    });
}

void CutoutController::leaveAILoading() {
    removeAILoadingView();
    saveButton().setEnabled(true);
    undoButton().setEnabled(true);
    redoButton().setEnabled(true);
    mainMenuView().setUserInteractionEnabled(true);
    gestureView().setBackgroundColor(gfx::Color::clear());
}

// Removes the view and nothing more. The controls stay as they are, so a caller that needs them
// back must enable them separately.
void CutoutController::removeAILoadingView() {
    if (auto loading = m_aiLoadingView.lock())
        loading->removeFromSuperview();
    m_aiLoadingView.reset();
}

} // namespace cutout
