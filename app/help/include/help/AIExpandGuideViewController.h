#pragma once

#include <help/RemoveObjectsGuideViewController.h>

namespace help {

// The AI expand popup: the remove-objects popup with its own texts, animation and flag. Main thread only.
class AIExpandGuideViewController : public RemoveObjectsGuideViewController {
public:
    static constexpr const char* kShownKey = "hasShowAIExpandGuideViewController";

    using RemoveObjectsGuideViewController::RemoveObjectsGuideViewController;

    static bool showIfNeeded(ui::ViewController& host, std::function<void()> completion,
                             core::UserDefaults* defaults = nullptr);

protected:
    void setupUI() override;
};

} // namespace help
