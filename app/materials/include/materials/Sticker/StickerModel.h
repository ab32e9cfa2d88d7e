#pragma once

#include <materials/Sticker/StickerItemModel.h>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace materials {

// The sticker list: the packs of the editor's sticker panel, in display order. Every key is optional;
// a value of the wrong type fails the whole document.
struct StickerModel {
    std::optional<double> version;
    std::optional<std::vector<StickerItemModel>> items;

    // Strict: throws core::json::DecodeError.
    static StickerModel fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    bool operator==(const StickerModel&) const = default;
};

} // namespace materials
