#pragma once

#include <materials/Shape/CutoutShapeListModel.h>

#include <core/Expected.h>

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

    // Mapped from a top-level object ("parse" for anything else); no value fails it as a whole.
    static core::Expected<CutoutShapeModel> map(const nlohmann::json& value,
                                                const std::optional<std::string>& language);
    // Parsed and mapped; "parse" when the text is not JSON (the message says where) or its top level is
    // not an object.
    static core::Expected<CutoutShapeModel> map(std::string_view text,
                                                const std::optional<std::string>& language);

    // The local copy when it maps, else the built-in copy; the built-in copy's failure when neither
    // does. Titles in the app's display language.
    static core::Expected<CutoutShapeModel> load();

    bool operator==(const CutoutShapeModel&) const = default;
};

} // namespace materials
