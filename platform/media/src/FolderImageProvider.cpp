/*
 * Loads the pictures an animation names from one folder, with limits on file size and pixel count.
 * A name is joined to the folder, checked to be a regular file of acceptable size, and then
 * decoded. Every failure returns null; an empty name or a missing file does so without a log
 * entry.
 */
#include <media/FolderImageProvider.h>

#include <core/Logger.h>
#include <core/SafeJoin.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <system_error>

namespace media {

FolderImageProvider::FolderImageProvider(std::filesystem::path folder) : m_folder(std::move(folder)) {}

std::shared_ptr<const gfx::Image> FolderImageProvider::imageForAsset(const AnimationImageAsset& asset) const {
    if (asset.name.empty())
        return nullptr;
    // Names in animation files are file names as written, not URL text.
    auto path = core::safeJoin(m_folder, asset.name, core::PathText::AsWritten);
    if (!path) {
        core::Logger::error("animation image \"" + asset.name + "\" is outside its folder; left blank");
        return nullptr;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(*path, error))
        return nullptr;
    auto bytes = std::filesystem::file_size(*path, error);
    // Tested before decoding, so an oversized file is not read at all.
    if (error || bytes > maxFileBytes) {
        core::Logger::error("animation image " + path->string() + " is too large; left blank");
        return nullptr;
    }
    gfx::ImageDecoder::Options options;
    options.maxPixelCount = maxPixelCount;
    auto image = gfx::ImageDecoder::decodeFile(*path, options);
    if (!image) {
        core::Logger::error("animation image " + path->string() +
                            " cannot be decoded: " + image.error().message);
        return nullptr;
    }
    return *image;
}

std::string FolderImageProvider::cacheKey() const {
    // Normalising the text gives one key for different spellings: "a/./b" and "a/b" both become
    // "folder:a/b". The disk is not consulted.
    return "folder:" + m_folder.lexically_normal().string();
}

} // namespace media
