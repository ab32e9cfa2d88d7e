#include <home/TryBadge.h>

#include <foundation/LanguageUtil.h>

#include <ui/ImageAssets.h>

namespace home {

std::shared_ptr<gfx::Image> TryBadge::image() {
    constexpr const char* kName = "home_try";
    foundation::LanguageUtil::loadBundle();
    if (auto folder = foundation::LanguageUtil::bundle())
        if (auto localized = ui::ImageAssets::named(kName, *folder))
            return localized;
    return ui::ImageAssets::named(kName);
}

} // namespace home
