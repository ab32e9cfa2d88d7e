#pragma once

#include <ui/ViewController.h>

#include <memory>

namespace ui {
class Button;
class Label;
class View;
} // namespace ui

namespace help {

// The cartoon photo guide: a card telling what portrait gives a good cartoon (a title, a description,
// three kinds to avoid, a looping animation), with a confirm and a close button, over a dimmed backdrop
// through which the photo picker stays visible. Either button shrinks the card away and dismisses the
// guide; nothing is reported back. The picker presents it in the custom style without animation. Its
// view comes from the interface "CartoonGuideViewController". Main thread only.
class CartoonGuideViewController : public ui::ViewController {
public:
    using ui::ViewController::ViewController;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::View> containerView;
    std::shared_ptr<ui::Button> button;
    std::shared_ptr<ui::Label> unclearLabel;
    std::shared_ptr<ui::Label> maskTheFaceLabel;
    std::shared_ptr<ui::Label> sideFaceLabel;
    std::shared_ptr<ui::Label> subtitleLabel;
    std::shared_ptr<ui::Label> titleLabel;

    // The confirm and the close button alike.
    void gotIt();
    void close();
    // Shrinks the card away, then dismisses the guide without animation. Once only.
    virtual void dismissGuide();

    static constexpr double kFadeInDuration = 0.25;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    bool m_closing{false};
};

} // namespace help
