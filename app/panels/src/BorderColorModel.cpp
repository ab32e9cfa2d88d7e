/*
 * Reads and writes the normal, dual and neon item lists as JSON. loadBuiltIn locates the bundled
 * file and passes it to load, which reads the whole text, parses it and hands the result to
 * fromJson. A missing, unreadable or undecodable file comes back as a failure with its own code.
 */
#include <panels/BorderColorModel.h>

#include <core/Bundle.h>

#include <fstream>
#include <sstream>

namespace panels {

core::json::Json BorderColorModel::toJson() const {
    auto json = core::json::Json::object();
    // An absent list gets no key, while an empty one is written as an empty array, so the two stay
    // distinct.
    auto write = [&](const char* key, const std::optional<std::vector<BorderColorItemModel>>& list) {
        if (!list)
            return;
        auto items = core::json::Json::array();
        for (const auto& item : *list)
            items.push_back(item.toJson());
        json[key] = std::move(items);
    };
    write("normal", normal);
    write("dual", dual);
    write("neon", neon);
    return json;
}

BorderColorModel BorderColorModel::fromJson(const core::json::Json& json) {
    using core::json::optionalField;
    using List = std::vector<BorderColorItemModel>;
    return {optionalField<List>(json, "normal"), optionalField<List>(json, "dual"),
            optionalField<List>(json, "neon")};
}

core::Expected<BorderColorModel> BorderColorModel::load(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return core::failure("unreadable", "cannot read " + file.string());
    std::ostringstream text;
    text << stream.rdbuf();
    // Only DecodeError is turned into a failure; other exceptions pass through to the caller.
    try {
        return fromJson(core::json::parseDocument(text.str()));
    } catch (const core::json::DecodeError& error) {
        return core::failure("undecodable", error.what());
    }
}

core::Expected<BorderColorModel> BorderColorModel::loadBuiltIn() {
    auto file = core::Bundle::main().path("border_color", "json");
    if (!file)
        return core::failure("not-found", "border_color.json is missing");
    return load(*file);
}

} // namespace panels
