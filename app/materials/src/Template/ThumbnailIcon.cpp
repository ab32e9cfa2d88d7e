/*
 * Converts the pair of "home" and "list" pictures to and from JSON, where "list" is required and
 * "home" may be absent.
 */
#include <materials/Template/ThumbnailIcon.h>

#include "../JsonEncoding.h"

namespace materials {

using core::json::field;
using core::json::optionalField;

ThumbnailIcon ThumbnailIcon::fromJson(const nlohmann::json& value) {
    // The braces fill members by position, so this order must follow their declaration.
    return ThumbnailIcon{optionalField<DynamicThumbnailIcon>(value, "home"),
                         field<DynamicThumbnailIcon>(value, "list")};
}

nlohmann::json ThumbnailIcon::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "home", home);
    encoding::put(object, "list", list);
    return object;
}

} // namespace materials
