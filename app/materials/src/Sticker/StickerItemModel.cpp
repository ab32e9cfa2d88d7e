/*
 * Describes one sticker pack and derives addresses and file paths from the description. The fields
 * are optional, so an address or path is none when a part it is built from is unset. Reading a
 * sticker runs from itemPath to the downloader's place for that path, then to the bytes of the
 * file, and last through decryption with the material key from the app settings.
 */
#include <materials/Sticker/StickerItemModel.h>

#include <materials/Managers/MaterialDownloader.h>
#include <materials/Managers/WUEncryptUtil.h>
#include <materials/ResourceURL.h>

#include "../JsonEncoding.h"

#include <foundation/AppSettings.h>

#include <core/FileManager.h>

namespace materials {

using core::json::optionalField;

// Members missing from the JSON stay unset here, and the address and path methods below test for
// that before they use a field.
StickerItemModel StickerItemModel::fromJson(const nlohmann::json& value) {
    StickerItemModel item;
    item.titleMap = optionalField<TitleMap>(value, "titleMap");
    item.tabIconURL = optionalField<std::string>(value, "tabIconURL");
    item.collectionURL = optionalField<std::string>(value, "collectionURL");
    item.startVersion = optionalField<double>(value, "startVersion");
    item.order = optionalField<double>(value, "order");
    item.showInTab = optionalField<bool>(value, "showInTab");
    item.encrypted = optionalField<bool>(value, "encrypted");
    item.iconSuffix = optionalField<std::string>(value, "iconSuffix");
    item.iconFolder = optionalField<std::string>(value, "iconFolder");
    item.resourceFolder = optionalField<std::string>(value, "resourceFolder");
    item.itemCount = optionalField<std::int64_t>(value, "itemCount");
    item.packageID = optionalField<std::string>(value, "packageID");
    return item;
}

// The member names have to stay equal to those in fromJson, or a pack written here would lose the
// renamed field when it is read back.
nlohmann::json StickerItemModel::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "titleMap", titleMap);
    encoding::put(object, "tabIconURL", tabIconURL);
    encoding::put(object, "collectionURL", collectionURL);
    encoding::put(object, "startVersion", startVersion);
    encoding::put(object, "order", order);
    encoding::put(object, "showInTab", showInTab);
    encoding::put(object, "encrypted", encrypted);
    encoding::put(object, "iconSuffix", iconSuffix);
    encoding::put(object, "iconFolder", iconFolder);
    encoding::put(object, "resourceFolder", resourceFolder);
    encoding::put(object, "itemCount", itemCount);
    encoding::put(object, "packageID", packageID);
    return object;
}

std::optional<std::string> StickerItemModel::fullTabIconURL() const {
    if (!tabIconURL)
        return std::nullopt;
    return resourceHostURL(*tabIconURL);
}

std::optional<std::string> StickerItemModel::fullCollectionURL() const {
    if (!collectionURL)
        return std::nullopt;
    return resourceHostURL(*collectionURL);
}

// Indexes count from 0 while the files are numbered from 1: folder "icons/cat/", suffix ".png" and
// index 0 give "icons/cat/1.png". The parts are joined as they stand, so the folder has to bring
// its own closing slash and the suffix its own dot. itemCount is not consulted, so the caller
// keeps the index in range.
std::optional<std::string> StickerItemModel::iconURL(std::size_t index) const {
    if (!iconFolder || !iconSuffix)
        return std::nullopt;
    return resourceHostURL(*iconFolder + std::to_string(index + 1) + *iconSuffix);
}

// Numbers files as iconURL does but adds no suffix: folder "packs/cat/" and index 4 give
// "packs/cat/5". The result is a resource path, which decryptedItemData still has to turn into a
// place on disk.
std::optional<std::string> StickerItemModel::itemPath(std::size_t index) const {
    if (!resourceFolder)
        return std::nullopt;
    return *resourceFolder + std::to_string(index + 1);
}

core::Expected<std::string> StickerItemModel::decryptedItemData(std::size_t index) const {
    auto path = itemPath(index);
    if (!path)
        return core::failure("not-found", "the sticker pack names no resource folder");
    // Sticker files are resource paths; an absolute one names no file the panel downloaded.
    if (path->starts_with('/'))
        return core::failure("refused", "the sticker path " + *path + " is absolute");
    auto file = MaterialDownloader::localFileURL(*path);
    if (!file)
        return core::failure("refused", "the sticker path " + *path + " would leave the documents folder");
    auto bytes = core::FileManager::readFile(*file);
    if (!bytes) {
        // Existence is looked at just to choose the error after a failed read: no file means the
        // sticker was not downloaded, while a file that is there but gives no bytes is reported as
        // unreadable.
        if (!core::FileManager::fileExists(*file))
            return core::failure("not-found", "the sticker " + *path + " has not been downloaded");
        return core::failure("unreadable-file", "the sticker file " + file->string() + " cannot be read");
    }
    return WUEncryptUtil::decryptData(*bytes, foundation::AppSettings::current().materialKey);
}

} // namespace materials
