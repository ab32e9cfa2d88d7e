/*
 * Runs the page where a prompt for an AI background is typed or picked from a list and then sent
 * off. User actions go to `present`, which is given this page as its view in viewDidLoad and so
 * must be set before that. The text field is the source of truth for the prompt: picks are
 * appended to it, and the list works out its selected entries from its text. Generation can start
 * just between viewDidAppear and viewWillDisappear.
 */
#include <ai/AIAvatarGenerateButton.h>
#include <ai/AIAvatarPromptListView.h>
#include <ai/AIAvatarResultViewController.h>
#include <ai/AutoSizeTextView.h>
#include <ai/MakeGradientLayer.h>
#include <ai/background/AIBackgroundPromptEditViewController.h>
#include <ai/shared/AIGenerateProgressViewController.h>
#include <ai/shared/AIPromptEditViewController.h>
#include <ai/shared/PromptItems.h>

#include <foundation/AIBGPV.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EventAnalytics.h>
#include <foundation/ExitMark.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ads/GADManager.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/Constraint.h>
#include <ui/ControlState.h>
#include <ui/GradientLayer.h>
#include <ui/ImageView.h>
#include <ui/KeyboardNotifications.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/NavigationController.h>
#include <ui/TextView.h>
#include <ui/Window.h>

#include <gfx/Color.h>

#include <core/Notification.h>

#include <algorithm>

namespace ai {

namespace {

constexpr double kImageRadius = 16;

void trackPageView(const char* content) {
    foundation::EventAnalytics::track(foundation::AIBGPV{"AI_BGPV", content});
}

} // namespace

using foundation::KOServicesError;

AIBackgroundPromptEditViewController::AIBackgroundPromptEditViewController() {
    setInterfaceName("AIBackgroundPromptEditViewController");
}

AIBackgroundPromptEditViewController::~AIBackgroundPromptEditViewController() {
    foundation::GADManager::removeBanners(m_adBannerView);
}

// Built on first use because viewDidLoad, the layout pass and trait changes all ask for it; they
// must share one layer, the one inserted into the view.
const std::shared_ptr<ui::GradientLayer>& AIBackgroundPromptEditViewController::gradientLayer() {
    if (!m_gradientLayer)
        m_gradientLayer = makeGradientLayer(traitCollection().userInterfaceStyle);
    return m_gradientLayer;
}

void AIBackgroundPromptEditViewController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    // The page holds the presenter, so the presenter gets a weak reference back; two strong ones
    // would keep both alive.
    if (present)
        present->setView(weakAs<AIBackgroundPromptEditViewController>());

    // Index 0 places the gradient beneath the layers of the page's own views.
    view()->layer()->insertSublayer(gradientLayer(), 0);
    if (backButton)
        foundation::ExitMark::apply(*backButton, "result_back");
    if (promptTitleLabel)
        promptTitleLabel->setText(foundation::LanguageUtil::stringWithKey("edit_prompt") + " \u270F\uFE0F");
    auto weak = weakAs<AIBackgroundPromptEditViewController>();
    if (promptListView) {
        promptListView->setDelegate(weak);
        promptListView->loadData(true);
    }
    if (textView) {
        textView->setMaxHeight(kTextMaxHeight);
        if (const auto& input = textView->textView())
            input->setScrollEnabled(true);
        textView->updateHeight();
        textView->setMinHeight(kTextMinHeight);
        textView->setDelegate(weak);
        textView->setPlaceholder(foundation::LanguageUtil::stringWithKey("hint_edit_bg_prompt"));
        textView->setTintColor(foundation::ColorUtilities::mainColor());
        textView->updateViews();
    }
    if (inputImageView) {
        inputImageView->layer()->setCornerRadius(kImageRadius);
        inputImageView->setClipsToBounds(true);
        inputImageView->setBackgroundColor(
            foundation::ColorUtilities::dynamic(gfx::Color::rgb(0.98, 0.98, 0.98), gfx::Color::white()));
    }
    if (generateButton) {
        // The button stores this closure and the page holds the button, hence the weak capture.
        generateButton->startGenerate = [weak] {
            if (auto self = weak.lock())
                self->startGenerate();
        };
        generateButton->updateTitles();
    }

