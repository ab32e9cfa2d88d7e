#pragma once

#include <help/RemoveObjectsGuideViewController.h>

namespace help {

// The enhance popup: the remove-objects popup with its own texts, animation and flag. Main thread only.
class EnhancerGuideViewController : public RemoveObjectsGuideViewController {
public:
    static constexpr const char* kShownKey = "hasShowEnhancerGuideViewController";

    using RemoveObjectsGuideViewController::RemoveObjectsGuideViewController;

    static bool showIfNeeded(ui::ViewController& host, std::function<void()> completion,
                             core::UserDefaults* defaults = nullptr);

protected:
    void setupUI() override;
};

} // namespace help
