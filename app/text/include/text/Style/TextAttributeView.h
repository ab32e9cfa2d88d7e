#pragma once

#include <text/Style/TextAttributeType.h>

#include <ui/View.h>

#include <functional>
#include <memory>
#include <vector>

namespace ui {
class Button;
}

namespace text {

// The attribute toggles of the alignment page (bold and italic); a tap switches one and reports its new
// state. Create with ui::make<TextAttributeView>(); main thread only.
class TextAttributeView : public ui::View {
public:
    using ui::View::View;

    std::function<void(TextAttributeType, bool on)> textAttributeChanged;

    // The attributes shown as on; attributes without a button (underline, strikethrough) are kept but
    // light nothing.
    const std::vector<TextAttributeType>& defaultAttributes() const { return m_defaultAttributes; }
    void setDefaultAttributes(std::vector<TextAttributeType> attributes) {
        m_defaultAttributes = std::move(attributes);
    }
    // Brings the buttons to defaultAttributes() without reporting.
    void updateButtons();

    static constexpr TextAttributeType attribute[] = {TextAttributeType::bold, TextAttributeType::italic};
    const std::vector<std::shared_ptr<ui::Button>>& buttons() const { return m_buttons; }

    // The buttons' action.
    void handleButtonClick(ui::Button& button);

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::vector<TextAttributeType> m_defaultAttributes;
    std::vector<std::shared_ptr<ui::Button>> m_buttons;
};

} // namespace text
