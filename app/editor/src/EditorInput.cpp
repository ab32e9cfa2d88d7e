/*
 * Turns loosely typed launch data into the editor's input variant, and answers questions about the
 * alternative it holds.
 */
#include <editor/EditorInput.h>

namespace editor {

std::optional<EditorInput> editorInput(const std::any& data) {
    // The pointer form of any_cast yields null on a mismatch instead of throwing; it matches the
    // exact type only, so derived types end in nullopt.
    if (const auto* model = std::any_cast<cutout::CutoutStyleModel>(&data))
        return EditorInput{*model};
    if (const auto* item = std::any_cast<materials::TemplateListItemModel>(&data))
        return EditorInput{*item};
    return std::nullopt;
}

bool isCartoonTemplate(const EditorInput& input) {
    const auto* item = std::get_if<materials::TemplateListItemModel>(&input);
    return item && item->type == 1;
}

} // namespace editor
