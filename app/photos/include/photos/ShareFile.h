#pragma once

#include <core/Expected.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace gfx {
class Image;
}

namespace photos {

// The copy of a finished picture that is handed to other programs: "photo-output.png" (picture with
// alpha) or "photo-output.jpg" in the app's private temporary folder. It remembers which picture each
// file was written from, so a hand-off never offers an earlier picture. Main thread only.
class ShareFile {
public:
    ShareFile() = delete;

    static std::filesystem::path path(bool hasAlpha);
    // Writes `bytes` (the picture's encoding) as the copy of `image`. Fails with "no-image" without a
    // picture and "io", naming the file, when it cannot be written.
    static core::Expected<void> write(const std::shared_ptr<const gfx::Image>& image,
                                      std::span<const std::uint8_t> bytes);
    // The copy of `image`: the file written from it when it is still there, else a new one (PNG, or
    // JPEG at quality 0.95). Fails as write() does, or with "encoding-failed".
    static core::Expected<std::filesystem::path> ensure(const std::shared_ptr<const gfx::Image>& image);
};

} // namespace photos
