/*
 * Connects the prompt editing page to its presenter: user input goes to the presenter, and the
 * presenter answers through setters and the progress, error and result calls. The text field is
 * the source for the rest of the page, since the state of the button and the selected chips are
 * worked out from its text. Loading binds the presenter first and then sets up the controls and
 * the keyboard observers. The progress page is held weakly and replaced for a new run, while a
 * result goes to the opener's callback before the page is dismissed.
 */
#include <ai/AIAvatarGenerateButton.h>
#include <ai/AIAvatarPromptListView.h>
#include <ai/AIAvatarResultViewController.h>
#include <ai/AutoSizeTextView.h>
#include <ai/MakeGradientLayer.h>
#include <ai/shared/AIGenerateProgressViewController.h>
#include <ai/shared/AIPromptEditViewController.h>
#include <ai/shared/PromptItems.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>

#include <ui/CollectionView.h>
#include <ui/Constraint.h>
#include <ui/GradientLayer.h>
#include <ui/KeyboardNotifications.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/TextView.h>
#include <ui/Window.h>

#include <core/Notification.h>

namespace ai {

namespace {

// Given to the text view as its minimum; the interface also pins the field to a height of 120.
constexpr double kTextMinHeight = 120;

} // namespace

using foundation::KOServicesError;

AIPromptEditViewController::AIPromptEditViewController() {
    setInterfaceName("AIPromptEditViewController");
}

AIPromptEditViewController::~AIPromptEditViewController() = default;

// Decides whether showError() offers a retry. Cases not listed here, including ones added later,
// get none.
bool AIPromptEditViewController::canTryAgain(const KOServicesError& error) {
    switch (error.errorCase()) {
    case KOServicesError::Case::timeout:
    case KOServicesError::Case::uploadFailed:
    case KOServicesError::Case::serviceError:
    case KOServicesError::Case::outputEmpty:
        return true;
    default:
        return false;
    }
}

// Created on first use with the current interface style; traitCollectionDidChange() later
// recolours this same layer.
const std::shared_ptr<ui::GradientLayer>& AIPromptEditViewController::gradientLayer() {
    if (!m_gradientLayer)
        m_gradientLayer = makeGradientLayer(traitCollection().userInterfaceStyle);
    return m_gradientLayer;
}

void AIPromptEditViewController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    // setView() calls back at once to fill in the image and prompt, so the controls must already
    // be connected. It also runs before the text view gets its delegate below.
    if (m_present)
        m_present->setView(weakAs<AIPromptEditViewController>());

    // Index 0 puts the gradient behind the other sublayers.
    view()->layer()->insertSublayer(gradientLayer(), 0);
    if (promptTitleLabel)
        promptTitleLabel->setText(foundation::LanguageUtil::stringWithKey("edit_prompt") + " \u270F\uFE0F");
    auto weak = weakAs<AIPromptEditViewController>();
    if (promptListView) {
        promptListView->setDelegate(weak);
        promptListView->loadData(m_present && m_present->isAIBackground());
    }
    if (textView) {
        textView->setMinHeight(kTextMinHeight);
        textView->setDelegate(weak);
        textView->setPlaceholder(m_present ? m_present->defaultPrompt() : std::string());
        textView->setTintColor(foundation::ColorUtilities::mainColor());
        textView->updateViews();
    }
    if (generateButton) {
        generateButton->startGenerate = [weak] {
            if (auto self = weak.lock())
                self->startGenerate();
        };
        generateButton->updateTitles();
    }

    auto& center = core::NotificationCenter::defaultCenter();
    // Both observers hold the page weakly, so listening for the keyboard does not keep it alive.
    m_keyboardWillShow =
        center.addObserver(ui::keyboardWillShowNotification, [weak](const core::Notification& notification) {
            if (auto self = weak.lock())
                self->keyboardWillChange(notification, true);
        });
    m_keyboardWillHide =
        center.addObserver(ui::keyboardWillHideNotification, [weak](const core::Notification& notification) {
            if (auto self = weak.lock())
                self->keyboardWillChange(notification, false);
        });
}

void AIPromptEditViewController::viewWillAppear(bool animated) {
    foundation::BaseController::viewWillAppear(animated);
    if (m_log)
        m_log->logPageEvent();
}

void AIPromptEditViewController::viewDidLayoutSubviews() {
    foundation::BaseController::viewDidLayoutSubviews();
    const auto bounds = view()->bounds();
    // The gradient is a bare layer without constraints, so its frame is set again after each
    // layout.
    gradientLayer()->setFrame({0, 0, bounds.width(), bounds.height()});
}

void AIPromptEditViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    foundation::BaseController::traitCollectionDidChange(previous);
    setGradientColors(*gradientLayer(), traitCollection().userInterfaceStyle);
}

void AIPromptEditViewController::keyboardWillChange(const core::Notification& notification, bool showing) {
    if (!bottomConstraint)
        return;
    // The constant is the gap between the input area and the bottom of the page: a keyboard 300
    // high lifts the area by 300. Hiding, or a notification without keyboard details, brings it
    // back to 0.
    double height = 0;
    if (showing) {
        if (auto info = ui::KeyboardInfo::from(notification))
            height = info->endFrame.height();
    }
    bottomConstraint->setConstant(height);
    view()->layoutIfNeeded();
}

void AIPromptEditViewController::startGenerate() {
    if (!m_present)
        return;
    if (m_log)
        m_log->logGenerateEvent();
    // Without a text view no text is passed and the presenter stops there. The event above is
    // logged before the presenter checks the network, so attempts made offline are logged too.
    m_present->generate(textView && textView->textView() ? std::optional(textView->textView()->text())
                                                         : std::nullopt);
}

void AIPromptEditViewController::back() {
    auto weak = weakAs<AIPromptEditViewController>();
    // close runs once the dismissal completes, and is skipped if the page is gone by then.
    dismiss(true, [weak] {
        auto self = weak.lock();
        if (self && self->close)
            self->close();
    });
}

void AIPromptEditViewController::setPrompt(std::optional<std::string> text) {
    if (textView)
        textView->showText(text);
    // The chips take their selected state from the text through isPromptSelected(), so they must
    // be reloaded when the text is replaced.
    if (promptListView)
        promptListView->collectionView()->reloadData();
}

void AIPromptEditViewController::setGenerateEnabled(bool enabled) {
    if (generateButton)
        generateButton->setTakesTaps(enabled);
}

void AIPromptEditViewController::showProgress(Image image, std::vector<std::string> messages,
                                              Action adFinished, Action cancel) {
    if (auto* window = view()->window()) {
        if (auto* responder = window->firstResponder())
            responder->resignFirstResponder();
    }
    // One progress page at a time: while an earlier one is alive it stays, and the new callbacks
    // are not used.
    if (m_loadingVC.lock())
        return;
    // show() returns null when offline, which leaves m_loadingVC empty.
    m_loadingVC = AIGenerateProgressViewController::show(*this, std::move(image), std::move(messages),
                                                         std::move(adFinished), std::move(cancel));
}

void AIPromptEditViewController::hideProgress() {
    auto page = m_loadingVC.lock();
    if (!page)
        return;
    // Forgotten before it leaves, so a retry can open a new page even if something still holds the
    // old one.
    m_loadingVC.reset();
    page->leave();
}

void AIPromptEditViewController::showError(const KOServicesError& error) {
    if (!canTryAgain(error)) {
        AIAvatarResultViewController::show(*this, false, {}, {});
        return;
    }
    // The error page may outlive the presenter, so its callbacks hold it weakly. Retrying starts a
    // new job, which opens a fresh progress page.
    std::weak_ptr<AIPromptEditPresent> weak = m_present;
    AIAvatarResultViewController::show(
        *this, true,
        [weak] {
            if (auto present = weak.lock())
                present->retry();
        },
        [weak] {
            if (auto present = weak.lock())
                present->cancel();
        });
}

void AIPromptEditViewController::showResult(std::vector<std::string> imageURLs, std::string prompt,
                                            std::string originalImagePath) {
    // The opener may let go of the page from its callback.
    auto keepAlive = sharedAs<AIPromptEditViewController>();
    if (complete)
        complete(std::move(imageURLs), std::move(prompt), std::move(originalImagePath));
    dismiss(true);
}

void AIPromptEditViewController::autoSizeTextViewDidChange(AutoSizeTextView& field) {
    std::optional<std::string> text;
    if (const auto& input = field.textView())
        text = input->text();
    // A missing or empty text turns the button off, the same rule the presenter applies in
    // configureView().
    setGenerateEnabled(text && !text->empty());
    if (promptListView)
        promptListView->collectionView()->reloadData();
    if (promptChanged)
        promptChanged(text);
}

void AIPromptEditViewController::didSelectPrompt(AIAvatarPromptListView&, const std::string& prompt) {
    if (textView)
        textView->appendPrompt(prompt);
}

bool AIPromptEditViewController::isPromptSelected(AIAvatarPromptListView&, const std::string& prompt) {
    // Without a text view no chip counts as selected.
    return textView && textView->textView() && isPromptItem(textView->textView()->text(), prompt);
}

} // namespace ai
