/*
 * Runs the step where the user picks an aspect ratio, frames the photo and goes on to the prompt
 * page. A choice in the ratio strip changes the crop frame and then refits the photo. Continuing
 * renders the framed part, and that rendering, not the original photo, goes to the prompt page and
 * later to the done handler. The photo and the connected views must be in place before
 * viewDidLoad. Callbacks hold the screen weakly and do nothing once it is gone.
 */
#include <ai/background/AIBackgroundAspectRatioView.h>
#include <ai/background/AIBackgroundPromptEditPresent.h>
#include <ai/background/AIBackgroundPromptEditViewController.h>
#include <ai/background/AIBackgroundResizeMaskView.h>
#include <ai/background/AIBackgroundResizeView.h>
#include <ai/background/AIBackgroundResizeViewController.h>

#include <aiservices/AIBackgroundServices.h>

#include <help/AvatarLoadingAnimation.h>

#include <foundation/AIBGPV.h>
#include <foundation/AspectSettingItemView.h>
#include <foundation/CanvasSetting.h>
#include <foundation/EventAnalytics.h>
#include <foundation/LanguageUtil.h>
#include <foundation/StatusConfig.h>
#include <foundation/ads/GADManager.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/NavigationController.h>

#include <gfx/Image.h>

namespace ai {

namespace {

using foundation::CanvasSetting;
using foundation::CanvasSettingType;
using foundation::LanguageUtil;

double aspectOf(const CanvasSetting& setting) {
    // A setting of type value uses its layout aspect. For other types a custom value wins if there
    // is one: layout aspect 1 with custom value 1.5 gives 1.5, and without a custom value it gives
    // 1.
    if (setting.type == CanvasSettingType::value)
        return setting.layoutAspect;
    return setting.customValue.value_or(setting.layoutAspect);
}

} // namespace

AIBackgroundResizeViewController::AIBackgroundResizeViewController() {
    setInterfaceName("AIBackgroundResizeViewController");
}

AIBackgroundResizeViewController::~AIBackgroundResizeViewController() {
    foundation::GADManager::removeBanners(m_adBannerView);
}

// Made on first use and then kept, so the completion in generate removes the same view that was
// added to the button.
const std::shared_ptr<help::AvatarLoadingAnimation>& AIBackgroundResizeViewController::loadingView() {
    if (!m_loadingView)
        m_loadingView = ui::make<help::AvatarLoadingAnimation>(gfx::Rect{0, 0, kLoadingSide, kLoadingSide});
    return m_loadingView;
}

void AIBackgroundResizeViewController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    if (titleLabel)
        titleLabel->setText(LanguageUtil::stringWithKey("text_resize"));
    if (guideLabel)
        guideLabel->setText(LanguageUtil::stringWithKey("guid_ai_bg_resize"));
    if (generateButton)
        generateButton->setTitle(LanguageUtil::stringWithKey("guide_continue"), ui::ControlState::Normal);

    auto self = weakAs<AIBackgroundResizeViewController>();
    // The screen holds the strip and the strip holds this callback, so a strong capture would form
    // a cycle.
    aspectRatioView->aspectChanged = [self](const CanvasSetting& setting) {
        auto screen = self.lock();
        if (!screen)
            return;
        // The crop must change before the refit, which reads the crop rectangle.
        screen->resizeView->resizeMaskView()->setAspect(aspectOf(setting));
        screen->resizeView->resetImageLayout();
    };
    // Guards the division: with no photo, or one without a size, the strip keeps the aspect it
    // already has. A 3000 x 2000 photo gives 1.5.
    if (image && image->size().width > 0 && image->size().height > 0) {
        aspectRatioView->originalAspect = image->size().width / image->size().height;
        aspectRatioView->updateOriginalAspect();
    }
    // The photo is handed over twice because the resize view clamps and renders its own image but
    // fits the one in its image view.
    resizeView->setImage(image);
    resizeView->imageView()->setImage(image);
    resizeView->resetImageLayout();
    // The canvas starts with the photo's own ratio, the item selected at first.
    resizeView->resizeMaskView()->setAspect(aspectRatioView->originalAspect);
    // The crop rectangle depends on the aspect just set, so the earlier fit no longer matches it.
    resizeView->resetImageLayout();

