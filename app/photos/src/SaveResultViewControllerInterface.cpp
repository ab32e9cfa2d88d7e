/*
 * Builds the view tree of the save result page in code and connects it to its controller. The
 * factory creates the views, stacks them and, if the owner is a SaveResultViewController, stores
 * them in its fields. Positions are left to the layoutSubviews methods of the page and the image
 * card, which recompute frames from the current bounds and safe area. Both use their child
 * pointers unchecked, so the factory must fill them in before the first layout.
 */
#include "SaveInterfaces.h"

#include <photos/SaveResultViewController.h>
#include <photos/ShareToolsView.h>

#include <help/CircleLoadingView.h>

#include <foundation/BaseButton.h>
#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ScrollView.h>

#include <gfx/Font.h>

#include <algorithm>

namespace photos {

namespace {

// Used both for the bar itself and for where the scroll view starts, so the content always begins
// right below the bar.
constexpr double kBarHeight = 48;
constexpr double kIconSide = 24;
constexpr double kMargin = 16;
constexpr double kSpinnerSide = 40;
constexpr double kPreviewSide = 32;
constexpr double kHeadingHeight = 22;
constexpr double kShareRowHeight = 48;
// The controller rounds these buttons with a radius of 18, half this height.
constexpr double kActionHeight = 36;
constexpr double kActionGap = 12;
constexpr double kToolsHeight = 96;
// The ad container keeps the proportions of a 343 × 291 card on a 375-point screen.
constexpr double kAdWidth = 343;
constexpr double kAdHeight = 291;
constexpr double kReferenceWidth = 375;

// The image card: the picture, the spinner over its centre and the preview button in its corner.
class ImageCard : public ui::View {
public:
    using ui::View::View;
    std::shared_ptr<ui::ImageView> picture;
    std::shared_ptr<help::CircleLoadingView> spinner;
    std::shared_ptr<ui::Button> preview;

protected:
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        const gfx::Size size = bounds().size;
        picture->setFrame(bounds());
        // Centred by halving what is left over: in a 343-point card the spinner sits at 151.5 on
        // both axes.
        spinner->setFrame(
            {(size.width - kSpinnerSide) / 2, (size.height - kSpinnerSide) / 2, kSpinnerSide, kSpinnerSide});
        // Keeps 12 points from the right and bottom edges; in a 343-point card that puts the
        // button at 299, 299.
        preview->setFrame(
            {size.width - kPreviewSide - 12, size.height - kPreviewSide - 12, kPreviewSide, kPreviewSide});
    }
};

// The page: the top bar, then the scrolling content (picture, share row, actions, tiles, ad).
class SaveResultPage : public ui::View {
public:
    using ui::View::View;
    std::shared_ptr<ui::View> navBar;
    std::shared_ptr<ui::Button> back;
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::Button> home;
    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<ImageCard> card;
    std::shared_ptr<ui::Label> shareHeading;
    std::shared_ptr<ShareToolsView> share;
    std::shared_ptr<ui::Button> other;
    std::shared_ptr<ui::Button> create;
    std::shared_ptr<ui::Label> toolsHeading;
    std::shared_ptr<ui::View> tools;
    std::shared_ptr<ui::View> ad;

protected:
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        const double width = bounds().width();
        const double top = safeAreaInsets().top;
        // The bar starts below the top safe area, and its children are placed in the bar's own
        // coordinates, so they need no further offset.
        navBar->setFrame({0, top, width, kBarHeight});
        back->setFrame({kMargin, (kBarHeight - kIconSide) / 2, kIconSide, kIconSide});
        home->setFrame({width - kMargin - kIconSide, (kBarHeight - kIconSide) / 2, kIconSide, kIconSide});
        // Reserves 16 + 24 + 8 = 48 points on both sides, which keeps the title centred and clear
        // of the icons. A 375-point page leaves it 279; the clamp stops a very narrow page from
        // giving a negative width.
        title->setFrame(
            {kMargin + kIconSide + 8, 0, std::max(0.0, width - 2 * (kMargin + kIconSide + 8)), kBarHeight});
        scroll->setFrame({0, top + kBarHeight, width, std::max(0.0, bounds().height() - top - kBarHeight)});

        const double inner = std::max(0.0, width - 2 * kMargin);
        // Runs down the scrolling content; each block adds its height and the gap after it. At
        // width 375 the card is 343 square, the share heading starts at 375, the share row at 405,
        // the buttons at 473, the tools heading at 533, the tiles at 563 and the ad at 675. A new
        // block must advance y too, or the ones after it overlap.
        double y = 12;
        card->setFrame({kMargin, y, inner, inner});
        y += inner + 20;
        shareHeading->setFrame({kMargin, y, inner, kHeadingHeight});
        y += kHeadingHeight + 8;
        share->setFrame({0, y, width, kShareRowHeight});
        y += kShareRowHeight + 20;
        // The two buttons split what remains after the gap: an inner width of 343 gives 165.5
        // each.
        const double half = std::max(0.0, (inner - kActionGap) / 2);
        other->setFrame({kMargin, y, half, kActionHeight});
        create->setFrame({kMargin + half + kActionGap, y, half, kActionHeight});
        y += kActionHeight + 24;
        toolsHeading->setFrame({kMargin, y, inner, kHeadingHeight});
        y += kHeadingHeight + 8;
        tools->setFrame({0, y, width, kToolsHeight});
        // The tile row is added by the controller, not by the factory, so it is reached through
        // the container's subviews and stretched to fill it.
        for (const auto& row : tools->subviews())
            row->setFrame(tools->bounds());
        y += kToolsHeight + 16;
        // Both sides scale with the page width: at 750 points the ad measures 686 × 582 and starts
        // at x = 32.
        const double adWidth = width / kReferenceWidth * kAdWidth;
        const double adHeight = width / kReferenceWidth * kAdHeight;
        ad->setFrame({(width - adWidth) / 2, y, adWidth, adHeight});
        // The bottom safe area is part of the content height, so the last block can be scrolled
        // clear of it. The ad's space counts even while the ad is hidden.
        y += adHeight + 24 + safeAreaInsets().bottom;
        scroll->setContentSize({width, y});
    }
};

