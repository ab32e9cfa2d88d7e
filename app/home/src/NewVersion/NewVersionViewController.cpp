/*
 * Offers an app update as a card over the current screen. showIfNeeded compares the versions,
 * skips one that was already announced and presents the page without animation, as the page fades
 * and grows its card in by itself. The close button shrinks the card away before the page is
 * dismissed, while the update button opens the store page and then dismisses. The outlets are used
 * unchecked from viewDidLoad on, so the interface must have connected them by then.
 */
#include <home/NewVersion/NewVersionViewController.h>

#include <foundation/AppConfig.h>
#include <foundation/CardAnimation.h>
#include <foundation/CompareVersion.h>
#include <foundation/LanguageUtil.h>

#include <ui/Application.h>
#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/ShapeLayer.h>
#include <ui/View.h>

#include <gfx/RectCorner.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/URL.h>
#include <core/UserDefaults.h>

#include <algorithm>
#include <string>
#include <vector>

namespace home {

NewVersionViewController::NewVersionViewController(foundation::AppConfig* config) : m_config(config) {
    setInterfaceName("NewVersionViewController");
}

// A page made without a config falls back to the shared one at each use.
foundation::AppConfig& NewVersionViewController::config() const {
    return m_config ? *m_config : foundation::AppConfig::shared();
}

void NewVersionViewController::showIfNeeded(ui::ViewController& from, std::string_view version) {
    showIfNeeded(from, version, foundation::AppConfig::shared().appVersion(), core::UserDefaults::standard());
}

void NewVersionViewController::showIfNeeded(ui::ViewController& from, std::string_view version,
                                            std::string_view appVersion, core::UserDefaults& defaults) {
    // Only -1, the app's version ordered before the offered one, goes on: 2.3.0 against 2.4.0
    // does, an equal or newer app stops here.
    if (foundation::compareVersion(appVersion, version) != -1)
        return;
    // A list holding anything but texts reads as empty.
    const auto reminded =
        defaults.stringArrayForKey(kRemindedVersionsKey).value_or(std::vector<std::string>{});
    if (std::find(reminded.begin(), reminded.end(), version) != reminded.end())
        return;
    auto page = ui::make<NewVersionViewController>();
    page->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    // The completion holds the page weakly, so it does not keep it alive. It copies the version
    // because the view's text may be gone by then, but refers to the defaults, which must
    // therefore outlive the presentation.
    std::weak_ptr<NewVersionViewController> shown = page;
    // Recorded only once the page is up: a refused presentation would otherwise lose the announcement.
    from.present(page, false, [shown, &defaults, text = std::string(version)] {
        if (shown.expired())
            return;
        // Read again rather than reusing the list from above, which may be out of date by now; the
        // second search keeps a version from being entered twice.
        auto list = defaults.stringArrayForKey(kRemindedVersionsKey).value_or(std::vector<std::string>{});
        if (std::find(list.begin(), list.end(), text) == list.end())
            list.push_back(text);
        defaults.setStringArray(kRemindedVersionsKey, list);
    });
}

void NewVersionViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    using foundation::LanguageUtil;
    titleLabel->setText(LanguageUtil::stringWithKey("version_update_title_ios"));
    subtitleLabel->setText(LanguageUtil::stringWithKey("version_update_desc"));
    button->setTitle(LanguageUtil::stringWithKey("update_now"), ui::ControlState::Normal);

    closeButton->setAlpha(0);
    foundation::CardAnimation::fadeIn(*view(), *containerView, kFadeInDuration,
                                      ui::View::AnimationCurve::EaseInOut);
    // The close button, made transparent above, fades in over the same duration as the card. The
    // block captures the button itself, not the page.
    ui::View::animate(kFadeInDuration, 0, {ui::View::AnimationCurve::EaseInOut},
                      [close = closeButton] { close->setAlpha(1); });
}

void NewVersionViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    foundation::CardAnimation::grow(*containerView);
}

// A mask path is fixed to the size it was made for, so it is rebuilt after each layout. The top
// corners stay square where the content meets the banner.
void NewVersionViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    const gfx::Rect area = contentView->bounds();
    auto mask = ui::make<ui::ShapeLayer>();
    mask->setFrame(area);
    mask->setPath(gfx::roundedRect(area, kBottomCornerRadius, gfx::BottomLeft | gfx::BottomRight));
    contentView->layer()->setMask(mask);
}

void NewVersionViewController::close() {
    dismissWithAnimation();
}

void NewVersionViewController::buttonClick() {
    openStorePage();
}

// The page goes only when the card's animation has ended, and without an animation of its own. If
// it has been released by then, nothing is left to do.
void NewVersionViewController::dismissWithAnimation() {
    auto weak = weakAs<NewVersionViewController>();
    foundation::CardAnimation::shrinkAway(*view(), *containerView, closeButton.get(), [weak](bool) {
        if (auto page = weak.lock())
            page->dismiss(false);
    });
}

void NewVersionViewController::openStorePage() {
    const auto url = core::URL::parse(config().iTunesUrl());
    if (!url) {
        core::Logger::error("the store page address is not a URL; the update page stays");
        return;
    }
    ui::Application::shared().openURL(url->absoluteString());
    auto weak = weakAs<NewVersionViewController>();
    // Dismissing in a later turn of the main queue lets the button's handler return before its
    // page goes away.
    core::DispatchQueue::main().async([weak] {
        if (auto page = weak.lock())
            page->dismiss(false);
    });
}

} // namespace home
