#pragma once

#include <gfx/Color.h>
#include <gfx/Font.h>
#include <gfx/Rect.h>

#include <memory>
#include <string_view>

namespace ui {
class View;
}
namespace foundation {
class AnimationView;
class BaseLabel;
} // namespace foundation

namespace help {

// The cards of the help views: a rounded card, sized from the screen width, with a short description
// above a portrait 600 × 800 demo animation.
namespace HelpCard {

constexpr double cardX = 18;
constexpr double firstCardY = 20;
constexpr double inset = 20;
// The label band above the animation.
constexpr double animationY = 60;
constexpr double labelHeight = 40;

// W − 76, and the portrait height that goes with it.
double animationWidth();
double animationHeight();
// Label band, animation and the margin below it.
double cardHeight();
gfx::Rect animationFrame();

std::shared_ptr<ui::View> makeCard(double y, double height, const gfx::Color& background);
// The description of `key` at (20, 20): at most two lines; 1 point taller than its text, or 40 high with
// the font shrinking to fit when the text needs more.
std::shared_ptr<foundation::BaseLabel> makeDescription(std::string_view key, const gfx::Color& color);
gfx::Font descriptionFont();

// Gives the player "<folder>/<name>" of the main bundle with the images of "<folder>/images/", stretched
// to fill, looping endlessly; it is not started.
void loadAnimation(foundation::AnimationView& view, std::string_view folder, std::string_view name);

} // namespace HelpCard

} // namespace help
