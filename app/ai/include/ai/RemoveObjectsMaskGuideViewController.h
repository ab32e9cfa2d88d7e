#pragma once

#include <foundation/BaseController.h>

#include <functional>
#include <memory>

namespace core {
class UserDefaults;
}
namespace ui {
class Label;
}

namespace ai {

// The one-time overlay of the remove-objects screen that explains brushing; any touch closes it. Its view
// comes from the interface "RemoveObjectsMaskGuideViewController". Main thread only.
class RemoveObjectsMaskGuideViewController : public foundation::BaseController {
public:
    static constexpr const char* kShownKey = "hasShowRemoveObjectsMaskGuideViewController";

    // Presents the guide from `parent` without animation unless `defaults` say it was shown, and notes
    // that it was; `complete` runs after a touch closed it (never when it did not show).
    static void showIfNeeded(ui::ViewController& parent, std::function<void()> complete,
                             core::UserDefaults& defaults);

    RemoveObjectsMaskGuideViewController();

    std::function<void()> complete;
    std::weak_ptr<ui::Label> messageLabel;

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

protected:
    void viewDidLoad() override;
};

} // namespace ai
