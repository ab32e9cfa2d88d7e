/*
 * Shows the cutout screen's one-time hints, the overlay that explains a tool when it is first
 * chosen, and the help page for the current tool. Flags in the user defaults record what has been
 * shown, and they are written before an overlay appears, so one that is cut short does not return.
 * Closing a tool's overlay leads to a flip animation that draws the eye to the help button. When
 * the overlay was seen earlier, showToolGuide may start that flip directly. Callbacks hold this
 * object weakly, so it has to be owned by a shared pointer.
 */
#include <cutout/CutoutGuides.h>

#include <cutout/CutoutController.h>
#include <cutout/CutoutMenuView.h>
#include <cutout/CutoutViews.h>
#include <cutout/EraserMenuView.h>
#include <cutout/MagicMenuView.h>

#include <components/HelpTipsItem.h>
#include <components/HelpTipsViewController.h>
#include <foundation/BaseButton.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/InstantiateViewController.h>
#include <foundation/LanguageUtil.h>
#include <help/EraserHelpController.h>
#include <help/HelpAnimationController.h>
#include <help/HelpTipsForAutoViewController.h>
#include <help/HelpTipsForEraserViewController.h>
#include <help/HelpTipsForLassoViewController.h>
#include <help/HelpTipsForMagicViewController.h>
#include <help/LassoHelpController.h>
#include <help/RepairHelpController.h>

#include <core/DispatchQueue.h>
#include <core/UserDefaults.h>

#include <ui/CollectionView.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

namespace cutout {

namespace {

constexpr double kFlipDuration = 0.5;
constexpr double kFlipPause = 1.0;
// An even number of mirrorings leaves the button as it started. Four flips of 0.5 seconds and one
// pause of 1 second take 3 seconds in all.
constexpr int kFlipCount = 4;

// What a tool's overlay shows and the flag its flip sets.
struct ToolGuide {
    const char* onceKey;
    const char* flipKey;
};

using Keys = CutoutController;

} // namespace

// The owner, views and defaults are kept as plain pointers and must outlive this object. The
// message callback may be empty.
CutoutGuides::CutoutGuides(ui::ViewController& owner, CutoutViews& views, core::UserDefaults& defaults,
                           std::function<void()> showPreciseAIMessage)
    : m_owner(&owner), m_views(&views), m_defaults(&defaults),
      m_showPreciseAIMessage(std::move(showPreciseAIMessage)) {}

// On the first visit the precise hints wait until the two tips are closed; on later visits they
// come at once.
void CutoutGuides::showFirstGuide() {
    if (m_defaults->boolForKey(Keys::kHasShowCutoutGuide1).value_or(false)) {
        showPreciseHints();
        return;
    }
    m_defaults->setBool(Keys::kHasShowCutoutGuide1, true);
    using foundation::LanguageUtil;
    std::vector<HelpTipsItem> tips;
    tips.emplace_back(gfx::Point{-40, 40}, HelpTipsLocation::automatic,
                      m_views->undoButton().sharedAs<ui::View>(),
                      LanguageUtil::stringWithKey("hint_recover_original"), std::nullopt);
    tips.emplace_back(gfx::Point{-38, 44}, HelpTipsLocation::automatic,
                      m_views->bgButton().sharedAs<ui::View>(),
                      LanguageUtil::stringWithKey("hint_change_background"), std::nullopt);
    std::weak_ptr<CutoutGuides> weak = weak_from_this();
    HelpTipsViewController::show(std::move(tips), *m_owner, [weak](bool) {
        if (auto self = weak.lock())
            self->showPreciseHints();
    });
}

// The animation flag is only read here. The menu strip sets it when the precise tool is tapped, so
// the animation returns on each visit until then.
void CutoutGuides::showPreciseHints() {
    if (m_showPreciseAIMessage)
        m_showPreciseAIMessage();
    auto& strip = m_views->mainMenuView();
    strip.setShouldShowPreciseAnimation(
        !m_defaults->boolForKey(CutoutMenuView::kHasShowPreciseAnimation).value_or(false));
    // Cells decide whether to show the animation when they are filled, so the strip has to be
    // filled again.
    strip.collectionView().reloadData();
}

// Returns true when the overlay is shown or queued, and false when it was seen before. The caller
// relies on this to choose between flipping the help button after the overlay closes and flipping
// it now.
bool CutoutGuides::showTipsOverlay(const char* onceKey, std::shared_ptr<ui::ViewController> overlay) {
    if (m_defaults->boolForKey(onceKey).value_or(false))
        return false;
    m_defaults->setBool(onceKey, true);
    overlay->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    if (m_owner->view()->window()) {
        m_owner->present(std::move(overlay), false);
        return true;
    }
    // A tool chosen while the screen is still being put on screen (the eraser as it opens): the
    // overlay follows in the next turn, once there is a window to present in.
    std::weak_ptr<ui::ViewController> weak = m_owner->weakAs<ui::ViewController>();
    // The queued job owns the overlay, since nothing else may hold it until it is presented. The
    // screen is held weakly and may be gone by then.
    core::DispatchQueue::main().async([weak, overlay = std::move(overlay)] {
        if (auto owner = weak.lock())
            owner->present(overlay, false);
    });
    return true;
}

// Runs when a tool's overlay closes. Setting the flag keeps showToolGuide from flipping the button
// again the next time the tool is chosen.
void CutoutGuides::finishToolGuide(const char* flagKey) {
    m_defaults->setBool(flagKey, true);
    m_defaults->synchronize();
    flipHelpButton();
}

// Picks the overlay, the view it points at and the two flags for a tool. Tools that are not listed
// have no guide.
void CutoutGuides::showToolGuide(CutoutMenuType type) {
    using T = CutoutMenuType;
    std::weak_ptr<CutoutGuides> weak = weak_from_this();
    // Makes the callback for a given flag. It stores just the pointer to the key, so the key's
    // text must still exist when the overlay closes.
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
        // Both brushes share one overlay flag but have a flip flag each. After the eraser's
        // overlay has been seen, choosing repair for the first time shows no overlay and only
        // flips the help button.
        guide = {Keys::kHasShowCutoutGuide2,
                 type == T::eraser ? Keys::kHasShowCutoutGuideEraser : Keys::kHasShowCutoutGuideRepair};
        overlay = ui::make<help::HelpTipsForEraserViewController>();
        overlay->setTargetView(m_views->eraserMenuView().sharedAs<ui::View>());
        break;
    case T::magic:
        guide = {Keys::kHasShowCutoutGuideMagic, Keys::kHasShowMagicHelpAnimation};
        overlay = ui::make<help::HelpTipsForMagicViewController>();
        overlay->setTargetView(m_views->magicMenu().sharedAs<ui::View>());
        break;
    case T::auto_:
        // The auto menu has the magic menu's frame.
        guide = {Keys::kHasShowCutoutGuideAuto, Keys::kHasShowAutoHelpAnimation};
        overlay = ui::make<help::HelpTipsForAutoViewController>();
        overlay->setTargetView(m_views->magicMenu().sharedAs<ui::View>());
        break;
    case T::lasso: {
        // Checked before the controller is built. The lasso has no flip flag, so its flip happens
        // only after its overlay closes.
        if (m_defaults->boolForKey(Keys::kHasShowCutoutGuide3).value_or(false))
            return;
        auto lasso = foundation::instantiateViewController<help::HelpTipsForLassoViewController>();
        lasso->setTargetView(m_owner->view());
        // Held weakly: the overlay is presented by the screen, so a strong hold would make a cycle.
        lasso->finished = [weak](bool) {
            if (auto self = weak.lock())
                self->flipHelpButton();
        };
        showTipsOverlay(Keys::kHasShowCutoutGuide3, lasso);
        return;
    }
    default:
        return;
    }

