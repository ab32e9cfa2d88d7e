#pragma once

#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class Button;
}

namespace text {

// The row of three alignment buttons (left, centre, right) of the alignment page; one is selected at a
// time, and a tap on another reports its alignment (0 left, 1 centre, 2 right). Create with
// ui::make<TextAlignmentView>(); main thread only.
class TextAlignmentView : public ui::View {
public:
    using ui::View::View;

    std::function<void(int alignment)> textAlignmentChanged;

    // The alignment last shown from outside; nothing until then.
    std::optional<int> defaultAlignment() const { return m_defaultAlignment; }
    // Shows `alignment` as selected without reporting; a value that is no button's selects none.
    void setDefaultAlignment(std::optional<int> alignment);

    static constexpr int alignments[] = {0, 1, 2};
    const std::vector<std::shared_ptr<ui::Button>>& buttons() const { return m_buttons; }
    const std::shared_ptr<ui::Button>& selectedButton() const { return m_selectedButton; }

    // The buttons' action.
    void handleButtonClick(ui::Button& button);

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::optional<int> m_defaultAlignment;
    std::vector<std::shared_ptr<ui::Button>> m_buttons;
    std::shared_ptr<ui::Button> m_selectedButton;
};

} // namespace text