    refreshAdBanner();
    showGuideIfNeeded();
}

void AIBackgroundResizeViewController::viewWillAppear(bool animated) {
    foundation::BaseController::viewWillAppear(animated);
    foundation::EventAnalytics::track(foundation::AIBGPV{"AI_BGPV", "CropPage"});
}

void AIBackgroundResizeViewController::showGuideIfNeeded() {
    auto& status = foundation::StatusConfig::shared();
    // Read before the flag is set below; in the other order the guide would stay hidden even on
    // the first visit.
    const bool shown = status.hasShowAiBackgroundResizeGuide();
    if (blackMaskView)
        blackMaskView->setHidden(shown);
    if (guideContainerView)
        guideContainerView->setHidden(shown);
    // Set at once: the guide shows on the first visit only, whatever the user does there.
    status.setHasShowAiBackgroundResizeGuide(true);
}

void AIBackgroundResizeViewController::handleTap(ui::GestureRecognizer&) {
    if (blackMaskView)
        blackMaskView->setHidden(true);
    if (guideContainerView)
        guideContainerView->setHidden(true);
}

void AIBackgroundResizeViewController::backButtonClick() {
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

// Renders the placement and opens the prompt page with it. Until the rendering is back, the button
// shows the loading view and takes no taps, so a second tap cannot start a second rendering.
void AIBackgroundResizeViewController::generate() {
    const auto& loading = loadingView();
    generateButton->addSubview(loading);
    loading->setCenter(generateButton->bounds().center());
    generateButton->setUserInteractionEnabled(false);
    generateButton->setTitle("", ui::ControlState::Normal);

    auto self = weakAs<AIBackgroundResizeViewController>();
    // The completion may run before this call returns, when there is no photo or no crop size. The
    // busy state therefore has to be set up first, or the completion would clear it too early and
    // the button would stay locked.
    resizeView->renderPlacement([self](Image rendered) {
        auto screen = self.lock();
        if (!screen)
            return;
        screen->loadingView()->removeFromSuperview();
        screen->generateButton->setUserInteractionEnabled(true);
        screen->generateButton->setTitle(LanguageUtil::stringWithKey("guide_continue"),
                                         ui::ControlState::Normal);
        // The button is already restored here, so after a failed rendering the user can simply try
        // again.
        if (!rendered)
            return;
        screen->openPromptEdit(std::move(rendered));
    });
}

// Gives no key when the strip is missing or nothing is selected. Callers choose their own
// fallback: openPromptEdit puts in kOriginalRatio, while the done handler receives the empty value
// as it is.
std::optional<std::string> AIBackgroundResizeViewController::selectedTitleKey() const {
    const auto& selected = aspectRatioView ? aspectRatioView->selectedSetting() : nullptr;
    if (!selected || !selected->setting())
        return std::nullopt;
    return selected->setting()->titleKey;
}

void AIBackgroundResizeViewController::openPromptEdit(Image rendered) {
    const std::string ratio = selectedTitleKey().value_or(kOriginalRatio);
    // A maker supplied from outside decides which service the page gets; otherwise each prompt
    // page gets a new one.
    auto service = makeService ? makeService() : std::make_shared<aiservices::AIBackgroundServices>();
    auto page = ui::make<AIBackgroundPromptEditViewController>();
    page->present = std::make_shared<AIBackgroundPromptEditPresent>(ratio, std::move(service), rendered,
                                                                    std::nullopt, std::nullopt);
    auto self = weakAs<AIBackgroundResizeViewController>();
    // The closure keeps the rendering for the done handler, whereas the ratio key is read from the
    // strip only when the prompt page completes.
    page->complete = [self, rendered](std::vector<std::string> urls, std::string prompt, std::string path) {
        auto screen = self.lock();
        if (screen && screen->doneHandler)
            screen->doneHandler(*screen, std::move(urls), std::move(prompt), std::move(path), rendered,
                                screen->selectedTitleKey());
        // The step stays: the done handler decides where the flow goes.
        return false;
    };
    if (auto* navigation = navigationController())
        navigation->pushViewController(page, true);
}

} // namespace ai
