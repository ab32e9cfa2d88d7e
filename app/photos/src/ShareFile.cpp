/*
 * Keeps a temporary copy of the picture being shared, as PNG when it has alpha and as JPEG
 * otherwise, so that other programs can open it. ensure hands back the existing copy if it was
 * last written from the same image object; otherwise it encodes the picture and passes the bytes
 * to write. The two methods share one map that records, for each path, the picture behind the
 * file.
 */
#include <photos/ShareFile.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <core/FileManager.h>

#include <map>
#include <string_view>

namespace photos {

namespace fs = std::filesystem;

namespace {

// The picture each copy was last written from.
std::map<fs::path, std::weak_ptr<const gfx::Image>>& writtenFrom() {
    // Weak pointers keep this record from holding pictures in memory; once a picture is gone,
    // lock() yields null and its copy no longer matches.
    static std::map<fs::path, std::weak_ptr<const gfx::Image>> sources;
    return sources;
}

} // namespace

fs::path ShareFile::path(bool hasAlpha) {
    return core::FileManager::temporaryDirectory() / (hasAlpha ? "photo-output.png" : "photo-output.jpg");
}

core::Expected<void> ShareFile::write(const std::shared_ptr<const gfx::Image>& image,
                                      std::span<const std::uint8_t> bytes) {
    if (!image)
        return core::failure("no-image", "there is no picture to share");
    const auto file = path(image->hasAlpha());
    auto& sources = writtenFrom();
    // The record is dropped before the write, so a failed write leaves no entry claiming that the
    // file matches a picture.
    sources.erase(file);
    // Other programs open the copy: it gets a new file's mode, not the private one.
    if (!core::FileManager::writeAtomically(
            file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            core::FileManager::NewFileAccess::Umask))
        return core::failure("io", "the share copy " + file.string() + " cannot be written");
    sources[file] = image;
    return {};
}

core::Expected<fs::path> ShareFile::ensure(const std::shared_ptr<const gfx::Image>& image) {
    if (!image)
        return core::failure("no-image", "there is no picture to share");
    const bool alpha = image->hasAlpha();
    const auto file = path(alpha);
    const auto& sources = writtenFrom();
    // Pictures are compared by pointer, not by pixels, so an equal picture in another object is
    // encoded again. The file test catches a copy deleted from the temporary directory in the
    // meantime.
    if (auto found = sources.find(file);
        found != sources.end() && found->second.lock() == image && core::FileManager::fileExists(file))
        return file;
    auto bytes = alpha ? gfx::ImageEncoder::png(*image, {}, gfx::ImageEncoder::PngCompression::Fast)
                       : gfx::ImageEncoder::jpeg(*image, 0.95);
    if (!bytes)
        return core::failure("encoding-failed", std::string("the share copy could not be encoded as ") +
                                                    (alpha ? "PNG" : "JPEG"));
    if (auto written = write(image, *bytes); !written)
        return core::Unexpected(written.error());
    return file;
}

} // namespace photos
