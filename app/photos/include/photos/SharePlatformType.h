#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace gfx {
class Image;
}

namespace photos {

// Where a finished picture can be handed: an app, mail, the printer or any other program.
enum class SharePlatformType : std::int64_t {
    instagram = 0,
    whatsApp = 1,
    facebook = 2,
    messenger = 3,
    twitter = 4,
    email = 5,
    print = 6,
    other = 7,
};

// The target with this value (0...7); nothing for any other integer.
std::optional<SharePlatformType> sharePlatformTypeFromRaw(std::int64_t raw);
// The icon from the app's image assets (null when missing, which is a packaging fault).
std::shared_ptr<gfx::Image> image(SharePlatformType type);
// The name of the image asset.
std::string imageName(SharePlatformType type);
// The title shown under the icon in the share row (app names and "E-mail" are not localised).
std::string shareTitle(SharePlatformType type);

} // namespace photos
