/*
 * Describes one template as the template list shows it, converts it to and from JSON, and works
 * out where its files are. The remote addresses go through resourceURL, and the optional ones are
 * none when their path is unset. localResourceURL instead asks the downloader for the place on
 * disk and answers with a path just when a file is there.
 */
#include <materials/Template/TemplateListItemModel.h>

#include <materials/Managers/MaterialDownloader.h>
#include <materials/ResourceURL.h>

#include "../JsonEncoding.h"

#include <core/FileManager.h>

namespace materials {

using core::json::field;
using core::json::optionalField;

namespace {

// Carries a missing path through as none, so that the optional address methods below share one
// rule and resourceURL is called only with a path that is set.
std::optional<std::string> urlOf(const std::optional<std::string>& path) {
    if (!path)
        return std::nullopt;
    return resourceURL(*path);
}

} // namespace

// The id, ratio and thumbnail are required, and an entry that lacks one of them does not decode.
// The remaining members are optional and stay unset when they are missing.
TemplateListItemModel TemplateListItemModel::fromJson(const nlohmann::json& value) {
    TemplateListItemModel item;
    item.id = field<std::string>(value, "id");
    item.name = optionalField<std::string>(value, "name");
    item.localizableNameKey = optionalField<std::string>(value, "localizableNameKey");
    item.hideBorder = optionalField<bool>(value, "hideBorder");
    item.ratio = field<Ratio>(value, "ratio");
    item.minVersion = optionalField<std::string>(value, "minVersion");
    item.maxVersion = optionalField<std::string>(value, "maxVersion");
    item.notSupportAction = optionalField<std::int64_t>(value, "notSupportAction");
    // The type is a number here, unlike the type of the enclosing TemplateListModel, which is a
    // string such as "hairstyle".
    item.type = optionalField<std::int64_t>(value, "type");
    item.router = optionalField<std::string>(value, "router");
    item.isKits = optionalField<bool>(value, "isKits");
    item.thumbnail = field<ThumbnailIcon>(value, "thumbnail");
    item.localThumbnail = optionalField<std::string>(value, "localThumbnail");
    item.animation = optionalField<std::string>(value, "animation");
    item.resourcePath = optionalField<std::string>(value, "resourcePath");
    item.fonts = optionalField<std::vector<std::string>>(value, "fonts");
    item.filters = optionalField<std::vector<std::string>>(value, "filters");
    item.showTryIcon = optionalField<bool>(value, "showTryIcon");
    item.showNewIcon = optionalField<bool>(value, "showNewIcon");
    item.showFullScreenAd = optionalField<bool>(value, "showFullScreenAd");
    item.showInHome = optionalField<bool>(value, "showInHome");
    item.styleID = optionalField<std::string>(value, "styleID");
    item.prompt = optionalField<std::string>(value, "prompt");
    // This value lasts only until arrangeTemplateLists, which sets isHairStyle on each template it
    // keeps from the type of the category. Covers are copied there without that change, so they
    // keep what is read here.
    item.isHairStyle = optionalField<bool>(value, "isHairStyle");
    item.needFace = optionalField<bool>(value, "needFace");
    item.canEditPrompt = optionalField<bool>(value, "canEditPrompt");
    item.cover = optionalField<std::string>(value, "cover");
    item.targetID = optionalField<std::string>(value, "targetID");
    // Like isHairStyle, this is replaced during arranging, here with the id of the category that
    // holds the template; a cover keeps the value from its JSON.
    item.categoryID = optionalField<std::string>(value, "categoryID");
    item.ignoreCache = optionalField<bool>(value, "ignoreCache");
    return item;
}

// Each member name has to match the one fromJson reads, so a new field needs a line in both
// methods. Otherwise its value would be lost when a list is encoded and decoded again.
nlohmann::json TemplateListItemModel::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "id", id);
    encoding::put(object, "name", name);
    encoding::put(object, "localizableNameKey", localizableNameKey);
    encoding::put(object, "hideBorder", hideBorder);
    encoding::put(object, "ratio", ratio);
    encoding::put(object, "minVersion", minVersion);
    encoding::put(object, "maxVersion", maxVersion);
    encoding::put(object, "notSupportAction", notSupportAction);
    encoding::put(object, "type", type);
    encoding::put(object, "router", router);
    encoding::put(object, "isKits", isKits);
    encoding::put(object, "thumbnail", thumbnail);
    encoding::put(object, "localThumbnail", localThumbnail);
    encoding::put(object, "animation", animation);
    encoding::put(object, "resourcePath", resourcePath);
    encoding::put(object, "fonts", fonts);
    encoding::put(object, "filters", filters);
    encoding::put(object, "showTryIcon", showTryIcon);
    encoding::put(object, "showNewIcon", showNewIcon);
    encoding::put(object, "showFullScreenAd", showFullScreenAd);
    encoding::put(object, "showInHome", showInHome);
    encoding::put(object, "styleID", styleID);
    encoding::put(object, "prompt", prompt);
    encoding::put(object, "isHairStyle", isHairStyle);
    encoding::put(object, "needFace", needFace);
    encoding::put(object, "canEditPrompt", canEditPrompt);
    encoding::put(object, "cover", cover);
    encoding::put(object, "targetID", targetID);
    encoding::put(object, "categoryID", categoryID);
    encoding::put(object, "ignoreCache", ignoreCache);
    return object;
}

std::string TemplateListItemModel::thumbnailURL(bool isDark, bool isHome) const {
    // The home variant is used when it is asked for and present, else the list variant. This
    // choice is made before the dark one.
    const DynamicThumbnailIcon& variant = isHome && thumbnail.home ? *thumbnail.home : thumbnail.list;
    // The dark fallback stays within the chosen variant: for a dark home screen whose home variant
    // has no dark image, the result is the light home image, not the dark list image.
    return resourceURL(isDark && variant.dark ? *variant.dark : variant.light);
}

// Gives the remote address of the template's package; localResourceURL answers for the downloaded
// copy of the same resourcePath.
std::optional<std::string> TemplateListItemModel::fullResourceURL() const {
    return urlOf(resourcePath);
}

// None covers three cases that the caller cannot tell apart: no resource path, a path for which
// the downloader gives no local place, and a file that is not there yet.
std::optional<std::filesystem::path> TemplateListItemModel::localResourceURL() const {
    if (!resourcePath)
        return std::nullopt;
    // Where the downloader puts the package: a full address at its path, a relative path at itself.
    auto file = MaterialDownloader::localFileURL(*resourcePath);
    // The file is looked up on each call, so the answer changes once a download finishes or the
    // file is removed. The first test has to precede the second, which dereferences the result.
    if (!file || !core::FileManager::fileExists(*file))
        return std::nullopt;
    return file;
}

std::optional<std::string> TemplateListItemModel::fullAnimationURL() const {
    return urlOf(animation);
}

std::optional<std::string> TemplateListItemModel::fullCoverURL() const {
    return urlOf(cover);
}

} // namespace materials
