#pragma once

#include <ui/ViewController.h>

#include <functional>
#include <memory>

namespace ui {
class Button;
class Label;
} // namespace ui

namespace home {

// The first page of the first-launch guide: a welcome with a next button. Its views come from the
// interface "GuideWelcomeViewController". Main thread only.
class GuideWelcomeViewController : public ui::ViewController {
public:
    GuideWelcomeViewController();

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Label> subtitleLabel;
    std::shared_ptr<ui::Button> nextButton;
    std::shared_ptr<ui::Label> titleLabel;

    // Run by the next button; nothing happens without it.
    std::function<void()> showNext;

    void nextButtonClick();

protected:
    void viewDidLoad() override;
};

} // namespace home
