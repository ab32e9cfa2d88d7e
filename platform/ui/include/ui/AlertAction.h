#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {

// One button of an AlertController: a title, a style and a handler that runs
// once the alert has been dismissed. Create with AlertAction::make().
class AlertAction {
public:
    enum class Style {
        Default,
        // At most one per alert; drawn bold, last in an action sheet, and
        // chosen by a tap outside an action sheet.
        Cancel,
        // Drawn red: it destroys or deletes something.
        Destructive,
    };
    using Handler = std::function<void(AlertAction&)>;

    AlertAction(std::string title, Style style, Handler handler)
        : m_title(std::move(title)), m_style(style), m_handler(std::move(handler)) {}
    static std::shared_ptr<AlertAction> make(std::string title, Style style, Handler handler = {}) {
        return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
    }

    const std::string& title() const { return m_title; }
    Style style() const { return m_style; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    const Handler& handler() const { return m_handler; }

private:
    std::string m_title;
    Style m_style;
    Handler m_handler;
    bool m_enabled{true};
};

} // namespace ui
