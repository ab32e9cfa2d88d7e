#include <ai/AIRoutes.h>
#include <ai/CartoonPicker.h>
#include <ai/Startup.h>

#include <help/AIExpandHelpViewController.h>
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
    CartoonPicker::installHooks();
}

} // namespace ai
