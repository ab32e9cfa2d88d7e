/*
 * Shows the generated backgrounds and links the user's actions with the presenter. The presenter
 * holds the data and is the preview's data source; button actions go to it, and it answers through
 * the page's view functions, which skip views that are not connected. Pages should come from make,
 * which creates the presenter before the view loads. Generating is allowed only while the page is
 * fully on screen. Progress, error, prompt and preview screens are opened from here, with
 * callbacks that hold the presenter weakly.
 */
#include <ai/AIAvatarGenerateButton.h>
#include <ai/AIAvatarResultViewController.h>
#include <ai/AIRoutes.h>
#include <ai/MakeGradientLayer.h>
#include <ai/background/AIBackgroundPromptEditPresent.h>
#include <ai/background/AIBackgroundResultPresent.h>
#include <ai/background/AIBackgroundResultViewController.h>
#include <ai/expand/AIExpandViewController.h>
#include <ai/shared/AIGenerateProgressViewController.h>
#include <ai/shared/AIPromptEditViewController.h>

#include <photos/PreviewResultView.h>

#include <cutout/CutoutPreviewController.h>

#include <aiservices/AIBackgroundServices.h>

#include <foundation/DiscardAlert.h>
#include <foundation/EventCatalogue.h>
#include <foundation/KOAnimationView.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkImageView.h>

#include <ui/AlertController.h>
#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/GradientLayer.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/NavigationController.h>

#include <gfx/Image.h>

#include <core/UpperCased.h>

#include <utility>

namespace ai {

namespace {

using foundation::LanguageUtil;

constexpr double kAnimationCornerRadius = 16;

} // namespace

std::shared_ptr<AIBackgroundResultViewController>
AIBackgroundResultViewController::make(Image originalImage, std::string ratio,
                                       std::optional<std::string> originalImagePath,
                                       std::optional<std::string> prompt, std::vector<std::string> imageURLs,
                                       std::function<void()> shouldPopToRoot, ServiceMaker makeService) {
    auto page = ui::make<AIBackgroundResultViewController>();
    // The maker is called here, before it is moved into the page below. The page keeps it to
    // create a separate service for each prompt editor.
    auto service = makeService ? makeService() : std::make_shared<aiservices::AIBackgroundServices>();
    page->m_present = std::make_shared<AIBackgroundResultPresent>(
        std::move(ratio), std::move(service), std::move(originalImage), std::move(originalImagePath),
        std::move(prompt), std::move(imageURLs));
    page->m_makeService = std::move(makeService);
    page->shouldPopToRoot = std::move(shouldPopToRoot);
    return page;
}

AIBackgroundResultViewController::AIBackgroundResultViewController() {
    setInterfaceName("AIBackgroundResultViewController");
}

AIBackgroundResultViewController::~AIBackgroundResultViewController() = default;

// Created on first use, because loading, layout and appearance changes all ask for it and must get
// the same layer.
const std::shared_ptr<ui::GradientLayer>& AIBackgroundResultViewController::gradientLayer() {
    if (!m_gradientLayer)
        m_gradientLayer = makeGradientLayer(traitCollection().userInterfaceStyle);
    return m_gradientLayer;
}

void AIBackgroundResultViewController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    // Index 0 puts the gradient beneath the layers of the other views.
    view()->layer()->insertSublayer(gradientLayer(), 0);
    if (promptTitleLabel)
        promptTitleLabel->setText(LanguageUtil::stringWithKey("edit_prompt") + " \u270F\uFE0F");
    if (saveButton)
        saveButton->setTitle(core::upperCased(LanguageUtil::stringWithKey("save")), ui::ControlState::Normal);

    // The page holds these views and they hold the callbacks, so the page is captured weakly.
    auto weak = weakAs<AIBackgroundResultViewController>();
    if (generateView) {
        generateView->startGenerate = [weak] {
            if (auto self = weak.lock())
                self->startGenerate();
        };
        generateView->updateTitles();
    }
    if (preview) {
        preview->delegate = weak;
        // Has to be set before reloadData, which fills the preview from it.
        preview->dataSource = m_present;
        preview->reloadData(std::nullopt);
        if (const auto& compare = preview->compareButton) {
            // Comparing lasts as long as the button is held down.
            compare->addTarget(*this, &AIBackgroundResultViewController::comparedButtonTouchDown,
                               ui::ControlEvent::TouchDown);
            // A touch can end inside the button, outside it or by being cancelled. If one of these
            // were left out, the comparison would not be ended after such a touch.
            for (auto event : {ui::ControlEvent::TouchUpInside, ui::ControlEvent::TouchUpOutside,
                               ui::ControlEvent::TouchCancel})
                compare->addTarget(*this, &AIBackgroundResultViewController::comparedButtonTouchEnd, event);
        }
    }
    // Connected after the preview and the buttons are set up, so whatever the presenter then calls
    // on the page finds them ready.
    if (m_present)
        m_present->setView(weakAs<AIBackgroundResultViewController>());
    if (animationView) {
        animationView->layer()->setCornerRadius(kAnimationCornerRadius);
        // Without clipping, the animation's content would show beyond the rounded corners.
        animationView->setClipsToBounds(true);
        animationView->play("Expand/Button", "animation");
    }
}

