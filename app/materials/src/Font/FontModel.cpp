/*
 * Converts a font entry to and from JSON and builds the address of its tab picture.
 */
#include <materials/Font/FontModel.h>

#include <materials/ResourceURL.h>

#include "../JsonEncoding.h"

#include <core/PercentEncoding.h>

namespace materials {

using core::json::optionalField;

// Every key is optional, so template texts can embed a font that carries just a name.
FontModel FontModel::fromJson(const nlohmann::json& value) {
    FontModel font;
    font.activeType = optionalField<std::int64_t>(value, "activeType");
    font.fontLocale = optionalField<std::string>(value, "fontLocale");
    font.editTabUrl = optionalField<std::string>(value, "editTabUrl");
    font.packageID = optionalField<std::string>(value, "packageID");
    font.fontName = optionalField<std::string>(value, "fontName");
    font.packageURL = optionalField<std::string>(value, "packageURL");
    return font;
}

nlohmann::json FontModel::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "activeType", activeType);
    encoding::put(object, "fontLocale", fontLocale);
    encoding::put(object, "editTabUrl", editTabUrl);
    encoding::put(object, "packageID", packageID);
    encoding::put(object, "fontName", fontName);
    encoding::put(object, "packageURL", packageURL);
    return object;
}

// The path is percent-encoded before it is joined to the host, since it may hold characters a URL
// does not allow: "My Font.png" becomes "My%20Font.png". The stored value stays unencoded, so
// toJson writes what was read. An empty path still counts as present here.
std::optional<std::string> FontModel::fullEditTabURL() const {
    if (!editTabUrl)
        return std::nullopt;
    return resourceHostURL(core::percentEncode(*editTabUrl, core::PercentEncodingSet::PathAllowed));
}

} // namespace materials