    overlay->finished = finishing(guide.flipKey);
    if (showTipsOverlay(guide.onceKey, overlay))
        return;
    // The overlay was seen earlier, so no callback will come to start the flip: it is done here,
    // once for each flag.
    if (!m_defaults->boolForKey(guide.flipKey).value_or(false)) {
        flipHelpButton();
        m_defaults->setBool(guide.flipKey, true);
        m_defaults->synchronize();
    }
}

// A request during a running flip is dropped. Two chains at once would mix their mirrorings and
// spoil the rhythm.
void CutoutGuides::flipHelpButton() {
    if (m_helpAniIng)
        return;
    m_helpAniIng = true;
    runHelpFlip(kFlipCount);
}

// Each flip mirrors the button; the third waits a moment, so the button flips twice, rests, flips twice.
void CutoutGuides::runHelpFlip(int remaining) {
    if (remaining == 0) {
        m_helpAniIng = false;
        return;
    }
    const double delay = remaining == kFlipCount - 2 ? kFlipPause : 0;
    std::weak_ptr<CutoutGuides> weak = weak_from_this();
    // The completion starts the next flip with one fewer remaining, so the flips run one after
    // another. If this object is gone the chain simply stops.
    ui::View::animate(
        kFlipDuration, delay, {},
        [weak] {
            if (auto self = weak.lock())
                self->m_views->helpButton().setTransform(
                    self->m_views->helpButton().transform().scaledBy(-1, 1));
        },
        [weak, remaining](bool) {
            if (auto self = weak.lock())
                self->runHelpFlip(remaining - 1);
        });
}

// Opens the help page that fits the selected tool. The click is tracked first, so it counts even
// for a tool that has no page.
void CutoutGuides::helpAction() {
    foundation::EventAnalytics::track(foundation::CutClick{"Q&A"});
    std::shared_ptr<ui::ViewController> page;
    switch (m_views->mainMenuView().selectType()) {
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
    m_owner->present(std::move(page), true);
}

} // namespace cutout
