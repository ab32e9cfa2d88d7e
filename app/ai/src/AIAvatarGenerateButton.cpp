/*
 * Passes a tap on the generate button through a veto, a count of tries and a network check before
 * the page's startGenerate callback runs. An offline tap shows a toast, uses up one try and turns
 * the title into a retry; an online one starts the generation and restores the title. The count in
 * canTryCount carries over from tap to tap.
 */
#include <ai/AIAvatarGenerateButton.h>

#include <foundation/AppConfig.h>
#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ToastUtil.h>

#include <ui/Button.h>
#include <ui/ControlState.h>

namespace ai {

namespace {

constexpr double kMaskAlpha = 0.6;

} // namespace

void AIAvatarGenerateButton::setupUI() {
    XibView::setupUI();
    if (buttonMaskView)
        buttonMaskView->setBackgroundColor(
            foundation::ColorUtilities::background3().withAlphaComponent(kMaskAlpha));
}

void AIAvatarGenerateButton::updateTitles() {
    if (generateButton)
        generateButton->setTitle(foundation::LanguageUtil::stringWithKey("text_generate"),
                                 ui::ControlState::Normal);
}

void AIAvatarGenerateButton::setTakesTaps(bool takes) {
    setUserInteractionEnabled(takes);
    if (buttonMaskView)
        buttonMaskView->setHidden(takes);
}

void AIAvatarGenerateButton::generateButtonClick() {
    generate();
}

void AIAvatarGenerateButton::generate() {
    // The page may take the button away while it starts the generation.
    auto keepAlive = sharedAs<AIAvatarGenerateButton>();
    if (buttonShouldClick && !buttonShouldClick())
        return;
    // With the tries used up, the callback runs without the network check, so the page has to cope
    // with being offline. The count then starts over: after kAttempts more offline taps, the next
    // tap comes here again.
    if (canTryCount < 1) {
        if (startGenerate)
            startGenerate();
        canTryCount = kAttempts;
        return;
    }
    if (!foundation::AppConfig::shared().isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        failGenerating();
        return;
    }
    if (startGenerate)
        startGenerate();
    finishGenerating();
}

void AIAvatarGenerateButton::finishGenerating() {
    if (!generateButton)
        return;
    generateButton->setEnabled(true);
    updateTitles();
}

void AIAvatarGenerateButton::failGenerating() {
    --canTryCount;
    if (!generateButton)
        return;
    generateButton->setEnabled(true);
    generateButton->setTitle(foundation::LanguageUtil::stringWithKey("retry"), ui::ControlState::Normal);
}

} // namespace ai
