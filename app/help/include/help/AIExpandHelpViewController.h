#pragma once

#include <ui/ViewController.h>

#include <memory>

namespace foundation {
class KOAnimationView;
}
namespace ui {
class Button;
class Label;
class View;
} // namespace ui

namespace help {

// The AI expand help page: a title and two cards, by proportion and custom, each with a title, a
// description and a looping demonstration, and a close button. The opener presents it full screen.
// Its view comes from the interface "AIExpandHelpViewController". Main thread only.
class AIExpandHelpViewController : public ui::ViewController {
public:
    using ui::ViewController::ViewController;

    // Outlets, connected by the interface. The demonstrations belong to their cards.
    std::shared_ptr<ui::View> proportionView;
    std::shared_ptr<ui::Label> proportionTitle;
    std::shared_ptr<ui::Label> proportionSubtitle;
    std::weak_ptr<foundation::KOAnimationView> proportionAnimationView;
    std::shared_ptr<ui::View> customView;
    std::shared_ptr<ui::Label> customTitle;
    std::shared_ptr<ui::Label> customSubtitle;
    std::weak_ptr<foundation::KOAnimationView> customAnimationView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Button> closeButton;

    // The close button: dismisses the page, animated.
    void close();

protected:
    void viewDidLoad() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    // The cards' shadows show only in the light appearance.
    void updateShadowColors();
};

} // namespace help
