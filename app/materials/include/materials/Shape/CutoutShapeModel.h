#pragma once

#include <materials/Shape/CutoutShapeListModel.h>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace materials {

// The shape list of the cutout's shape tool: one JSON object published on the resource host, kept as
// "shape.json" in the configuration folder and built into the app as "ios_shape_packs.json".
struct CutoutShapeModel {
    std::uint64_t version{0};
    std::vector<CutoutShapeListModel> category;

    // Mapped from a top-level object (none for anything else); no value fails it as a whole.
    static std::optional<CutoutShapeModel> map(const nlohmann::json& value,
                                               const std::optional<std::string>& language);
    // Parsed and mapped; none when the text is not JSON or its top level is not an object.
    static std::optional<CutoutShapeModel> map(std::string_view text,
                                               const std::optional<std::string>& language);

    // The local copy when it maps, else the built-in copy; none when neither does. Titles in the app's
    // display language.
    static std::optional<CutoutShapeModel> load();

    bool operator==(const CutoutShapeModel&) const = default;
};

} // namespace materials
