#pragma once

#include <ui/ViewController.h>

#include <core/Forward.h>

#include <memory>
#include <string_view>

namespace ui {
class Button;
class Label;
class View;
} // namespace ui

namespace foundation {
class AppConfig;
}

namespace home {

// The card that announces a newer published version over a dimmed backdrop: a title, a description, an
// update button that opens the app's store page and a close button. The card grows in from a fifth of its
// size; closing shrinks it to a tenth while everything fades, then dismisses the page. A tap beside the
// card does nothing. Its views come from the interface "NewVersionViewController". Main thread only.
class NewVersionViewController : public ui::ViewController {
public:
    static constexpr const char* kRemindedVersionsKey = "hasRemindedVersion";
    static constexpr double kFadeInDuration = 0.25;
    static constexpr double kBottomCornerRadius = 16;

    // `config` null: the program's configuration (for the store page).
    explicit NewVersionViewController(foundation::AppConfig* config = nullptr);

    // Presents the page from `from` (custom style, no animation) when `version` is newer than the running
    // app and has not been announced yet. The version is recorded under "hasRemindedVersion" once the
    // page is on screen, so a presentation the toolkit refuses (`from` already presents a screen) leaves
    // it to a later call. The second form reads the running version and the record from the given places.
    static void showIfNeeded(ui::ViewController& from, std::string_view version);
    static void showIfNeeded(ui::ViewController& from, std::string_view version, std::string_view appVersion,
                             core::UserDefaults& defaults);

    // Outlets, connected by the interface.
    std::shared_ptr<ui::View> contentView;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::View> containerView;
    std::shared_ptr<ui::Button> button;
    std::shared_ptr<ui::Label> subtitleLabel;
    std::shared_ptr<ui::Label> titleLabel;

    // The close button: dismissWithAnimation(). The update button: openStorePage().
    void close();
    void buttonClick();

    // Shrinks the card away, then dismisses the page without animation.
    virtual void dismissWithAnimation();
    // Hands the store page to the desktop and dismisses the page on the next main-queue turn; a store
    // address that is not a URL does nothing and leaves the page up.
    virtual void openStorePage();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    foundation::AppConfig& config() const;

    foundation::AppConfig* m_config;
};

} // namespace home
