#pragma once

#include <gfx/Color.h>
#include <gfx/Font.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ui {
class View;
}
namespace foundation {
class BaseLabel;
class EditSlider;
} // namespace foundation

namespace cutout {

// Shared by the brush setting panels: the geometry and look of one slider column (a title, a slider and
// its value label) and the reporting of a slider's whole value.
namespace SettingColumn {

constexpr double panelHeight = 90;
constexpr double sideMargin = 24;
constexpr double titleTop = 20;
constexpr double titleHeight = 16;

// The column width of the screen: two columns with 24 points at both sides and between them.
double columnWidth();
gfx::Font font();
// Titles, value labels and the eraser panel's arrow.
gfx::Color textColor();
gfx::Color panelBackground();

std::shared_ptr<ui::View> makeColumn(double x);
// A slider of the column at (0, 53, c − 30, 20) reporting each value change to `action`.
std::shared_ptr<foundation::EditSlider> makeSlider(float minimum, float maximum, float value,
                                                   std::function<void()> action);
// The value label at (c − 30, 56, 30, 14).
std::shared_ptr<foundation::BaseLabel> makeValueLabel(std::string text);
std::shared_ptr<foundation::BaseLabel> makeTitleLabel();
// The width of `title` drawn in the panels' font (0 when empty).
double titleWidth(std::string_view title);

// The slider's value truncated to a whole number, shown in `label`.
int report(const foundation::EditSlider& slider, foundation::BaseLabel& label);
// Puts the whole part of `value` on the slider and in the label.
void show(double value, foundation::EditSlider& slider, foundation::BaseLabel& label);

} // namespace SettingColumn

} // namespace cutout
