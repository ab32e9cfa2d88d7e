#pragma once

#include <ai/CartoonProgressViewController.h>

#include <functional>
#include <memory>
#include <string>

namespace core {
class UserDefaults;
}
namespace gfx {
class Image;
}
namespace photos {
class PhotoPickerViewController;
}

namespace ai {

// The photo picker's part of the cartoon flow. Main thread only.
class CartoonPicker {
public:
    static constexpr const char* kGuideShownKey = "kHasShowCartoonGuide";

    // Presents the cartoon photo guide from the picker (custom style, no animation) the first time a
    // picker is opened with a style that is not blank; true when it presented. `defaults` null: the
    // standard ones.
    static bool showCartoonGuideIfNeeded(photos::PhotoPickerViewController& picker,
                                         core::UserDefaults* defaults = nullptr);
    // The end of a cartoon pick: the waiting page on the photo and style, whose hand-over becomes the
    // picker's completion; while the network is down, the failure page instead.
    static void showCartoonProgress(photos::PhotoPickerViewController& picker,
                                    std::shared_ptr<gfx::Image> image, const std::string& style,
                                    CartoonProgressViewController::Environment environment = {});

    // Sets the picker's cartoon hooks to the two operations above. `environment` makes what each waiting
    // page works with (empty: the app's own); `defaults` (null: the standard ones) must outlive the hooks.
    static void installHooks(std::function<CartoonProgressViewController::Environment()> environment = {},
                             core::UserDefaults* defaults = nullptr);
};

} // namespace ai
