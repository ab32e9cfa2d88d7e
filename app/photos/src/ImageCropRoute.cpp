/*
 * Connects the editor's image crop slot to the crop screen: the request's values go into a new
 * screen, which is pushed on the editor's navigation stack and hands its result back through the
 * callback.
 */
#include "EditorRouteSlots.h"

#include <photos/ImageCropViewController.h>

#include <editor/EditorRoutes.h>

#include <ui/NavigationController.h>

#include <core/Logger.h>

namespace photos {

void fillImageCropRoute(editor::EditorRoutes& routes) {
    routes.imageCrop = [](const editor::EditorRoutes::Presenter& editor,
                          editor::EditorRoutes::ImageCropRequest request,
                          editor::EditorRoutes::ImageCropped cropped) {
        // A missing editor and an editor outside a navigation stack end the same way: an error is
        // logged and the callback is not called.
        auto* navigation = editor ? editor->navigationController() : nullptr;
        if (!navigation) {
            core::Logger::error("crop screen: the editor has no navigation stack; the screen is not shown");
            return;
        }
        auto screen = ui::make<ImageCropViewController>();
        // The inputs must be set before the push, since the screen reads them in viewDidLoad.
        screen->image = std::move(request.image);
        screen->originalAspect = request.originalAspect;
        screen->selectedAspectSetting = std::move(request.selectedAspectSetting);
        screen->complete = [cropped = std::move(cropped)](std::shared_ptr<gfx::Image> crop,
                                                          std::optional<foundation::CanvasSetting> setting) {
            if (cropped)
                cropped(std::move(crop), std::move(setting));
        };
        navigation->pushViewController(screen, true);
    };
}

} // namespace photos
