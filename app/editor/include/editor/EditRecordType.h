#pragma once

#include <string_view>

namespace editor {

// The kinds of undo step.
enum class EditRecordType {
    init,
    changeBackground,
    changeAspect,
    sortItem,
    changeFrame,
    replace,
    cutout,
    editText,
    filter,
    mirror,
    border,
    shadow,
    opacity,
    addItem,
    removeItem,
};

std::string_view caseName(EditRecordType type);

} // namespace editor
