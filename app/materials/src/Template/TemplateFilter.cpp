/*
 * Converts the filter of a template image to and from JSON. The id is required, while the effect
 * name, package address and intensity may be missing, so code that uses a decoded filter has to
 * test those three before reading them.
 */
#include <materials/Template/TemplateFilter.h>

#include "../JsonEncoding.h"

namespace materials {

using core::json::field;
using core::json::optionalField;

TemplateFilter TemplateFilter::fromJson(const nlohmann::json& value) {
    TemplateFilter filter;
    filter.id = field<std::string>(value, "id");
    filter.effectName = optionalField<std::string>(value, "effectName");
    filter.packageURL = optionalField<std::string>(value, "packageURL");
    filter.intensity = optionalField<double>(value, "intensity");
    return filter;
}

nlohmann::json TemplateFilter::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "id", id);
    encoding::put(object, "effectName", effectName);
    encoding::put(object, "packageURL", packageURL);
    encoding::put(object, "intensity", intensity);
    return object;
}

} // namespace materials
