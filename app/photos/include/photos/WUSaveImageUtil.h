#pragma once

#include <core/Expected.h>
#include <core/PropertyValue.h>

#include <gfx/ImageMetadata.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {
class Image;
}
namespace media {
class PhotoLibrary;
}

namespace photos {

// Writes finished pictures into the photo library and files them in the app's album "Corvane" (a
// folder of the library's root; an existing one is adopted, a missing one made again). An image with
// alpha is saved as PNG, an opaque one as JPEG at full quality, both carrying the app's name as
// Software and "created by Corvane" as the description, and the encoded file is also kept as
// "Corvane.png" or "Corvane.jpg" in the documents folder (overwritten by the next save of that format).
//
// Every operation reports exactly once through its completion (when one is given): success, a fixed
// English message (for the log, never shown) and info. Early failures report on the calling thread;
// everything else on the photo library's worker, and callers move to the main queue themselves. Holds
// no state between calls; any thread.
class WUSaveImageUtil {
public:
    using Info = std::optional<core::PropertyValue::Dictionary>;
    using Completion = std::function<void(bool success, const std::string& message, const Info& info)>;

    static constexpr std::string_view albumTitle = "Corvane";
    // The info value of "imageAssetId" when no photo was made.
    static constexpr std::string_view noAsset = "\u7a7a";

    // Over the app's shared photo library and documents folder.
    WUSaveImageUtil();
    WUSaveImageUtil(std::shared_ptr<media::PhotoLibrary> library, std::filesystem::path documentsDirectory);

    // The app's entry: checks access (asking when it was never asked; full and limited access both
    // save), then saves as saveImageToAlbum without metadata. `encoded`, when given, must be
    // imageToData() of this image; it is written as it is instead of encoding the image again.
    void saveImage(std::shared_ptr<const gfx::Image> image, Completion completion,
                   std::shared_ptr<const std::vector<std::uint8_t>> encoded = nullptr) const;
    // Encodes the image with the app's metadata over `metadata` (orientation 1 when given), writes the
    // documents file, makes the photo from it and adds the photo to the album. A photo that was made
    // but could not be filed in the album still reports success, with its identifier.
    void saveImageToAlbum(std::shared_ptr<const gfx::Image> image, std::optional<gfx::ImageMetadata> metadata,
                          Completion completion) const;
    // Variants that make the photos straight from the images (no documents file, no metadata). The
    // batch variant needs access to have been granted already.
    void saveImageToAlbum(std::shared_ptr<const gfx::Image> image, Completion completion) const;
    void saveImages(std::vector<std::shared_ptr<const gfx::Image>> images, Completion completion) const;

    // The identifier of the app's album, made when missing; the library's reason when it cannot be
    // made. Blocks while it is made.
    core::Expected<std::string> collection() const;

    // The metadata every saved picture carries, over `base`.
    static gfx::ImageMetadata stampedMetadata(std::optional<gfx::ImageMetadata> base = std::nullopt);
    // PNG (with alpha) or JPEG at quality 1.0 (without), with stampedMetadata(metadata);
    // "encoding-failed", naming the format and the picture's size, when the image cannot be encoded.
    static core::Expected<std::vector<std::uint8_t>>
    imageToData(const gfx::Image& image, const std::optional<gfx::ImageMetadata>& metadata = std::nullopt);
    // True when the image exists and has alpha (premultiplied or straight, first or last, or alpha only).
    static bool imageHasAlpha(const gfx::Image* image);

    const std::filesystem::path& documentsDirectory() const { return m_documents; }

private:
    void saveEncoded(std::shared_ptr<const gfx::Image> image, std::optional<gfx::ImageMetadata> metadata,
                     std::shared_ptr<const std::vector<std::uint8_t>> encoded, Completion completion) const;
    void saveFromImages(std::vector<std::shared_ptr<const gfx::Image>> images, bool batch,
                        Completion completion) const;

    std::shared_ptr<media::PhotoLibrary> m_library;
    std::filesystem::path m_documents;
};

} // namespace photos
