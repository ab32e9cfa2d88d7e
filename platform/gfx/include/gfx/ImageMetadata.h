#pragma once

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
    // EXIF orientation 1...8 as found in the file (decoding has already applied it).
    std::optional<int> exifOrientation;

    bool operator==(const ImageMetadata&) const = default;
};

} // namespace gfx
