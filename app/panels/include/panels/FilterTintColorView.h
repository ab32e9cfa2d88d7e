#pragma once

#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace panels {

class ColorTintButton;

// The swatch row of the tint panel: a "none" swatch at the left, a short divider, then one square swatch
// per colour, all as large as the row's height and width allow. A tap selects a swatch and reports its
// colour; selectColor() selects without reporting. Create with ui::make<FilterTintColorView>(). Main
// thread only.
class FilterTintColorView : public ui::View {
public:
    using ui::View::View;

    // A tapped swatch other than the selected one: its hex colour, none for "none".
    std::function<void(const std::optional<std::string>& color)> didSelected;

    // Hex colours of the swatches, in order; selectColor() applies a new list to the swatches.
    std::vector<std::string> colors;
    std::vector<std::shared_ptr<ColorTintButton>> colorButtons;
    const std::shared_ptr<ColorTintButton>& noneButton() const { return m_noneButton; }
    const std::shared_ptr<ui::View>& dividingLine() const { return m_dividingLine; }
    const std::shared_ptr<ColorTintButton>& selectedButton() const { return m_selectedButton; }

    // Makes the swatches for the highlight colours; runs once, on creation.
    virtual void setupUI();
    // Recolours the swatches from `colors` and selects the one whose colour is exactly `color` ("none"
    // when none is); reports nothing.
    virtual void selectColor(const std::optional<std::string>& color);
    // A swatch's tap.
    virtual void colorButtonClick(ColorTintButton& sender);

    static constexpr double kDividerGap = 4;
    static constexpr double kDividerWidth = 2;
    static constexpr double kDividerHeight = 10;
    static constexpr double kSpacing = 4;
    static constexpr double kCornerRadius = 4;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void select(const std::shared_ptr<ColorTintButton>& button);

    std::shared_ptr<ColorTintButton> m_noneButton;
    std::shared_ptr<ui::View> m_dividingLine;
    std::shared_ptr<ColorTintButton> m_selectedButton;
};

} // namespace panels
