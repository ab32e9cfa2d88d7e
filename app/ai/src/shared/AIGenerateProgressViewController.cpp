/*
 * Shows a waiting page over a parent while a generation job runs, stepping through a list of
 * messages on a timer. show() fills in the image, messages and callbacks, attaches the page as a
 * child and reports the ad stage as finished before it returns. The back action runs the cancel
 * callback first and then takes the page down, while an owner that is done with the page calls
 * leave() directly.
 */
#include <ai/shared/AIGenerateProgressViewController.h>

#include <foundation/AppConfig.h>
#include <foundation/ChildPage.h>
#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ToastUtil.h>
#include <foundation/ads/GADManager.h>

#include <ui/ImageView.h>
#include <ui/Label.h>

#include <core/DispatchQueue.h>

#include <gfx/Color.h>

namespace ai {

std::shared_ptr<AIGenerateProgressViewController>
AIGenerateProgressViewController::show(ui::ViewController& parent, Image image,
                                       std::optional<std::vector<std::string>> messages, Action adFinished,
                                       Action cancel) {
    // When offline, the caller gets null and neither callback runs.
    if (!foundation::AppConfig::shared().isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        return nullptr;
    }
    auto page = ui::make<AIGenerateProgressViewController>();
    // Without a list the defaults from the constructor stay; an empty list replaces them and
    // leaves the label blank.
    if (messages)
        page->messages = std::move(*messages);
    page->image = std::move(image);
    page->adFinished = std::move(adFinished);
    page->cancel = std::move(cancel);
    // Makes leave() remove the page from its parent instead of calling dismiss().
    page->isPresented = false;

    foundation::ChildPage::add(parent, page);

    // The ad stage ends as soon as the page is up; the caller may drop the page from this callback.
    auto keepAlive = page;
    if (page->adFinished)
        page->adFinished();
    return page;
}

std::vector<std::string> AIGenerateProgressViewController::defaultMessages() {
    using foundation::LanguageUtil;
    return {
        LanguageUtil::stringWithKey("ai_bg_loading_desc1") + " \U0001F60D",
        LanguageUtil::stringWithKey("ai_bg_loading_desc2") + " \U0001F389",
        LanguageUtil::stringWithKey("cartoon_loading_desc3") + "\U0001F381",
    };
}

AIGenerateProgressViewController::AIGenerateProgressViewController() : messages(defaultMessages()) {
    setInterfaceName("AIGenerateProgressViewController");
}

AIGenerateProgressViewController::~AIGenerateProgressViewController() {
    foundation::GADManager::removeBanners(m_adBannerView);
}

void AIGenerateProgressViewController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    if (imageView) {
        imageView->setImage(image);
        imageView->setBackgroundColor(
            foundation::ColorUtilities::dynamic(gfx::Color::grey(0.98), gfx::Color::white()));
    }
    refreshAdBanner();
    if (messageLabel)
        messageLabel->setText(messages.empty() ? std::string() : messages.front());
    showMessage(0);
}

// Shows one message and schedules the next, so the chain ends by itself: with three messages,
// showMessage(3) returns at the range check and the third text stays on screen. The weak reference
// keeps a pending timer from holding a closed page in memory.
void AIGenerateProgressViewController::showMessage(int index) {
    if (index < 0 || std::size_t(index) >= messages.size())
        return;
    if (messageLabel)
        messageLabel->setText(messages[std::size_t(index)]);
    auto weak = weakAs<AIGenerateProgressViewController>();
    core::DispatchQueue::main().asyncAfter(kMessageInterval, [weak, index] {
        if (auto self = weak.lock())
            self->showMessage(index + 1);
    });
}

void AIGenerateProgressViewController::back() {
    cancelAndClose();
}

void AIGenerateProgressViewController::cancelAndClose() {
    // The owner may let go of the page from its cancel callback.
    auto keepAlive = sharedAs<AIGenerateProgressViewController>();
    if (cancel)
        cancel();
    leave();
}

void AIGenerateProgressViewController::leave() {
    // Taking the page down may release the last outside reference, so a local one keeps it valid
    // until return.
    auto keepAlive = sharedAs<AIGenerateProgressViewController>();
    if (isPresented) {
        dismiss(true);
        return;
    }
    foundation::ChildPage::remove(*this);
}

} // namespace ai
