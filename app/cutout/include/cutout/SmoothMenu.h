#pragma once

#include <ui/View.h>

#include <functional>
#include <memory>
#include <vector>

namespace ui {
class Button;
}

namespace cutout {

// The smooth tool's panel: six round buttons for the smoothing levels 0 to 5, the chosen one in the main
// colour. Main thread only.
class SmoothMenu : public ui::View {
public:
    using ui::View::View;

    static constexpr int itemCount = 6;

    // The host writes it and then calls updateButtons().
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index) { m_selectedIndex = index; }
    // Called with the new level when the user picks another one.
    std::function<void(int)> valueChanged;

    const std::vector<std::shared_ptr<ui::Button>>& buttons() const { return m_buttons; }

    void updateButtons();
    void buttonClick(ui::Button& button);

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    int m_selectedIndex{0};
    std::vector<std::shared_ptr<ui::Button>> m_buttons;
};

} // namespace cutout