std::shared_ptr<ui::Label> heading() {
    auto label = ui::make<ui::Label>();
    label->setFont(foundation::ScreenFonts::semibold(16));
    label->setTextColor(foundation::ColorUtilities::text1());
    return label;
}

std::shared_ptr<ui::Button> iconButton() {
    auto button = ui::make<foundation::BaseButton>();
    button->setEdgeInsets({-10, -10, -10, -10});
    // The tint matters for the home icon, which the controller sets again as a template image.
    button->setTintColor(foundation::ColorUtilities::text1());
    return button;
}

} // namespace

std::vector<std::shared_ptr<ui::Object>> saveResultViewControllerInterface(ui::Object* owner) {
    auto page = ui::make<SaveResultPage>(foundation::kScreenCanvas);
    page->setBackgroundColor(foundation::ColorUtilities::background3());

    page->navBar = ui::make<ui::View>();
    page->back = iconButton();
    foundation::ExitMark::apply(*page->back, "result_back");
    page->home = iconButton();
    page->home->setImage(ui::ImageAssets::named("result_home"), ui::ControlState::Normal);
    page->title = ui::make<ui::Label>();
    page->title->setFont(foundation::ScreenFonts::semibold(17));
    page->title->setTextColor(foundation::ColorUtilities::text1());
    page->title->setTextAlignment(gfx::TextAlignment::Center);
    page->navBar->addSubview(page->title);
    page->navBar->addSubview(page->back);
    page->navBar->addSubview(page->home);

    page->scroll = ui::make<ui::ScrollView>();
    page->scroll->setAlwaysBounceVertical(true);
    page->scroll->setShowsHorizontalScrollIndicator(false);

    page->card = ui::make<ImageCard>();
    page->card->setBackgroundColor(foundation::ColorUtilities::background1());
    page->card->layer()->setCornerRadius(8);
    // Clipping makes the picture follow the card's rounded corners.
    page->card->setClipsToBounds(true);
    page->card->picture = ui::make<ui::ImageView>();
    // The card is square whatever the picture's shape; fitting shows all of it and leaves the
    // card's background at the sides.
    page->card->picture->setContentMode(ui::ContentMode::ScaleAspectFit);
    page->card->spinner = ui::make<help::CircleLoadingView>();
    page->card->preview = ui::make<ui::Button>();
    page->card->preview->setImage(ui::ImageAssets::named("save_preview"), ui::ControlState::Normal);
    // The order of adding is the stacking order: the spinner and the preview button have to lie
    // above the picture.
    page->card->addSubview(page->card->picture);
    page->card->addSubview(page->card->spinner);
    page->card->addSubview(page->card->preview);

    page->shareHeading = heading();
    page->share = ui::make<ShareToolsView>();
    page->other = ui::make<ui::Button>();
    page->other->setTitleColor(foundation::ColorUtilities::mainColor(), ui::ControlState::Normal);
    page->other->titleLabel()->setFont(foundation::ScreenFonts::medium(14));
    page->create = ui::make<ui::Button>();
    page->create->setBackgroundColor(foundation::ColorUtilities::mainColor());
    page->create->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    page->create->titleLabel()->setFont(foundation::ScreenFonts::medium(14));
    page->toolsHeading = heading();
    page->tools = ui::make<ui::View>();
    // Sized from the start: the ad view is pinned into it before the first layout.
    page->ad = ui::make<ui::View>(gfx::Rect{0, 0, kAdWidth, kAdHeight});

    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             page->card, page->shareHeading, page->share, page->other, page->create, page->toolsHeading,
             page->tools, page->ad})
        page->scroll->addSubview(view);
    // The bar is added after the scroll view, so it stays on top of it.
    page->addSubview(page->scroll);
    page->addSubview(page->navBar);

    // For a null owner or one of another class the cast gives null, and the page is returned
    // without being connected.
    if (auto* controller = dynamic_cast<SaveResultViewController*>(owner)) {
        controller->navBar = page->navBar;
        controller->titleLabel = page->title;
        controller->backButton = page->back;
        controller->homeButton = page->home;
        controller->scrollView = page->scroll;
        // The preview animation starts from this card's frame and reads it in the scroll view's
        // coordinates, so the card must remain a direct child of the scroll view.
        controller->imageContainerView = page->card;
        controller->imageView = page->card->picture;
        controller->previewButton = page->card->preview;
        controller->setLoadingView(page->card->spinner);
        controller->shareTools = page->shareHeading;
        controller->shareView = page->share;
        controller->otherActionButton = page->other;
        controller->createButton = page->create;
        controller->tryOtherTools = page->toolsHeading;
        controller->moreToolsContainer = page->tools;
        controller->adView = page->ad;
    }
    // Only the page is returned, since the other views hang below it.
    return {page};
}

} // namespace photos
