/*
 * Reveals a screen's bottom ad container and has GADManager fill it.
 */
#include <foundation/ads/BottomAdBanner.h>

#include <foundation/ads/GADManager.h>

#include <ui/Constraint.h>
#include <ui/View.h>
#include <ui/ViewController.h>

namespace foundation {

void BottomAdBanner::refreshAdBanner() {
    // This class is no view controller itself, so the object must also be one; otherwise nothing
    // happens.
    auto* screen = dynamic_cast<ui::ViewController*>(this);
    auto container = adBannerView();
    if (!screen || !container)
        return;
    container->setHidden(false);
    if (auto bottom = adBannerBottom())
        bottom->setConstant(0);
    GADManager::addBanner(container, screen->sharedAs<ui::ViewController>());
    screen->view()->layoutIfNeeded();
}

} // namespace foundation
