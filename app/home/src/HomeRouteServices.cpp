/*
 * Serves routing calls by forwarding them to OperationEntryRoutes, with the conversions needed on
 * the way: type-erased data is checked and unpacked, and immutable pictures are passed on as plain
 * ones. Data of the wrong type is logged and opens nothing. Two calls depend on FeatureScreens
 * hooks that may be unset: the tile row then falls back to a plain view, and the feedback mail to
 * a report that the feature is unavailable.
 */
#include <home/FeatureScreens.h>
#include <home/FeatureUnavailable.h>
#include <home/HomeRouteServices.h>
#include <home/OperationEntryRoutes.h>

#include <editor/EditorInput.h>

#include <foundation/MoreToolsView.h>

#include <materials/Template/TemplateListItemModel.h>

#include <ui/NavigationController.h>

#include <core/Logger.h>

namespace home {

namespace {

// The pictures are immutable; the routes' screens take them as plain images.
std::shared_ptr<gfx::Image> image(std::shared_ptr<const gfx::Image> photo) {
    // Only the const is dropped and no pixels are copied, so the screens share the caller's
    // picture and must not draw into it.
    return std::const_pointer_cast<gfx::Image>(std::move(photo));
}

} // namespace

void HomeRouteServices::openEditor(const std::shared_ptr<ui::ViewController>& presenter, std::any defaultData,
                                   foundation::OperationEntry from, bool shouldShowAd, bool popAfterPresent) {
    auto input = editor::editorInput(defaultData);
    if (!input) {
        core::Logger::error(
            "openEditor: the data is neither a cut-out nor a template list item; nothing opens");
        return;
    }
    // The optional is known to hold a value here, and it is moved because nothing below needs it
    // again.
    OperationEntryRoutes::openEditor(presenter, std::move(*input), from, shouldShowAd, popAfterPresent);
}

void HomeRouteServices::openCutout(std::shared_ptr<const gfx::Image> photo,
                                   const std::shared_ptr<ui::ViewController>& presenter,
                                   foundation::OperationEntry from, bool isSample, bool popAfterPresent) {
    OperationEntryRoutes::openCutout(image(std::move(photo)), presenter, from, isSample, popAfterPresent);
}

// This route and the three below hand their arguments on unchanged, so what `replaceStack` and
// `key` mean is settled in OperationEntryRoutes.
void HomeRouteServices::openRemoveObjects(const std::string& key, foundation::OperationEntry from,
                                          bool replaceStack, bool animated) {
    OperationEntryRoutes::openRemoveObjects(key, from, replaceStack, animated);
}

void HomeRouteServices::openEnhancer(const std::string& key, foundation::OperationEntry from,
                                     bool replaceStack, bool animated) {
    OperationEntryRoutes::openEnhancer(key, from, replaceStack, animated);
}

void HomeRouteServices::openAIExpand(const std::string& key, foundation::OperationEntry from,
                                     bool replaceStack, bool animated) {
    OperationEntryRoutes::openAIExpand(key, from, replaceStack, animated);
}

void HomeRouteServices::openAIBackground(const std::string& key, foundation::OperationEntry from,
                                         bool replaceStack, bool animated) {
    OperationEntryRoutes::openAIBackground(key, from, replaceStack, animated);
}

void HomeRouteServices::openAIAvatar(std::any item, foundation::OperationEntry from,
                                     std::optional<std::string> key, bool replaceStack, bool animated) {
    // The pointer form of any_cast gives null on another type, where the value form would throw.
    // The match is exact: a shared pointer to a template list item is refused too. `entry` points
    // into `item`, so it is valid only during this call.
    const auto* entry = std::any_cast<materials::TemplateListItemModel>(&item);
    if (!entry) {
        core::Logger::error("openAIAvatar: the item is not a template list item; nothing opens");
        return;
    }
    OperationEntryRoutes::openAIAvatar(*entry, from, std::move(key), replaceStack, animated);
}

void HomeRouteServices::openTemplates(bool animated) {
    OperationEntryRoutes::openTemplates(animated);
}

// `done` is handed over and not called here, so when it runs is up to the route.
void HomeRouteServices::presentAIExpand(std::shared_ptr<const gfx::Image> photo,
                                        const std::shared_ptr<ui::ViewController>& presenter,
                                        bool popAfterPresent, std::function<void()> done) {
    OperationEntryRoutes::presentAIExpand(image(std::move(photo)), presenter, popAfterPresent,
                                          std::move(done));
}

// Fixes the routes' first argument to `isHome`; callers choose only the controller, the animation
// and the navigation controller.
void HomeRouteServices::pushReplacingStack(const std::shared_ptr<ui::ViewController>& controller,
                                           bool animated, ui::NavigationController& navigation) {
    OperationEntryRoutes::pushReplacingStack(OperationEntryRoutes::isHome, controller, animated, navigation);
}

std::shared_ptr<ui::NavigationController> HomeRouteServices::rootNavigationController() {
    return OperationEntryRoutes::rootNavigationController();
}

// A factory that is unset and one that returns null are handled alike: the caller gets a plain
// view to place and needs no case of its own for the lacking feature.
std::shared_ptr<foundation::MoreToolsView> HomeRouteServices::makeMoreToolsView() {
    if (const auto& make = FeatureScreens::shared().moreToolsView) {
        if (auto view = make())
            return view;
    }
    // The flag is set with the first entry and is not cleared here, so opening the save page again
    // and again does not fill the log.
    if (!m_loggedNoTileRow) {
        m_loggedNoTileRow = true;
        core::Logger::error("the save page's tile row is not built in; the row stays empty");
    }
    return ui::make<foundation::MoreToolsView>();
}

void HomeRouteServices::sendFeedbackMail(const std::shared_ptr<ui::ViewController>& presenter,
                                         std::vector<std::string> recipients) {
    const auto& send = FeatureScreens::shared().feedbackMail;
    // An unset hook is an expected case: the request ends in the report, and calling the empty
    // function would throw.
    if (!send) {
        reportFeatureUnavailable("feedback mail");
        return;
    }
    send(presenter, std::move(recipients));
}

} // namespace home
