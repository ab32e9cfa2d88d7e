#pragma once

#include <ui/AlertAction.h>
#include <ui/ViewController.h>

#include <gfx/Rect.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {

class Control;
class Label;

// A modal question: a title, a message and actions, as a card in the middle
// of the screen (Alert) or a list rising from the bottom (ActionSheet), over
// a dimmed backdrop. Present it with present(); tapping an enabled action
// dismisses the alert, and the action's handler runs after the dismissal has
// finished. A tap outside an action sheet chooses its cancel action, if it
// has one. Create with make<AlertController>(title, message, style).
class AlertController : public ViewController {
public:
    enum class Style { Alert, ActionSheet };

    AlertController(std::string title, std::string message, Style style = Style::Alert);

    const std::string& message() const { return m_message; }
    void setMessage(std::string message) { m_message = std::move(message); }
    Style preferredStyle() const { return m_style; }

    // Actions show in the order added (the cancel action of an action sheet
    // goes last). A second cancel action is refused (logged).
    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return m_actions; }
    // Drawn bold (alerts only); must be one of the actions.
    AlertAction* preferredAction() const { return m_preferred.get(); }
    void setPreferredAction(std::shared_ptr<AlertAction> action);

    // The control standing for an action once the view is loaded, if any.
    Control* controlFor(const AlertAction& action) const;
    // The card holding the texts and actions (view space).
    gfx::Rect cardFrame() const;

    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    class ActionControl;
    void choose(const std::shared_ptr<AlertAction>& action);
    void layoutCard();
    std::vector<std::shared_ptr<AlertAction>> orderedActions() const;

    std::string m_message;
    Style m_style;
    std::vector<std::shared_ptr<AlertAction>> m_actions;
    std::shared_ptr<AlertAction> m_preferred;
    std::shared_ptr<View> m_card;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<Label> m_messageLabel;
    std::vector<std::shared_ptr<ActionControl>> m_controls;
    bool m_chosen{false};
};

} // namespace ui
