/*
 * Follows visible and presented controllers down from a root to the topmost one; a null root gives
 * null.
 */
#include <ui/NavigationController.h>
#include <ui/TopViewController.h>

namespace ui {

ViewController* topViewController(ViewController* root) {
    if (!root)
        return nullptr;
    if (auto* navigation = dynamic_cast<NavigationController*>(root)) {
        // A navigation controller that names itself would otherwise recurse for ever.
        if (auto* visible = navigation->visibleViewController(); visible && visible != navigation)
            return topViewController(visible);
        return navigation;
    }
    if (auto* presented = root->presentedViewController())
        return topViewController(presented);
    return root;
}

} // namespace ui
