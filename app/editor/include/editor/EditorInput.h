#pragma once

#include <cutout/CutoutStyleModel.h>

#include <materials/Template/TemplateListItemModel.h>

#include <any>
#include <optional>
#include <variant>

namespace editor {

// What the editor opens with: nothing yet (an empty canvas), a cut-out or a template entry.
using EditorInput = std::variant<std::monostate, cutout::CutoutStyleModel, materials::TemplateListItemModel>;

// The input a loosely typed caller hands over (a cut-out or a template entry); none for anything else.
std::optional<EditorInput> editorInput(const std::any& data);
// Opened on a cartoon template entry.
bool isCartoonTemplate(const EditorInput& input);

} // namespace editor
