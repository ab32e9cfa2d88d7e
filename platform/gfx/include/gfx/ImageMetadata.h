#pragma once

#include <core/Date.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gfx {

// Descriptive metadata written with and read from encoded images. PNG stores the three named
// fields as the text chunks "Software", "Description" and "Comment"; JPEG and WebP store them in
// EXIF as Software, ImageDescription and UserComment.
struct ImageMetadata {
    std::optional<std::string> software;
    std::optional<std::string> description;
    std::optional<std::string> userComment;
    // Further PNG text chunks (keyword, UTF-8 text); on read, every text chunk in file order.
    std::vector<std::pair<std::string, std::string>> text;
    // EXIF orientation 1...8 as found in the file (decoding has already applied it). Given to the JPEG
    // encoder, it is written as the orientation tag and the pixels are stored as they are, so the file
    // holds a sideways-stored picture that decodes to the image turned by that tag.
    std::optional<int> exifOrientation;
    // When the picture was taken (JPEG EXIF DateTimeOriginal). Read with the file's OffsetTimeOriginal
    // when it has one, else as local time; written in local time with its offset.
    std::optional<core::Date> dateTimeOriginal;

    bool operator==(const ImageMetadata&) const = default;
};

} // namespace gfx
