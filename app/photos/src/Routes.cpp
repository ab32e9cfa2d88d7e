/*
 * Plugs this module's screens into the editor's route table, so that the editor can open them
 * through function slots. Three slots are filled by helpers, and the save page and the resolution
 * menu are set here.
 */
#include <photos/Interfaces.h>

#include "EditorRouteSlots.h"

#include <photos/ResolutionOptionViewController.h>
#include <photos/SaveResultViewController.h>

#include <editor/EditorRoutes.h>

#include <ui/NavigationController.h>
#include <ui/View.h>

#include <core/Logger.h>

namespace photos {

void registerRoutes() {
    auto& routes = editor::EditorRoutes::shared();
    fillCustomRatioDialogRoute(routes);
    fillPhotoPickerRoute(routes);
    fillImageCropRoute(routes);
    // The request is taken by value, so its image and template can be moved into the page.
    routes.savePage = [](const editor::EditorRoutes::Presenter& editor,
                         editor::EditorRoutes::SaveRequest request) {
        auto* navigation = editor ? editor->navigationController() : nullptr;
        if (!navigation) {
            core::Logger::error("save page: the editor has no navigation stack; nothing is saved");
            return;
        }
        // The page gets its image, origin and template before the push, because the push can load
        // its view.
        auto page = ui::make<SaveResultViewController>();
        page->setImage(std::move(request.image));
        page->setFrom(request.from);
        page->isCartoon = request.isCartoon;
        // The save page goes on only from a template entry; a cut-out gives it nothing to go on from.
        if (auto* item = std::get_if<materials::TemplateListItemModel>(&request.input))
            page->data = std::move(*item);
        navigation->pushViewController(page, true);
    };
    routes.resolutionMenu = [](const std::shared_ptr<ui::View>& anchor,
                               const editor::EditorRoutes::Presenter& editor,
                               std::function<void(double height)> finished) {
        // Without an editor no menu opens and `finished` is not called.
        if (editor)
            ResolutionOptionViewController::show(anchor, *editor, std::move(finished));
    };
}

} // namespace photos
