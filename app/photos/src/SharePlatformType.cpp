/*
 * Maps share targets to what the interface shows for them: an icon asset name, the icon itself and
 * a title. Raw integers become targets only through a range check, and the icon is looked up by
 * the name that imageName gives. A value matching none of the listed cases yields an empty string
 * from either switch.
 */
#include <photos/SharePlatformType.h>

#include <foundation/LanguageUtil.h>

#include <ui/ImageAssets.h>

namespace photos {

std::optional<SharePlatformType> sharePlatformTypeFromRaw(std::int64_t raw) {
    // The range is tested before the cast, so 7 converts while 8 and -1 give nullopt.
    if (raw < 0 || raw > 7)
        return std::nullopt;
    return static_cast<SharePlatformType>(raw);
}

std::string imageName(SharePlatformType type) {
    switch (type) {
    case SharePlatformType::instagram:
        return "result_share_instagram";
    case SharePlatformType::whatsApp:
        return "result_share_whatsapp";
    case SharePlatformType::facebook:
        return "result_share_facebook";
    case SharePlatformType::messenger:
        return "result_share_messenger";
    case SharePlatformType::twitter:
        return "result_share_twitter";
    case SharePlatformType::email:
        return "result_share_email";
    case SharePlatformType::print:
        return "result_share_print";
    case SharePlatformType::other:
        return "result_share_other";
    }
    return {};
}

std::shared_ptr<gfx::Image> image(SharePlatformType type) {
    return ui::ImageAssets::named(imageName(type));
}

// The app names and "E-mail" are fixed text, the same in every language; print and other are
// looked up by key.
std::string shareTitle(SharePlatformType type) {
    switch (type) {
    case SharePlatformType::instagram:
        return "Instagram";
    case SharePlatformType::whatsApp:
        return "WhatsApp";
    case SharePlatformType::facebook:
        return "Facebook";
    case SharePlatformType::messenger:
        return "Messenger";
    case SharePlatformType::twitter:
        return "Twitter";
    case SharePlatformType::email:
        return "E-mail";
    case SharePlatformType::print:
        return foundation::LanguageUtil::stringWithKey("text_print");
    case SharePlatformType::other:
        return foundation::LanguageUtil::stringWithKey("results_page_share_other");
    }
    return {};
}

} // namespace photos