void AIBackgroundResultViewController::viewWillAppear(bool animated) {
    foundation::BaseController::viewWillAppear(animated);
    if (m_present)
        m_present->logPageEvent();
}

void AIBackgroundResultViewController::viewIsAppearing(bool animated) {
    foundation::BaseController::viewIsAppearing(animated);
    // The callback is not cleared after use, so it runs each time the page appears, also on the
    // return from a covering screen. It must cope with being called again.
    if (shouldPopToRoot)
        shouldPopToRoot();
}

void AIBackgroundResultViewController::viewDidAppear(bool animated) {
    foundation::BaseController::viewDidAppear(animated);
    // Set once the transition is finished and cleared as soon as the page starts to leave, so taps
    // during either animation do not start a generation.
    canStartGenerate = true;
}

void AIBackgroundResultViewController::viewWillDisappear(bool animated) {
    foundation::BaseController::viewWillDisappear(animated);
    canStartGenerate = false;
}

void AIBackgroundResultViewController::viewDidLayoutSubviews() {
    foundation::BaseController::viewDidLayoutSubviews();
    const auto bounds = view()->bounds();
    // A sublayer does not follow the size of its view, so it is resized on every layout pass, for
    // instance after a rotation.
    gradientLayer()->setFrame({0, 0, bounds.width(), bounds.height()});
    if (preview)
        preview->setNeedsLayout();
}

void AIBackgroundResultViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    foundation::BaseController::traitCollectionDidChange(previous);
    // Recolours the existing layer, which keeps its place beneath the other views.
    setGradientColors(*gradientLayer(), traitCollection().userInterfaceStyle);
}

// ---- actions --------------------------------------------------------------------------------------------

void AIBackgroundResultViewController::startGenerate() {
    // A tap that lands while another screen covers the page starts nothing.
    if (!canStartGenerate || !m_present || !preview)
        return;
    // The result shown at the moment of the tap is the one the presenter is told about.
    m_present->generateAgain(preview->currentIndex);
}

void AIBackgroundResultViewController::editPromptButtonClick() {
    if (m_present && preview)
        m_present->editPrompt(preview->currentIndex);
}

// Opens the expand screen with the picture now in the preview's image view. Both checks come
// before the page view reset, so nothing is changed if the screen cannot be opened.
void AIBackgroundResultViewController::showExpand() {
    auto image = preview && preview->imageView ? preview->imageView->image() : nullptr;
    if (!image)
        return;
    auto* navigation = navigationController();
    if (!navigation)
        return;
    foundation::AIExpandPV::resetPageViews();
    auto screen = ui::make<AIExpandViewController>();
    screen->originalImage = std::move(image);
    screen->isFromAIBackground = true;
    navigation->pushViewController(screen, true);
}

void AIBackgroundResultViewController::saveButtonClick() {
    // With no picture for the current result nothing happens at all: no save event is logged and
    // no save page opens.
    auto image = preview ? preview->image(preview->currentIndex) : nullptr;
    if (!image)
        return;
    if (m_present)
        m_present->logSaveEvent();
    // Without a presenter the page has no feature to name; the save page then comes from AI background.
    pushSavePage(*this, std::move(image),
                 m_present ? m_present->pageFrom() : foundation::OperationEntry::aiBackground);
}

// Does not leave the page directly but asks first, through an alert with a cancel and an exit
// choice.
void AIBackgroundResultViewController::back() {
    present(foundation::DiscardAlert::make(*this, LanguageUtil::stringWithKey("discard_title_edit"),
                                           LanguageUtil::stringWithKey("cancel"),
                                           LanguageUtil::stringWithKey("text_exit"),
                                           ui::AlertController::Style::Alert),
            true);
}

void AIBackgroundResultViewController::comparedButtonTouchDown() {
    if (m_present)
        m_present->compareBegan();
}

void AIBackgroundResultViewController::comparedButtonTouchEnd() {
    if (m_present)
        m_present->compareEnded();
}

// ---- AIGenerateResultView -------------------------------------------------------------------------------

void AIBackgroundResultViewController::setAspectRatio(double ratio) {
    if (preview)
        preview->setContentAspectRatio(ratio);
}

// The addresses passed in are not used: the preview reads them again from its data source. The
// presenter must therefore have stored its new list before calling this; showResults works the
// same way.
void AIBackgroundResultViewController::reloadResults(const std::vector<std::string>&,
                                                     std::optional<int> selectedIndex) {
    if (preview)
        preview->reloadData(selectedIndex);
}

