#pragma once

#include <core/Date.h>

#include <string>

namespace media {

enum class MediaType { Unknown = 0, Image = 1, Video = 2, Audio = 3 };

// One photo of the library, as it was when fetched. The identifier is opaque: never parse it.
struct PhotoAsset {
    std::string localIdentifier;
    MediaType mediaType{MediaType::Image};
    // The displayed (upright) size.
    int pixelWidth{0};
    int pixelHeight{0};
    // When the picture was taken (its EXIF date), else when its file was last written.
    core::Date creationDate;

    bool operator==(const PhotoAsset&) const = default;
};

} // namespace media
