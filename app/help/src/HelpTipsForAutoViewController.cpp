#include <help/HelpTipsForAutoViewController.h>

#include <foundation/BaseButton.h>

#include <ui/View.h>

namespace help {

double HelpTipsForAutoViewController::sizeArrowX(double) {
    // The right end of the threshold title, in the overlay's view.
    const auto& button = *sizeTitleButton();
    return button.superview()->convert(gfx::Point{button.frame().maxX(), 0}, view().get()).x;
}

} // namespace help
