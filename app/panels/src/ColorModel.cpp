/*
 * Reads colour entries from JSON, writes them back, compares them and turns their orientation into
 * gradient end points. loadFromLocal finds the bundled file and load decodes it through fromJson.
 * Fields are optional throughout, and an absent one stays absent in both directions.
 */
#include <panels/ColorModel.h>

#include <core/Bundle.h>
#include <core/Logger.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace panels {

namespace {

// The unsigned char parameter matters: std::toupper is undefined for negative char values.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

} // namespace

std::vector<ColorModel> ColorModel::loadFromLocal() {
    const auto file = core::Bundle::main().path("colors", "json");
    if (!file)
        return {};
    return load(*file);
}

// A file that cannot be opened and a DecodeError both end in an empty list; only the latter is
// logged.
std::vector<ColorModel> ColorModel::load(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return {};
    std::ostringstream text;
    text << stream.rdbuf();
    if (!stream.good() && !stream.eof())
        return {};
    try {
        return core::json::decode<std::vector<ColorModel>>(core::json::parseDocument(text.str()));
    } catch (const core::json::DecodeError& error) {
        core::Logger::error(std::string("loadFromLocal(): ") + error.what());
        return {};
    }
}

// Points are in unit coordinates. No orientation, 1 and unknown numbers take the default line from
// (0.5, 0) to (0.5, 1).
std::pair<gfx::Point, gfx::Point> ColorModel::gradientPoints() const {
    switch (orientation.value_or(0)) {
    case 2:
        return {{0, 0.5}, {1, 0.5}};
    case 3:
        return {{0, 1}, {1, 0}};
    case 4:
        return {{0, 0}, {1, 1}};
    default:
        return {{0.5, 0}, {0.5, 1}};
    }
}

// Compares colours in order and ignores letter case, so "#ffaa00" equals "#FFAA00". Name, image
// and flags do not count. A missing orientation differs from 1, although both give the same
// gradient line.
bool ColorModel::isSameColor(const ColorModel& other) const {
    if (hexs.has_value() != other.hexs.has_value())
        return false;
    if (hexs) {
        if (hexs->size() != other.hexs->size())
            return false;
        for (std::size_t i = 0; i < hexs->size(); ++i)
            if (upper((*hexs)[i]) != upper((*other.hexs)[i]))
                return false;
    }
    return orientation == other.orientation;
}

core::json::Json ColorModel::toJson() const {
    auto json = core::json::Json::object();
    if (hexs)
        json["hexs"] = *hexs;
    if (image)
        json["image"] = *image;
    if (name)
        json["name"] = *name;
    if (orientation)
        json["orientation"] = *orientation;
    if (isPlaceholder)
        json["isPlaceholder"] = *isPlaceholder;
    if (isPicker)
        json["isPicker"] = *isPicker;
    return json;
}

ColorModel ColorModel::fromJson(const core::json::Json& json) {
    using core::json::optionalField;
    ColorModel model;
    model.hexs = optionalField<std::vector<std::string>>(json, "hexs");
    model.image = optionalField<std::string>(json, "image");
    model.name = optionalField<std::string>(json, "name");
    model.orientation = optionalField<int>(json, "orientation");
    model.isPlaceholder = optionalField<bool>(json, "isPlaceholder");
    model.isPicker = optionalField<bool>(json, "isPicker");
    return model;
}

} // namespace panels
