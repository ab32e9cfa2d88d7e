/*
 * Fills the factory slots of the shared AIRoutes object with closures that build pages from the
 * photos and help modules, then installs the cartoon picker's hooks. Code that calls through the
 * routes can open these pages without including their concrete classes.
 */
#include <ai/AIRoutes.h>
#include <ai/CartoonPicker.h>
#include <ai/Startup.h>

#include <help/AIExpandHelpViewController.h>
#include <help/AIExpandMoveImageGuideView.h>
#include <help/CartoonGuideViewController.h>

#include <photos/SaveResultViewController.h>

namespace ai {

void registerStartup() {
    AIRoutes::shared().makeSavePage = [](std::shared_ptr<gfx::Image> image, foundation::OperationEntry from) {
        auto page = ui::make<photos::SaveResultViewController>();
        page->setImage(std::move(image));
        page->setFrom(from);
        return page;
    };
    AIRoutes::shared().makeCartoonGuide = [] { return ui::make<help::CartoonGuideViewController>(); };
    AIRoutes::shared().makeAIExpandHelp = [] { return ui::make<help::AIExpandHelpViewController>(); };
    AIRoutes::shared().makeMoveImageGuide = [](gfx::Rect frame, gfx::Point targetPoint) {
        auto guide = ui::make<help::AIExpandMoveImageGuideView>(frame);
        guide->setTargetPoint(targetPoint);
        // The target point is set before the cast because it belongs to the concrete guide; the
        // route hands out a plain ui::View.
        return std::static_pointer_cast<ui::View>(guide);
    };
    CartoonPicker::installHooks();
}

} // namespace ai
