/*
 * Looks after the files and addresses behind the shape menu. It prepares the shape folder, fetches
 * the shape list, works out where a shape's picture may be fetched from, and stores that picture
 * once it has proved to render. Failures are logged here and reported to the caller as an empty
 * result or false.
 */
#include <cutout/ShapeStore.h>

#include <cutout/SVGDocument.h>

#include <materials/ListLimits.h>
#include <materials/Managers/MaterialDownloader.h>
#include <materials/Shape/CutoutShapeItemModel.h>

#include <foundation/AppConfig.h>
#include <foundation/FilePath.h>

#include <core/FileManager.h>
#include <core/Json.h>
#include <core/Logger.h>

namespace cutout {

// An empty result means there is no documents folder. If the shape folder cannot be created, that
// is only logged and the path is returned all the same.
std::optional<std::filesystem::path> ShapeStore::setupPath() {
    auto documents = materials::MaterialDownloader::documentsURL();
    if (!documents)
        return std::nullopt;
    const auto folder = *documents / "Cutout" / "Shape";
    if (!core::FileManager::isDirectory(folder) && !core::FileManager::createDirectory(folder))
        core::Logger::error("setupPath(): cannot create the shape folder " + folder.string());
    return folder;
}

// The id "star" gives "cutout_shape_star". Flags already saved are found only under this exact
// form, so changing the prefix would lose them.
std::string ShapeStore::flagKey(std::string_view packageID) {
    return "cutout_shape_" + std::string(packageID);
}

// Accepts four forms of picture address: without a scheme, absolute, relative to the host's root,
// and relative to the resource host's folder. Whatever the form, the result has to share scheme,
// host and port with the resource host.
std::optional<core::URL> ShapeStore::iconAddress(const materials::CutoutShapeItemModel& item,
                                                 std::string_view resourceHost) {
    const auto host = core::URL::parse(resourceHost);
    if (!host || host->host().empty()) {
        core::Logger::error("iconAddress(): no resource host");
        return std::nullopt;
    }
    const std::string& icon = item.iconURL;
    std::string joined;
    if (icon.empty()) {
        core::Logger::error("iconAddress(): shape " + item.packageID + " has no picture address");
        return std::nullopt;
    }
    // Tested before the single slash below, which would also match this form and take the host
    // name for a path.
    if (icon.rfind("//", 0) == 0) {
        joined = host->scheme() + ":" + icon;
    } else if (auto absolute = core::URL::parse(icon); absolute && !absolute->scheme().empty()) {
        joined = icon;
    } else if (icon.front() == '/') {
        // Relative to the host's root: everything of the resource host up to its path.
        const std::string& base = host->absoluteString();
        // The search starts after the scheme and its "://", so it finds the slash that ends the
        // authority. If there is none, substr keeps the whole string.
        const auto authorityEnd = base.find('/', host->scheme().size() + 3);
        joined = base.substr(0, authorityEnd) + icon;
    } else {
        std::string base = host->absoluteString();
        // The query and fragment go first, since a slash inside them would be taken for the end of
        // the folder. A base path "/packs/v1?x=a/b" with the picture "star.svg" gives
        // "/packs/star.svg".
        base = base.substr(0, base.find_first_of("?#"));
        joined = base.substr(0, base.rfind('/') + 1) + icon;
    }
    auto address = core::URL::parse(joined);
    if (!address || address->scheme() != host->scheme() || address->host() != host->host() ||
        address->port() != host->port()) {
        core::Logger::error("iconAddress(): the picture of shape " + item.packageID +
                            " is not on the resource host; it is not fetched");
        return std::nullopt;
    }
    return address;
}

bool ShapeStore::storeSvg(const materials::CutoutShapeItemModel& item, const std::string& bytes) {
    const auto path = item.localPicturePath();
    if (!path) {
        core::Logger::error("storeSvg(): shape " + item.packageID + " has no place in the store");
        return false;
    }
    // The document is built only as a test and then discarded; the bytes are written as they came.
    // A refused picture leaves a file stored earlier untouched.
    if (!SVGDocument::fromData(bytes)) {
        core::Logger::error("storeSvg(): the picture of shape " + item.packageID +
                            " is not an SVG of at most 1 MiB that renders; it is not stored");
        return false;
    }
    // Makes sure the folder exists just before writing. Its result is not used, as the write
    // itself decides success.
    setupPath();
    if (!core::FileManager::writeAtomically(*path, bytes)) {
        core::Logger::error("storeSvg(): cannot write " + path->string());
        return false;
    }
    return true;
}

void ShapeStore::downloadList(std::function<void(bool)> done) {
    materials::MaterialDownloader::downloadFile(
        foundation::AppConfig::shared().shapePacksURL(), foundation::FilePath::configurePath() + "shape.json",
        [done = std::move(done)](const core::Expected<void>& replaced) {
            if (done)
                done(replaced.hasValue());
        },
        &ShapeStore::acceptsList);
}

// Looks only at the outer form: "{}" passes, while "[]" or a body with more elements than the
// limit is refused. The fields inside are not checked here.
bool ShapeStore::acceptsList(const std::string& body) {
    auto value = core::json::parse(body, core::json::Limits{materials::ListLimits::kMaxElements});
    return value && value->is_object();
}

} // namespace cutout
