#pragma once

#include <ui/ViewController.h>

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

namespace home {

// A demonstration page of the first-launch guide: a picture with an action button that toggles it
// between before and after, a rocking hand that points at the button while the page is in the before
// state, and a next button. The hand's visibility is the state: every other look follows from it in
// updateDemoState(). Subclasses give the texts and pictures and name the interface. Main thread only.
class GuideDemoViewController : public ui::ViewController {
public:
    // What a page shows: localisation keys and image names.
    struct Content {
        std::string titleKey;
        std::string subtitleKey;
        // As it reads; the next button's text is capitalised.
        std::string actionKey;
        std::string nextKey;
        std::string beforeImage;
        std::string afterImage;
    };

    static constexpr double kHandAngle = -0.5235987755982988; // -30 degrees
    static constexpr double kHandPeriod = 2;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Label> subtitleLabel;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Button> nextButton;
    std::shared_ptr<ui::ImageView> tapImageView;
    std::shared_ptr<ui::Button> actionButton;
    std::shared_ptr<ui::ImageView> imageView;

    // Run by the next button; nothing happens without it.
    std::function<void()> showNext;

    const Content& content() const { return m_content; }
    // True while the hand is hidden.
    bool isAfterState() const;

    void nextButtonClick();
    // Shows or hides the hand, then updates the look.
    void actionButtonClick();
    // Sets the buttons and the picture for the current state.
    virtual void updateDemoState();

protected:
    GuideDemoViewController(std::string interfaceName, Content content);
    // The texts and the hand's endless rocking; the interface gives the before look.
    void viewDidLoad() override;

private:
    Content m_content;
};

} // namespace home
