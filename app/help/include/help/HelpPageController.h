#pragma once

#include <foundation/BaseController.h>

#include <gfx/Rect.h>

#include <memory>
#include <string>

namespace foundation {
class BaseButton;
class BaseLabel;
} // namespace foundation

namespace help {

// The frame every help page shares: a back button and a centred title over one help view filling the
// rest of the screen down to the bottom safe area. Always in the light style; laid out once, from the
// screen metrics, when its views are built. Present it animated; the back button dismisses it.
// Main thread only.
class HelpPageController : public foundation::BaseController {
public:
    using foundation::BaseController::BaseController;

    foundation::BaseButton& backButton();
    foundation::BaseLabel& titleLabel();
    // The hosted help view; null when the page has none.
    const std::shared_ptr<ui::View>& helpView() const { return m_helpView; }

    void backAction();

    // Where a page's help view goes: under the 44-point title bar, down to the bottom safe area.
    static gfx::Rect helpViewFrame();

protected:
    void viewDidLoad() override;
    virtual void setupUI();
    // The title shown, read once when the title label is built.
    virtual std::string pageTitle() const = 0;
    void setHelpViewStorage(std::shared_ptr<ui::View> view) { m_helpView = std::move(view); }

private:
    std::shared_ptr<foundation::BaseButton> m_backButton;
    std::shared_ptr<foundation::BaseLabel> m_titleLabel;
    std::shared_ptr<ui::View> m_helpView;
};

} // namespace help
