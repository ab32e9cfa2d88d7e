#pragma once

#include <gfx/Font.h>
#include <gfx/Size.h>

#include <memory>
#include <string_view>

namespace ui {
class ImageView;
class Label;
class View;
} // namespace ui
namespace foundation {
class BaseButton;
class BaseLabel;
class EditSlider;
} // namespace foundation

namespace help {

// The parts of the tool tips: a still, white copy of a brush panel's columns, the curved arrows and the
// tip texts.
namespace TipsPanelCopy {

constexpr double panelHeight = 90;
constexpr double arrowWidth = 55;
constexpr double arrowHeight = 46;
constexpr double sideMargin = 24;
// Between a tip's bottom and its arrow.
constexpr double tipGap = 11;

// (S − 72) / 2, S the screen width.
double columnWidth();
gfx::Font font();

std::shared_ptr<ui::View> makeColumn(double x);
std::shared_ptr<foundation::BaseLabel> makeTitleLabel(std::string_view key);
// The title button of the right column: the localised title in white, its title rectangle (0, 0, t, h)
// and frame (0, 20, t + 10, h), t being the title's measured width on one line plus 1 and h 16, or the
// line's height where that is more. `titleWidth` receives t.
std::shared_ptr<foundation::BaseButton> makeTitleButton(std::string_view key, double& titleWidth);
// A slider that never moves: minimum `minimum`, maximum 50, at 25.
std::shared_ptr<foundation::EditSlider> makeSlider(float minimum);
std::shared_ptr<foundation::BaseLabel> makeValueLabel();
std::shared_ptr<ui::ImageView> makeArrow();
std::shared_ptr<ui::Label> makeTip(std::string_view key);
// The tip's size for a width of (W − 60) / 2.
gfx::Size tipSize(const ui::Label& tip, double width);

} // namespace TipsPanelCopy

} // namespace help
