#pragma once

#include <foundation/BaseController.h>
#include <foundation/OperationEntry.h>

#include <memory>
#include <optional>
#include <random>
#include <string>

namespace foundation {
class BaseButton;
class BaseLabel;
class CircleView;
} // namespace foundation
namespace gfx {
class Image;
}
namespace ui {
class DisplayLink;
class View;
} // namespace ui

namespace photos {

class ShareView;

// A full-screen page for after a save: a bar with back, home and a progress ring that climbs to 95 %,
// the share targets and a native ad. Built in code; lives in a navigation controller. No flow opens it
// at present. Main thread only.
class ResultController : public foundation::BaseController {
public:
    static constexpr double maximumProgress = 95;

    ResultController() = default;
    ~ResultController() override;

    std::optional<foundation::OperationEntry> from;
    bool isCartoon{false};
    std::shared_ptr<gfx::Image> image;
    // Percent shown by the ring.
    double saveProgress() const { return m_saveProgress; }
    // The saved picture's photo-library identifier.
    std::optional<std::string> imageIdentifier;

    // Views, made on first use.
    const std::shared_ptr<ui::View>& navBar();
    const std::shared_ptr<foundation::BaseButton>& backButton();
    const std::shared_ptr<foundation::BaseButton>& homeButton();
    const std::shared_ptr<foundation::CircleView>& circleView();
    const std::shared_ptr<foundation::BaseLabel>& shareTitleLabel();
    const std::shared_ptr<ShareView>& shareView();
    const std::shared_ptr<ui::View>& adsView();
    // The running link; null once stopped.
    const std::shared_ptr<ui::DisplayLink>& displayLink() const { return m_displayLink; }

    void backAction();
    void homeAction();
    // One screen refresh: the ring moves on by 0 to 4 percent, never past 95.
    void displayLinkCallback();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    void stopDisplayLink();
    void applyShadowColor();

    double m_saveProgress{0};
    std::shared_ptr<ui::View> m_navBar;
    std::shared_ptr<foundation::BaseButton> m_backButton;
    std::shared_ptr<foundation::BaseButton> m_homeButton;
    std::shared_ptr<foundation::CircleView> m_circleView;
    std::shared_ptr<foundation::BaseLabel> m_shareTitleLabel;
    std::shared_ptr<ShareView> m_shareView;
    std::shared_ptr<ui::View> m_adsView;
    std::shared_ptr<ui::DisplayLink> m_displayLink;
    std::minstd_rand m_random{std::random_device{}()};
};

} // namespace photos
