/*
 * Converts a sticker list, made of a version and its packs, between JSON and StickerModel, using
 * the same two member names in both directions.
 */
#include <materials/Sticker/StickerModel.h>

#include "../JsonEncoding.h"

namespace materials {

StickerModel StickerModel::fromJson(const nlohmann::json& value) {
    // The values are given by position, so their order has to follow the field order of
    // StickerModel.
    return StickerModel{core::json::optionalField<double>(value, "version"),
                        core::json::optionalField<std::vector<StickerItemModel>>(value, "items")};
}

nlohmann::json StickerModel::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "version", version);
    encoding::put(object, "items", items);
    return object;
}

} // namespace materials
