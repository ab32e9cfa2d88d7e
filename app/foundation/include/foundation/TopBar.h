#pragma once

#include <ui/Forward.h>

#include <memory>
#include <string_view>
#include <vector>

namespace foundation {

// The top of the full-screen pages: the back arrow at the leading corner and, where the page has one, a
// title centred on the arrow's line. The parts are made here and placed by constraints; each page adds
// them to its root itself, as their order among its views is the page's. Main thread only.
struct TopBar {
    // The back arrow ("ai_avatar_back" unless `imageName` names another), labelled "Back" for
    // accessibility and identified "back".
    static std::shared_ptr<ui::Button> makeBackButton(std::string_view imageName = "ai_avatar_back");
    // A page title: bold 18 in the text colour, centred.
    static std::shared_ptr<ui::Label> makeTitle();

    // `back` `top` points below `root`'s top, half a page margin from its leading edge, kBackButtonSide
    // square.
    static std::vector<std::shared_ptr<ui::Constraint>> placeBackButton(ui::View& back, ui::View& root,
                                                                        double top);
    // `title` on the back button's line and as tall, `gap` after it, ending where a second button of the
    // same size and gap would begin at the trailing side (so the text stays centred on the screen).
    static std::vector<std::shared_ptr<ui::Constraint>> placeTitle(ui::View& title, ui::View& back,
                                                                   ui::View& root, double gap);
    // The width of a text button on the bar (a page's save): at least `minimumWidth`, and as wide as its
    // title with `titleInset` clear on each side, but never closer than `gap` to `before`, the view it
    // follows; a title with no room for that shrinks (to kFittedTitleMinimumScale at least). Sets the
    // button's content insets and its title's shrinking.
    static constexpr double kFittedTitleMinimumScale = 0.6;
    static std::vector<std::shared_ptr<ui::Constraint>>
    fitTitleButton(ui::Button& button, ui::View& before, double minimumWidth, double titleInset, double gap);
};

} // namespace foundation
