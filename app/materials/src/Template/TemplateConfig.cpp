/*
 * Decodes the bytes of a template's layout into its size, name, items and background, and writes
 * it back as JSON. decode is the entry for raw bytes and reports failure as a value, while
 * fromJson works on JSON that is already parsed.
 */
#include <materials/ListLimits.h>
#include <materials/Template/TemplateConfig.h>

#include "../JsonEncoding.h"

#include <core/Logger.h>

namespace materials {

using core::json::field;
using core::json::optionalField;

// Parsing and field decoding share one try block, so a DecodeError from either is logged and
// returned as a "parse" failure. Exceptions of other types pass through to the caller.
core::Expected<TemplateConfig> TemplateConfig::decode(std::string_view bytes) {
    try {
        return core::json::decode<TemplateConfig>(ListLimits::parse(bytes));
    } catch (const core::json::DecodeError& error) {
        core::Logger::log(core::LogLevel::Error, error.what(), "Features/Template/TemplateConfig",
                          "decode(from:)", __LINE__);
        return core::failure("parse", error.what());
    }
}

TemplateConfig TemplateConfig::fromJson(const nlohmann::json& value) {
    TemplateConfig config;
    // Width and height are required; a layout may lack its name, items and background.
    config.width = field<double>(value, "width");
    config.height = field<double>(value, "height");
    config.name = optionalField<std::string>(value, "name");
    config.items = optionalField<std::vector<TemplateItem>>(value, "items");
    config.background = optionalField<TemplateBackground>(value, "background");
    return config;
}

nlohmann::json TemplateConfig::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "width", width);
    encoding::put(object, "height", height);
    encoding::put(object, "name", name);
    encoding::put(object, "items", items);
    encoding::put(object, "background", background);
    return object;
}

} // namespace materials
