#pragma once

#include <ui/View.h>

#include <functional>
#include <memory>

namespace ui {
class Button;
class Label;
} // namespace ui

namespace home {

// The footer of the home list: a line inviting feedback and a button that runs `showFeedback`. Main
// thread only.
class HomeBottomView : public ui::View {
public:
    using ui::View::View;

    // Run by the button; nothing happens while it is empty.
    std::function<void()> showFeedback;

    const std::shared_ptr<ui::Label>& tipLabel() const { return m_tipLabel; }
    const std::shared_ptr<ui::Button>& button() const { return m_button; }

    virtual void setupUI();
    void buttonClick();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_tipLabel;
    std::shared_ptr<ui::Button> m_button;
};

} // namespace home
