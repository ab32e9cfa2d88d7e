#pragma once

#include <ui/View.h>

#include <functional>
#include <memory>

namespace ui {
class Button;
}

namespace ai {

// The AI expand mode switch: proportion (0) or custom (1), with a bar sliding under the chosen title.
// Main thread only.
class AIExpandSegmentMenuView : public ui::View {
public:
    using ui::View::View;

    // A tap chose the other mode; with its index.
    std::function<void(int)> didSelected;
    // The mode in force; the owner sets it (from the stored choice) together with select().
    int selectedIndex{0};

    const std::shared_ptr<ui::Button>& proportionButton() const { return m_proportionButton; }
    const std::shared_ptr<ui::Button>& customButton() const { return m_customButton; }
    // The button shown as chosen.
    const std::shared_ptr<ui::Button>& selectedButton() const { return m_selectedButton; }
    const std::shared_ptr<ui::View>& indicatorView() const { return m_indicatorView; }
    const std::shared_ptr<ui::View>& underlineView() const { return m_underlineView; }

    // Shows button `index` as chosen (0 proportion, anything else custom), at once and without telling
    // anyone; selectedIndex stays as it is.
    void select(int index);
    // Both buttons' touch-up-inside.
    void handleButtonClick(ui::Button& button);

    void layoutSubviews() override;

protected:
    void initialize() override;

private:
    std::shared_ptr<ui::Button> m_proportionButton;
    std::shared_ptr<ui::Button> m_customButton;
    std::shared_ptr<ui::Button> m_selectedButton;
    std::shared_ptr<ui::View> m_indicatorView;
    std::shared_ptr<ui::View> m_underlineView;
};

} // namespace ai
