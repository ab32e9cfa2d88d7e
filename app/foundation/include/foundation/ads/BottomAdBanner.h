#pragma once

#include <memory>

namespace ui {
class Constraint;
class View;
class ViewController;
} // namespace ui

namespace foundation {

// Adopted by a screen (a view controller) that shows a banner at its bottom, in a container its layout
// sizes (a services::BannerContainerView keeps that size also while empty).
class BottomAdBanner {
public:
    virtual ~BottomAdBanner() = default;

    // The banner's container.
    virtual std::shared_ptr<ui::View> adBannerView() const = 0;
    // The constraint that ties the container's bottom to the screen.
    virtual std::shared_ptr<ui::Constraint> adBannerBottom() const = 0;

    // Shows the container, ties it to the screen's bottom, puts the banner in (or makes the one there
    // request again) with the screen as root view controller, and lays the screen out at once. Does
    // nothing on an object that is not a view controller.
    void refreshAdBanner();
};

} // namespace foundation
