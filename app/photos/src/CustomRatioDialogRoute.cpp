/*
 * Connects the editor's custom ratio slot to the dialog and translates its optional result into
 * the editor's pair of ratio and cancelled flag.
 */
#include "EditorRouteSlots.h"

#include <photos/CustomAspectViewController.h>

#include <editor/EditorRoutes.h>

#include <ui/ViewController.h>

namespace photos {

void fillCustomRatioDialogRoute(editor::EditorRoutes& routes) {
    routes.customRatioDialog = [](const editor::EditorRoutes::Presenter& editor,
                                  std::function<void(double ratio, bool cancelled)> finished) {
        // Without an editor nothing is presented, and finished is not called.
        if (!editor)
            return;
        CustomAspectViewController::present(*editor,
                                            [finished = std::move(finished)](std::optional<double> ratio) {
                                                if (finished)
                                                    finished(ratio.value_or(0), !ratio);
                                            });
    };
}

} // namespace photos
