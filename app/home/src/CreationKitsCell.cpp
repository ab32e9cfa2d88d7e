/*
 * Gives the kit's container 8-point corners and a faint shadow and lets its title shrink to fit;
 * an outlet that is null is skipped.
 */
#include <home/CreationKitsCell.h>

#include <ui/Label.h>
#include <ui/Layer.h>

namespace home {

void CreationKitsCell::awakeFromInterface() {
    if (containerView) {
        ui::Layer& layer = *containerView->layer();
        layer.setCornerRadius(8);
        layer.setShadowColor(gfx::Color::grey(0, 0.05));
        layer.setShadowOffset({0, 1});
        layer.setShadowOpacity(1);
        layer.setShadowRadius(3);
    }
    if (label)
        label->setAdjustsFontSizeToFitWidth(true);
}

} // namespace home
