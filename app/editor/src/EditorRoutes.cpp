/*
 * Keeps one table of functions, shared by the whole process, through which the editor opens other
 * screens. A caller such as LayerActions takes a slot from shared(), calls reportEmpty() if it is
 * unset, and otherwise passes a presenter and a completion. The table is filled by defaults() on
 * first use, and a slot assigned later stays in force until reset().
 */
#include <editor/EditorRoutes.h>

#include <cutout/CutoutController.h>
#include <foundation/InstantiateViewController.h>
#include <help/SortHelpViewController.h>
#include <panels/StickerViewController.h>
#include <text/EditTextViewController.h>

#include <core/Logger.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/ViewController.h>

#include <set>
#include <string>

namespace editor {

namespace {

// The routes set here return without presenting when the presenter is empty, and those with a
// completion accept an empty one.
EditorRoutes defaults() {
    EditorRoutes routes;
    routes.sortHelpPage = [](const EditorRoutes::Presenter& editor) {
        if (editor)
            editor->present(foundation::instantiateViewController<help::SortHelpViewController>(), true);
    };
    routes.cutoutScreen = [](const EditorRoutes::Presenter& editor, cutout::CutoutStyleModel model,
                             std::function<void(EditorRoutes::Presenter, cutout::CutoutStyleModel)> done) {
        if (!editor)
            return;
        // The completion receives the cutout screen itself as presenter, still open: closing it is
        // left to the caller, as LayerActions::cutoutLayer does with dismiss().
        cutout::CutoutController::present(*editor, std::move(model),
                                          [done = std::move(done)](cutout::CutoutController& screen,
                                                                   const cutout::CutoutStyleModel& result) {
                                              if (done)
                                                  done(screen.sharedAs<ui::ViewController>(), result);
                                          });
    };
    routes.stickerPicker = [](const EditorRoutes::Presenter& editor, int section,
                              std::function<void(StickerImageModel, int)> picked) {
        if (!editor)
            return;
        auto picker = foundation::instantiateViewController<panels::StickerViewController>();
        picker->complete = [picked = std::move(picked)](std::shared_ptr<gfx::Image> image, std::string name,
                                                        int chosen) {
            if (picked)
                picked(StickerImageModel{{}, std::move(image), std::move(name)}, chosen);
        };
        editor->present(picker, true);
        // The section is set before the reload, so the reload already finds the wanted one.
        picker->selectSection = section;
        picker->reloadStickerData();
    };
    routes.textScreen = [](const EditorRoutes::Presenter& editor, std::optional<text::TextModel> model,
                           double renderWidth, std::function<void(text::TextModel)> done) {
        if (!editor)
            return;
        auto screen = ui::make<text::EditTextViewController>();
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        // A new text starts from the screen's own default and width.
        if (model) {
            screen->defaultTextModel = std::move(model);
            screen->renderWidth = renderWidth;
        }
        // A result without a model stops here, so the caller's text layer and its records stay as
        // they were.
        screen->complete = [done = std::move(done)](std::optional<text::TextModel> edited) {
            if (edited && done)
                done(std::move(*edited));
        };
        editor->present(screen, true);
    };
    return routes;
}

// Slot names already logged. The transparent comparator allows lookups by string_view without
// building a string.
std::set<std::string, std::less<>>& reported() {
    static std::set<std::string, std::less<>> names;
    return names;
}

} // namespace

EditorRoutes& EditorRoutes::shared() {
    static EditorRoutes routes = defaults();
    return routes;
}

void EditorRoutes::reset() {
    // Assigns into the existing table, so references obtained from shared() stay valid and see the
    // new routes.
    shared() = defaults();
    reported().clear();
}

// Logs a slot name once until the next reset(): two taps with no "photo picker" give one line. The
// result is false each time, so a caller can return it directly as "not handled".
bool EditorRoutes::reportEmpty(std::string_view slot) {
    if (reported().insert(std::string(slot)).second)
        core::Logger::info("editor: no route for the " + std::string(slot) + "; the step does nothing");
    return false;
}

} // namespace editor
