// The cutout screen's one-time guides (first-mask tips, tool tips overlays, the help-button flip), its
// help pages, and the mail of the photo to support.
#include <cutout/CutoutController.h>

#include <cutout/CutoutMenuView.h>
#include <cutout/EraserMenuView.h>
#include <cutout/MagicMenuView.h>

#include <components/HelpTipsItem.h>
#include <components/HelpTipsViewController.h>
#include <foundation/AppSettings.h>
#include <foundation/BaseButton.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/InstantiateViewController.h>
#include <foundation/LanguageUtil.h>
#include <foundation/WindowLookup.h>
#include <help/EraserHelpController.h>
#include <help/HelpAnimationController.h>
#include <help/HelpTipsForAutoViewController.h>
#include <help/HelpTipsForEraserViewController.h>
#include <help/HelpTipsForLassoViewController.h>
#include <help/HelpTipsForMagicViewController.h>
#include <help/LassoHelpController.h>
#include <help/RepairHelpController.h>

#include <services/MailComposer.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/UserDefaults.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/CollectionView.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/Window.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

namespace cutout {

namespace {

constexpr double kFlipDuration = 0.5;
constexpr double kFlipPause = 1.0;
// Each flip mirrors the button, so the count has to be even for it to end the right way round.
constexpr int kFlipCount = 4;

// What a tool's overlay shows and the flag its flip sets.
struct ToolGuide {
    // Set as soon as the overlay is about to be shown.
    const char* onceKey;
    // Set when the overlay is finished, or when the button flips without an overlay.
    const char* flipKey;
};

} // namespace

// On the first visit the tips for undo and background come first, and the precise hints follow
// once they are dismissed. On later visits the hints come at once.
void CutoutController::showFirstGuide() {
    if (m_defaults->boolForKey(kHasShowCutoutGuide1).value_or(false)) {
        showPreciseHints();
        return;
    }
    // Marked as shown before the tips appear, so a visit cut short does not bring them back.
    m_defaults->setBool(kHasShowCutoutGuide1, true);
    using foundation::LanguageUtil;
    std::vector<HelpTipsItem> tips;
    tips.emplace_back(gfx::Point{-40, 40}, HelpTipsLocation::automatic, undoButton().sharedAs<ui::View>(),
                      LanguageUtil::stringWithKey("hint_recover_original"), std::nullopt);
    tips.emplace_back(gfx::Point{-38, 44}, HelpTipsLocation::automatic, bgButton().sharedAs<ui::View>(),
                      LanguageUtil::stringWithKey("hint_change_background"), std::nullopt);
    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    HelpTipsViewController::show(std::move(tips), *this, [weak](bool) {
        if (auto self = weak.lock())
            self->showPreciseHints();
    });
}

void CutoutController::showPreciseHints() {
    showPreciseAIMessage();
    auto& strip = mainMenuView();
    // The strip must know whether to animate before it reloads, since the reload is what makes its
    // cells pick this up.
    strip.setShouldShowPreciseAnimation(
        !m_defaults->boolForKey(CutoutMenuView::kHasShowPreciseAnimation).value_or(false));
    strip.collectionView().reloadData();
}

// Returns true when the overlay is shown now or in the next turn, and false when it was shown
// before. showToolGuide relies on false to decide whether the help button should still flip.
bool CutoutController::showTipsOverlay(const char* onceKey, std::shared_ptr<ui::ViewController> overlay) {
    if (m_defaults->boolForKey(onceKey).value_or(false))
        return false;
    m_defaults->setBool(onceKey, true);
    overlay->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    if (view()->window()) {
        ViewController::present(std::move(overlay), false);
        return true;
    }
    // A tool chosen while the screen is still being put on screen (the eraser as it opens): the
    // overlay follows in the next turn, once there is a window to present in.
    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    // The block keeps the overlay alive until it runs but holds the screen only weakly, so a
    // screen closed in the meantime presents nothing.
    core::DispatchQueue::main().async([weak, overlay = std::move(overlay)] {
        if (auto self = weak.lock())
            self->ViewController::present(overlay, false);
    });
    return true;
}

// Runs when a tool's overlay is done: the flag is stored first, so showToolGuide will not flip the
// button again for this tool, and then the button flips to show where the help can be found later.
void CutoutController::finishToolGuide(const char* flagKey) {
    m_defaults->setBool(flagKey, true);
    m_defaults->synchronize();
    flipHelpButton();
}

// The first time a tool is chosen its overlay appears, and the button flips when that closes. If
// the overlay was already used up, the button flips once on its own; after that nothing happens.
void CutoutController::showToolGuide(CutoutMenuType type) {
    using T = CutoutMenuType;
    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    // Builds the closing callback for a given flag. It captures only the key's pointer, so the key
    // must outlive the overlay.
    auto finishing = [weak](const char* flagKey) {
        return [weak, flagKey](bool) {
            if (auto self = weak.lock())
                self->finishToolGuide(flagKey);
        };
    };

    ToolGuide guide{};
    std::shared_ptr<help::ToolTipsOverlayController> overlay;
    switch (type) {
    case T::eraser:
    case T::repair:
        // Eraser and repair share the overlay's flag but have separate flip flags. Someone who has
        // seen the overlay with the eraser gets no overlay on first choosing repair, only the
        // flip.
        guide = {kHasShowCutoutGuide2,
                 type == T::eraser ? kHasShowCutoutGuideEraser : kHasShowCutoutGuideRepair};
        overlay = ui::make<help::HelpTipsForEraserViewController>();
        overlay->setTargetView(eraserMenuView().sharedAs<ui::View>());
        break;
    case T::magic:
        guide = {kHasShowCutoutGuideMagic, kHasShowMagicHelpAnimation};
        overlay = ui::make<help::HelpTipsForMagicViewController>();
        overlay->setTargetView(magicMenu().sharedAs<ui::View>());
        break;
    case T::auto_:
        // The auto menu has the magic menu's frame.
        guide = {kHasShowCutoutGuideAuto, kHasShowAutoHelpAnimation};
        overlay = ui::make<help::HelpTipsForAutoViewController>();
        overlay->setTargetView(magicMenu().sharedAs<ui::View>());
        break;
    case T::lasso: {
        // The lasso has no flip flag, so it is dealt with completely here: once its overlay has
        // been shown, neither overlay nor flip comes again. Checking first also avoids building a
        // controller for nothing.
        if (m_defaults->boolForKey(kHasShowCutoutGuide3).value_or(false))
            return;
        auto lasso = foundation::instantiateViewController<help::HelpTipsForLassoViewController>();
        lasso->setTargetView(view());
        // Held weakly: the overlay is presented by the screen, so a strong hold would make a cycle.
        lasso->finished = [weak](bool) {
            if (auto self = weak.lock())
                self->flipHelpButton();
        };
        showTipsOverlay(kHasShowCutoutGuide3, lasso);
        return;
    }
    default:
        return;
    }

    // The callback is attached before presenting, so it is in place however soon the overlay
    // closes.
    overlay->finished = finishing(guide.flipKey);
    if (showTipsOverlay(guide.onceKey, overlay))
        return;
    // Reached only when the overlay had been shown earlier, either for the tool that shares its
    // flag or in a visit that ended before the overlay was finished.
    if (!m_defaults->boolForKey(guide.flipKey).value_or(false)) {
        flipHelpButton();
        m_defaults->setBool(guide.flipKey, true);
        m_defaults->synchronize();
    }
}

void CutoutController::flipHelpButton() {
    // A call during a running sequence is dropped. Two sequences at once would mix their flips and
    // break the rhythm. The flag is cleared when runHelpFlip has counted down to zero.
    if (m_helpAniIng)
        return;
    m_helpAniIng = true;
    runHelpFlip(kFlipCount);
}

// Each flip mirrors the button; the third waits a moment, so the button flips twice, rests, flips twice.
void CutoutController::runHelpFlip(int remaining) {
    if (remaining == 0) {
        m_helpAniIng = false;
        return;
    }
    // The count runs 4, 3, 2, 1, so the pause falls at 2, before the third flip. With half a
    // second for each flip, the whole sequence takes about three seconds.
    const double delay = remaining == kFlipCount - 2 ? kFlipPause : 0;
    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    // The next flip starts from the completion of this one, so they never overlap. If the screen
    // goes away, the weak hold fails and the chain simply stops.
    ui::View::animate(
        kFlipDuration, delay, {},
        [weak] {
            if (auto self = weak.lock())
                self->helpButton().setTransform(self->helpButton().transform().scaledBy(-1, 1));
        },
        [weak, remaining](bool) {
            if (auto self = weak.lock())
                self->runHelpFlip(remaining - 1);
        });
}

void CutoutController::helpAction() {
    foundation::EventAnalytics::track(foundation::CutClick{"Q&A"});
    std::shared_ptr<ui::ViewController> page;
    // Eraser, repair and lasso have pages of their own, while magic, auto and smooth share one
    // animated page told apart by its kind. For other tools the tap is counted but no page opens.
    switch (mainMenuView().selectType()) {
    case CutoutMenuType::eraser:
        page = foundation::instantiateViewController<help::EraserHelpController>();
        break;
    case CutoutMenuType::repair:
        page = foundation::instantiateViewController<help::RepairHelpController>();
        break;
    case CutoutMenuType::lasso:
        page = foundation::instantiateViewController<help::LassoHelpController>();
        break;
    case CutoutMenuType::magic:
        page = help::HelpAnimationController::make(help::HelpAnimationKind::magic);
        break;
    case CutoutMenuType::auto_:
        page = help::HelpAnimationController::make(help::HelpAnimationKind::auto_);
        break;
    case CutoutMenuType::smooth:
        page = help::HelpAnimationController::make(help::HelpAnimationKind::smooth);
        break;
    default:
        return;
    }
    ViewController::present(std::move(page), true);
}

void CutoutController::sendPhotoByMail(const std::shared_ptr<gfx::Image>& image) {
    using foundation::LanguageUtil;
    auto window = foundation::keyWindow();
    // Without a key window the lookup gets null. A missing presenter then ends the call quietly,
    // both for the alert and for the mail.
    ui::ViewController* presenter =
        foundation::topViewController(window ? window->rootViewController().get() : nullptr);
    auto composer = services::MailComposer::shared();
    // A device that cannot send mail gets an alert saying so, and no message is prepared.
    if (!composer->canSendMail()) {
        if (!presenter)
            return;
        auto alert = ui::make<ui::AlertController>("", LanguageUtil::stringWithKey("alert_feedback_nologin"),
                                                   ui::AlertController::Style::Alert);
        alert->addAction(
            ui::AlertAction::make(LanguageUtil::stringWithKey("ok"), ui::AlertAction::Style::Default));
        presenter->present(alert, true);
        return;
    }
    if (!presenter)
        return;
    services::MailMessage message;
    message.subject = LanguageUtil::stringWithKey("upload_subject_cutout") + " @cutout";
    message.toRecipients = {foundation::AppSettings::current().supportEmail};
    message.body = LanguageUtil::stringWithKey("upload_content_cutout");
    message.isHTML = false;
    // The photo is optional: with no image, or when the PNG encoding fails, the mail still goes
    // out without an attachment. The string is built from the byte range, so zero bytes inside the
    // PNG do not cut it short.
    if (image) {
        if (auto png = gfx::ImageEncoder::png(*image))
            message.attachments.push_back({std::string(png->begin(), png->end()), "image/png", "image.png"});
    }
    // The mail program takes the message over; nothing of ours stays open to be closed afterwards.
    composer->compose(message, [](services::MailComposeResult result) {
        // Only a failure is logged; other results need no action here.
        if (result == services::MailComposeResult::Failed)
            core::Logger::error("The mail program did not take the photo's mail");
    });
}

} // namespace cutout
