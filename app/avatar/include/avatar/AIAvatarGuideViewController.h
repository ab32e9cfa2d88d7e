#pragma once

#include <ui/ViewController.h>

#include <memory>

namespace ui {
class Button;
class Label;
class ScrollView;
class View;
} // namespace ui

namespace avatar {

// The AI avatar photo guide: a card over a dimmed backdrop telling what makes a good photo and which kinds
// do not work (small faces, group shots, covered faces, nudes, animals). The card grows in by itself; the
// got-it and the close button both shrink it away and dismiss the guide. The photo picker presents it once,
// in the custom style without animation. Its view comes from the interface "AIAvatarGuideViewController".
// Main thread only.
class AIAvatarGuideViewController : public ui::ViewController {
public:
    AIAvatarGuideViewController();

    static constexpr double kFadeInDuration = 0.25;
    static constexpr double kScrollInset = 12;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::ScrollView> scrollView;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::Button> button;
    std::shared_ptr<ui::View> containerView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Label> subtitleLabel;
    std::shared_ptr<ui::Label> smallFaceLabel;
    std::shared_ptr<ui::Label> groupShotsLabel;
    std::shared_ptr<ui::Label> maskFaceLabel;
    std::shared_ptr<ui::Label> nudesLabel;
    std::shared_ptr<ui::Label> animalsLabel;

    // The got-it and the close button alike.
    void gotIt();
    void close();
    // Shrinks the card away, then dismisses the guide without animation. Once only.
    virtual void dismissGuide();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    bool m_closing{false};
};

} // namespace avatar
