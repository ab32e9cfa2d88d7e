#pragma once

namespace foundation {

// The home screen's feature entries, in value order. `template` is a C++ keyword, hence `template_`.
enum class OperationEntry {
    template_,
    create,
    enhance,
    remove,
    canvas,
    avatar,
    hairstyle,
    aiBackground,
    aiBackgroundExpand,
    aiExpand,
};

} // namespace foundation