    // The closure holds the page weakly, so a notification that arrives once the page is gone does
    // nothing.
    m_keyboardDidShow = core::NotificationCenter::defaultCenter().addObserver(
        ui::keyboardDidShowNotification, [weak](const core::Notification& notification) {
            if (auto self = weak.lock())
                self->keyboardDidShow(notification);
        });
    refreshAdBanner();
}

void AIBackgroundPromptEditViewController::viewWillAppear(bool animated) {
    foundation::BaseController::viewWillAppear(animated);
    if (present)
        trackPageView("PromptPage");
}

void AIBackgroundPromptEditViewController::viewDidAppear(bool animated) {
    foundation::BaseController::viewDidAppear(animated);
    // Set when the transition has finished and cleared as soon as leaving begins, so a tap during
    // either animation starts no generation.
    canStartGenerate = true;
}

void AIBackgroundPromptEditViewController::viewWillDisappear(bool animated) {
    foundation::BaseController::viewWillDisappear(animated);
    canStartGenerate = false;
}

void AIBackgroundPromptEditViewController::viewDidLayoutSubviews() {
    foundation::BaseController::viewDidLayoutSubviews();
    const auto bounds = view()->bounds();
    // The gradient is a bare layer that no constraint sizes, so its frame has to follow the view
    // here.
    gradientLayer()->setFrame({0, 0, bounds.width(), bounds.height()});
}

void AIBackgroundPromptEditViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    foundation::BaseController::traitCollectionDidChange(previous);
    // Recolours the existing layer when light or dark mode changes, rather than building a second
    // one.
    setGradientColors(*gradientLayer(), traitCollection().userInterfaceStyle);
}

// A touch that reaches the page itself ends editing in whichever view has the focus, and so closes
// the keyboard.
void AIBackgroundPromptEditViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    foundation::BaseController::touchesBegan(touches, event);
    if (auto* window = view()->window()) {
        if (auto* responder = window->firstResponder())
            responder->resignFirstResponder();
    }
}

void AIBackgroundPromptEditViewController::keyboardDidShow(const core::Notification& notification) {
    if (!textView)
        return;
    double keyboardTop = 0;
    if (auto info = ui::KeyboardInfo::from(notification))
        keyboardTop = info->endFrame.minY();
    // Converts the field's top edge to the page's coordinates and measures the room down to the
    // keyboard. With the keyboard at 500 and the field at 380, the field may grow to 120 less
    // kKeyboardGap.
    const double textTop = textView->convert(textView->bounds(), view().get()).minY();
    const double room = keyboardTop - textTop - kKeyboardGap;
    // No room at all leaves the field at no height rather than a negative one.
    textView->setMaxHeight(std::max(0.0, room));
    if (const auto& input = textView->textView())
        input->setScrollEnabled(room > 0);
    // The new limit must be set before the height is worked out again, and the layout pass then
    // applies it at once.
    textView->updateHeight();
    view()->layoutIfNeeded();
}

void AIBackgroundPromptEditViewController::startGenerate() {
    if (!canStartGenerate || !present)
        return;
    // A missing text view sends nullopt, which the presenter can tell from the empty string of an
    // empty field.
    present->generate(textView && textView->textView() ? std::optional(textView->textView()->text())
                                                       : std::nullopt);
}

void AIBackgroundPromptEditViewController::back() {
    // A page inside a navigation controller is popped; without one it is dismissed as a presented
    // page.
    if (auto* navigation = navigationController()) {
        navigation->popViewController(true);
        return;
    }
    dismiss(true);
}

std::shared_ptr<ui::Constraint>
AIBackgroundPromptEditViewController::replaceAspect(const std::shared_ptr<ui::Constraint>& old,
                                                    ui::View& view, double ratio) {
    // The ratio changes by swapping constraints. The old one is switched off first, so two
    // different ratios are not active together. The caller must store the returned constraint, or
    // the next call cannot switch it off. Width is ratio times height: a ratio of 1.5 at height
    // 200 asks for a width of 300. The low priority lets required size limits win.
    if (old)
        old->setActive(false);
    auto aspect = view.widthAnchor().constraintEqualTo(view.heightAnchor(), ratio, 0);
    aspect->setPriority(ui::LayoutPriority::defaultLow);
    aspect->setActive(true);
    return aspect;
}

