#pragma once

namespace editor {
struct EditorRoutes;
}

namespace photos {

// Fill one of the editor's slots with this area's screen each; registerRoutes() calls them.
// The custom-ratio dialog, presented over the editor.
void fillCustomRatioDialogRoute(editor::EditorRoutes& routes);
// The photo picker, pushed on the editor's navigation stack with the editor's settings.
void fillPhotoPickerRoute(editor::EditorRoutes& routes);
// The image crop screen, pushed on the editor's navigation stack; the editor pops it.
void fillImageCropRoute(editor::EditorRoutes& routes);

} // namespace photos