void AIBackgroundResultViewController::setPromptText(const std::string& text) {
    if (promptValueLabel)
        promptValueLabel->setText(text);
}

// Nothing is shown or hidden here; the flag decides whether the generate button takes taps.
void AIBackgroundResultViewController::setPromptVisible(bool visible) {
    if (generateView)
        generateView->setTakesTaps(visible);
}

void AIBackgroundResultViewController::setResultStatus(photos::ResultImageStatus status, int index) {
    if (preview)
        preview->setStatus(status, index);
}

void AIBackgroundResultViewController::setResultURL(std::optional<std::string> url, int index) {
    if (preview)
        preview->setURL(std::move(url), index);
}

// Opens the progress page, or keeps the one already open. In the second case the new image,
// messages and callbacks are dropped and those of the first call stay in force. The page is
// referenced weakly, so once it is gone the next call opens a new one.
void AIBackgroundResultViewController::showProgress(Image image, std::vector<std::string> messages,
                                                    Action adFinished, Action cancel) {
    if (!m_loadingVC.lock())
        m_loadingVC = AIGenerateProgressViewController::show(*this, std::move(image), std::move(messages),
                                                             std::move(adFinished), std::move(cancel));
    // Checked again because opening may have produced no page. The event is logged on each call
    // that finds a page, whether new or already open.
    if (m_loadingVC.lock() && m_present)
        m_present->logProcessPageEvent();
}

void AIBackgroundResultViewController::hideProgress() {
    // The local pointer keeps the page alive for leave(). The member is cleared first, so a
    // showProgress call arriving while the page leaves would open a new one instead of reusing it.
    auto page = m_loadingVC.lock();
    m_loadingVC.reset();
    if (page)
        page->leave();
}

void AIBackgroundResultViewController::showError(const foundation::KOServicesError& error) {
    // Errors that cannot be retried get the failure page with empty handlers, since there is
    // nothing to repeat or cancel.
    if (!AIPromptEditViewController::canTryAgain(error)) {
        AIAvatarResultViewController::show(*this, false, {}, {});
        return;
    }
    // The failure page stores these callbacks and may outlast the presenter, which is why each one
    // looks it up before use.
    std::weak_ptr<AIBackgroundResultPresent> weak = m_present;
    AIAvatarResultViewController::show(
        *this, true,
        [weak] {
            if (auto owner = weak.lock())
                owner->retry();
        },
        [weak] {
            if (auto owner = weak.lock())
                owner->cancel();
        });
}

void AIBackgroundResultViewController::showResults(const std::vector<std::string>&,
                                                   std::optional<int> selectedIndex) {
    if (preview)
        preview->reloadData(selectedIndex);
}

void AIBackgroundResultViewController::showPromptEditor(Image image, std::optional<std::string> ratio,
                                                        std::optional<std::string> originalImagePath,
                                                        std::optional<std::string> prompt,
                                                        PromptChanged promptChanged,
                                                        PromptComplete complete) {
    // Each editor gets a service of its own, so its requests are kept apart from those of the
    // presenter behind this page.
    auto service = m_makeService ? m_makeService() : std::make_shared<aiservices::AIBackgroundServices>();
    auto presenter = std::make_shared<AIBackgroundPromptEditPresent>(
        ratio.value_or("Original"), std::move(service), std::move(image), std::move(originalImagePath),
        std::move(prompt));
    auto page = AIPromptEditViewController::make(std::move(presenter));
    // Both callbacks are set before the page is presented, so no change or result can come too
    // early for them.
    page->promptChanged = std::move(promptChanged);
    page->complete = std::move(complete);
    page->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    present(page, true);
}

// Swaps the two image views by giving them opposite hidden flags: with shown true the original is
// visible and the result hidden, with false the reverse.
void AIBackgroundResultViewController::showOriginal(bool shown) {
    if (!preview)
        return;
    if (preview->originalImageView)
        preview->originalImageView->setHidden(!shown);
    if (preview->imageView)
        preview->imageView->setHidden(shown);
}

// ---- PreviewResultViewDelegate --------------------------------------------------------------------------

void AIBackgroundResultViewController::showPreview(photos::PreviewResultView& view, int) {
    // The index passed by the delegate call is ignored in favour of the view's current one. If
    // there is no image for it yet, no preview opens.
    auto image = view.image(view.currentIndex);
    if (!image)
        return;
    auto page = ui::make<cutout::CutoutPreviewController>();
    page->setOnlyScale(true);
    page->setContentInsert(0);
    page->setImage(std::move(image));
    page->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    present(page, true);
}

bool AIBackgroundResultViewController::shouldSelect(photos::PreviewResultView&, int index,
                                                    std::optional<photos::ResultImageStatus> status) {
    // Without a presenter there is nobody to object, so selection is allowed.
    return m_present ? m_present->shouldSelectResult(index, status) : true;
}

} // namespace ai
