/*
 * Builds a background from colours, and keeps a background picture in a file named after its id so
 * that it can be read back later. storage writes the file and loadImage finds it again; both take
 * their paths from pngPath and jpegPath.
 */
#include <editor/EditBackgroundSetting.h>

#include <foundation/FilePath.h>

#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/SafeFileStem.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <span>
#include <string_view>

namespace editor {

namespace {

constexpr const char* kTransparent = "#00000000";
const EditBackgroundSetting::Locations kTopToBottom{{0.5, 0}, {0.5, 1}};

std::shared_ptr<gfx::Image> readImage(const std::filesystem::path& path) {
    auto bytes = core::FileManager::readFile(path.string());
    // A missing file and one that cannot be decoded both end as null, so loadImage simply tries
    // the next path.
    if (!bytes)
        return nullptr;
    auto decoded = gfx::ImageDecoder::decode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    return decoded ? *decoded : nullptr;
}

} // namespace

// The result has at least two stops: no colour gives two transparent ones, and a single colour is
// doubled, so {"#FF0000"} becomes {"#FF0000", "#FF0000"}. Given locations count only from two
// colours on.
EditBackgroundSetting EditBackgroundSetting::fromColors(const std::vector<std::string>& colors,
                                                        std::optional<Locations> locations, bool isPalette,
                                                        std::optional<ui::IndexPath> selectedIndexPath) {
    EditBackgroundSetting setting;
    setting.isPalette = isPalette;
    setting.selectedIndexPath = selectedIndexPath;
    if (colors.empty()) {
        setting.colors = std::vector<std::string>{kTransparent, kTransparent};
        setting.locations = kTopToBottom;
    } else if (colors.size() == 1) {
        setting.colors = std::vector<std::string>{colors.front(), colors.front()};
        setting.locations = kTopToBottom;
    } else {
        // Every stop is kept: the canvas and the saved picture show them all.
        setting.colors = colors;
        setting.locations = locations.value_or(kTopToBottom);
    }
    return setting;
}

std::filesystem::path EditBackgroundSetting::pngPath(const std::string& id) {
    return std::filesystem::path(foundation::FilePath::editPath()) / (core::safeFileStem(id) + ".png");
}

std::filesystem::path EditBackgroundSetting::jpegPath(const std::string& id) {
    return std::filesystem::path(foundation::FilePath::editPath()) / (core::safeFileStem(id) + ".jpg");
}

EditBackgroundSetting EditBackgroundSetting::storage() const {
    if (!id || !image)
        return *this;
    const auto png = pngPath(*id);
    const auto jpeg = jpegPath(*id);
    // Either file counts as stored and is not written again, so a changed picture needs a new id.
    if (core::FileManager::fileExists(png.string()) || core::FileManager::fileExists(jpeg.string()))
        return *this;
    // A JPEG would make a transparent background opaque after undo.
    const bool keepsAlpha = image->hasAlpha() && !image->isOpaque();
    const auto data = keepsAlpha ? gfx::ImageEncoder::png(*image) : gfx::ImageEncoder::jpeg(*image, 1.0);
    const auto& path = keepsAlpha ? png : jpeg;
    // data is tested first because a failed encoding leaves nothing to write. A failure is only
    // logged, and the setting is returned with its picture still in memory.
    if (!data ||
        !core::FileManager::writeAtomically(
            path.string(), std::string_view(reinterpret_cast<const char*>(data->data()), data->size())))
        core::Logger::error("could not write the background image " + path.string());
    return *this;
}

EditBackgroundSetting EditBackgroundSetting::loadImage() const {
    auto setting = *this;
    if (!id)
        return setting;
    // The PNG is tried first; if neither file can be read, the setting keeps the picture it
    // already had.
    for (const auto& path : {pngPath(*id), jpegPath(*id)}) {
        if (auto read = readImage(path)) {
            setting.image = std::move(read);
            break;
        }
    }
    return setting;
}

} // namespace editor
