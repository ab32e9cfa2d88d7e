#pragma once

#include <ui/Button.h>

#include <memory>
#include <optional>
#include <string>

namespace panels {

// A swatch of the tint panel: an inset colour fill that, while selected, sits inside a 2-point
// "MainColor" ring; unselected the button itself carries the colour edge to edge. Create with
// ui::make<ColorTintButton>(). Main thread only.
class ColorTintButton : public ui::Button {
public:
    using ui::Button::Button;

    // The swatch's colour as hex; none for the "none" swatch.
    std::optional<std::string> color;

    // The fill, 3 points inside the button, behind everything else.
    const std::shared_ptr<ui::View>& colorView() const { return m_colorView; }

    void setSelected(bool selected) override;

    static constexpr double kFillInset = 3;
    static constexpr double kRingWidth = 2;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> m_colorView;
};

} // namespace panels
