#include <editor/EditorInput.h>

namespace editor {

std::optional<EditorInput> editorInput(const std::any& data) {
    if (const auto* model = std::any_cast<cutout::CutoutStyleModel>(&data))
        return EditorInput{*model};
    if (const auto* item = std::any_cast<materials::TemplateListItemModel>(&data))
        return EditorInput{*item};
    return std::nullopt;
}

std::any toAny(const EditorInput& input) {
    return std::visit(
        [](const auto& held) -> std::any {
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>)
                return {};
            else
                return held;
        },
        input);
}

bool isCartoonTemplate(const EditorInput& input) {
    const auto* item = std::get_if<materials::TemplateListItemModel>(&input);
    return item && item->type == 1;
}

} // namespace editor