void AIBackgroundPromptEditViewController::setAspectRatio(double ratio) {
    if (previewContainerView)
        aspectRatioConstraint = replaceAspect(aspectRatioConstraint, *previewContainerView, ratio);
    if (inputImageView)
        inputImageViewConstraint = replaceAspect(inputImageViewConstraint, *inputImageView, ratio);
    view()->layoutIfNeeded();
}

void AIBackgroundPromptEditViewController::setOriginalImage(Image image) {
    if (inputImageView)
        inputImageView->setImage(std::move(image));
}

void AIBackgroundPromptEditViewController::setPrompt(std::optional<std::string> text) {
    if (textView)
        textView->showText(text);
    // The selected marks come from isPromptSelected, which reads the text, so the list has to ask
    // again after the text was replaced.
    if (promptListView)
        promptListView->collectionView()->reloadData();
}

void AIBackgroundPromptEditViewController::setGenerateEnabled(bool enabled) {
    if (generateButton)
        generateButton->setTakesTaps(enabled);
}

void AIBackgroundPromptEditViewController::showProgress(Image image, std::vector<std::string> messages,
                                                        Action adFinished, Action cancel) {
    // The pop gesture stays off until hideProgress, so a swipe cannot leave the page while the
    // work runs.
    m_canPopByGestureRecognizer = false;
    // If a progress page is still alive it stays, and the new image, messages and actions are
    // dropped; a second page is not stacked on it.
    if (!m_loadingVC.lock())
        m_loadingVC = AIGenerateProgressViewController::show(*this, std::move(image), std::move(messages),
                                                             std::move(adFinished), std::move(cancel));
    if (present)
        trackPageView("ProcessPage");
}

void AIBackgroundPromptEditViewController::hideProgress() {
    m_canPopByGestureRecognizer = true;
    auto page = m_loadingVC.lock();
    // The member is cleared before leave() runs, so a showProgress call made from within it would
    // open a new page.
    m_loadingVC.reset();
    if (page)
        page->leave();
}

void AIBackgroundPromptEditViewController::showError(const KOServicesError& error) {
    // An error that cannot be retried gets the failure page with empty actions.
    if (!AIPromptEditViewController::canTryAgain(error)) {
        AIAvatarResultViewController::show(*this, false, {}, {});
        return;
    }
    // The actions hold the presenter weakly and leave this controller out, so an open result page
    // keeps neither alive. The first action retries, the second cancels the job.
    std::weak_ptr<AIPromptEditPresent> weak = present;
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

void AIBackgroundPromptEditViewController::showResult(std::vector<std::string> imageURLs, std::string prompt,
                                                      std::string originalImagePath) {
    // The complete callback may drop the last other reference to this page; the local one keeps it
    // valid until dismiss has returned.
    auto keepAlive = sharedAs<AIBackgroundPromptEditViewController>();
    // The callback decides what happens next: true dismisses the page, while false, or no
    // callback, leaves it open.
    if (complete && complete(std::move(imageURLs), std::move(prompt), std::move(originalImagePath)))
        dismiss(true);
}

// Runs on text edits: an empty field disables the button, and the list is reloaded because its
// selected marks depend on the text.
void AIBackgroundPromptEditViewController::autoSizeTextViewDidChange(AutoSizeTextView& field) {
    const auto& input = field.textView();
    setGenerateEnabled(input && !input->text().empty());
    if (promptListView)
        promptListView->collectionView()->reloadData();
}

void AIBackgroundPromptEditViewController::didSelectPrompt(AIAvatarPromptListView&,
                                                           const std::string& prompt) {
    if (textView)
        textView->appendPrompt(prompt);
}

// Without a text view nothing counts as selected; otherwise isPromptItem decides from the current
// text.
bool AIBackgroundPromptEditViewController::isPromptSelected(AIAvatarPromptListView&,
                                                            const std::string& prompt) {
    return textView && textView->textView() && isPromptItem(textView->textView()->text(), prompt);
}

} // namespace ai
