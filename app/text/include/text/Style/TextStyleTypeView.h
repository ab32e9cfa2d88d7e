#pragma once

#include <text/Style/TextStyleType.h>

#include <ui/View.h>

#include <functional>
#include <memory>
#include <vector>

namespace ui {
class Button;
}

namespace text {

// The five titled tabs of the style panel (text, outline, background, shadow, align), laid across the
// width in proportion to their titles. The text colour tab is selected from the start; every later change
// of tab is reported. Create with ui::make<TextStyleTypeView>(); main thread only.
class TextStyleTypeView : public ui::View {
public:
    using ui::View::View;

    std::function<void(TextStyleType)> textStyleTypeChanged;

    // Sum of the title widths, measured when the tabs are made; the tabs share the width in their
    // proportions.
    double totalWidth() const { return m_totalWidth; }
    // The tabs in the order of types(); a tab's tag is its position.
    const std::vector<std::shared_ptr<ui::Button>>& buttons() const { return m_buttons; }
    const std::shared_ptr<ui::Button>& selectedButton() const { return m_selectedButton; }
    const std::vector<TextStyleType>& types() const { return m_types; }

    // Makes the tabs (once, on creation).
    virtual void setupUI();
    // The tabs' action.
    void handleButtonClick(ui::Button& button);
    // Makes `button` the selected tab and reports its type; nothing when it already is.
    void select(const std::shared_ptr<ui::Button>& button);

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> makeButton(const std::string& title, int position);

    double m_totalWidth{0};
    std::vector<double> m_titleWidths;
    std::vector<std::shared_ptr<ui::Button>> m_buttons;
    std::shared_ptr<ui::Button> m_selectedButton;
    std::vector<TextStyleType> m_types;
};

} // namespace text
