/*
 * Pushes a page for saving a finished image; the page comes from a factory kept in one
 * process-wide table, and false is returned, with a log entry, when the push cannot happen.
 */
#include <ai/AIRoutes.h>

#include <ui/NavigationController.h>
#include <ui/ViewController.h>

#include <core/Logger.h>

namespace ai {

AIRoutes& AIRoutes::shared() {
    static AIRoutes routes;
    return routes;
}

bool pushSavePage(ui::ViewController& screen, std::shared_ptr<gfx::Image> image,
                  foundation::OperationEntry from) {
    const auto& make = AIRoutes::shared().makeSavePage;
    // An unset factory and one that returns null take the same way out.
    auto page = make ? make(std::move(image), from) : nullptr;
    if (!page) {
        core::Logger::error("No save page: the result is not saved");
        return false;
    }
    auto* navigation = screen.navigationController();
    if (!navigation) {
        core::Logger::error("No navigation controller for the save page");
        return false;
    }
    navigation->pushViewController(std::move(page), true);
    return true;
}

} // namespace ai
