/*
 * Builds and places the parts of a screen's top bar: a back button, a centred title and a button
 * with a fitted title. The placing methods only return their constraints, so the caller must
 * activate them, after the views have been put into one hierarchy.
 */
#include <foundation/TopBar.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/Label.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

namespace foundation {

std::shared_ptr<ui::Button> TopBar::makeBackButton(std::string_view imageName) {
    auto back = ui::make<ui::Button>();
    ExitMark::apply(*back, imageName);
    back->setAccessibilityLabel("Back");
    back->setAccessibilityIdentifier("back");
    return back;
}

std::shared_ptr<ui::Label> TopBar::makeTitle() {
    auto title = ui::make<ui::Label>();
    title->setFont(ScreenFonts::bold(18));
    title->setTextColor(ColorUtilities::text1());
    title->setTextAlignment(gfx::TextAlignment::Center);
    return title;
}

std::vector<std::shared_ptr<ui::Constraint>> TopBar::placeBackButton(ui::View& back, ui::View& root,
                                                                     double top) {
    return {
        back.topAnchor().constraintEqualTo(root.topAnchor(), top),
        back.leadingAnchor().constraintEqualTo(root.leadingAnchor(), kPageMargin / 2),
        back.widthAnchor().constraintEqualToConstant(kBackButtonSide),
        back.heightAnchor().constraintEqualToConstant(kBackButtonSide),
    };
}

std::vector<std::shared_ptr<ui::Constraint>> TopBar::placeTitle(ui::View& title, ui::View& back,
                                                                ui::View& root, double gap) {
    // The right inset repeats the space that placeBackButton takes on the left, which keeps the
    // title centred in the root view. With a page margin of 32, a button side of 44 and a gap of
    // 8, the title starts at 16 + 44 + 8 = 68 and ends 68 before the right edge.
    return {
        title.centerYAnchor().constraintEqualTo(back.centerYAnchor()),
        title.leadingAnchor().constraintEqualTo(back.trailingAnchor(), gap),
        title.trailingAnchor().constraintEqualTo(root.trailingAnchor(),
                                                 -(kPageMargin / 2 + kBackButtonSide + gap)),
        title.heightAnchor().constraintEqualToConstant(kBackButtonSide),
    };
}

std::vector<std::shared_ptr<ui::Constraint>> TopBar::fitTitleButton(ui::Button& button, ui::View& before,
                                                                    double minimumWidth, double titleInset,
                                                                    double gap) {
    // The side insets keep the title off the button's edges. If the width limits leave too little
    // room, the title's font shrinks, down to kFittedTitleMinimumScale at the least.
    button.setContentEdgeInsets({0, titleInset, 0, titleInset});
    button.titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button.titleLabel()->setMinimumScaleFactor(kFittedTitleMinimumScale);
    // The title's width is the button's intrinsic one; the two limits below hold against it.
    return {
        button.widthAnchor().constraintGreaterThanOrEqualToConstant(minimumWidth),
        button.leadingAnchor().constraintGreaterThanOrEqualTo(before.trailingAnchor(), gap),
    };
}

} // namespace foundation
