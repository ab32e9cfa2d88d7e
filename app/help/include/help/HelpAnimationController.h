#pragma once

#include <help/HelpPageController.h>

#include <memory>
#include <optional>
#include <string>

namespace help {

// Which tool's page HelpAnimationController::make builds; any other value gives the smooth page.
enum class HelpAnimationKind : int { magic = 0, auto_ = 1, smooth = 2 };

// A help page whose title and help view are given from outside; make() builds the magic, auto and smooth
// pages. Main thread only.
class HelpAnimationController : public HelpPageController {
public:
    using HelpPageController::HelpPageController;

    // A full-screen page, not yet presented, whose animation already plays.
    static std::shared_ptr<HelpAnimationController> make(HelpAnimationKind kind);

    // Already localised; read once, when the page's view loads.
    const std::optional<std::string>& titleText() const { return m_titleText; }
    void setTitleText(std::optional<std::string> text) { m_titleText = std::move(text); }
    // Set before the page's view loads.
    void setHelpView(std::shared_ptr<ui::View> view) { setHelpViewStorage(std::move(view)); }

protected:
    std::string pageTitle() const override { return m_titleText.value_or(""); }

private:
    std::optional<std::string> m_titleText;
};

} // namespace help
