/*
 * Builds the view trees of the sticker picker in code: the screen itself and its three kinds of
 * cell. The screen is laid out with constraints and hands its parts to the owning controller. The
 * cells ignore the owner, carry their own outlets and set their frames in their layoutSubviews.
 */
#include "StickerInterfaces.h"

#include <panels/StickerCollectionCell.h>
#include <panels/StickerItemCell.h>
#include <panels/StickerMenuCell.h>
#include <panels/StickerMenuView.h>
#include <panels/StickerViewController.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/NetworkImageView.h>
#include <foundation/PageBanner.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Font.h>

namespace panels {

namespace {

// Measured from the root's top edge, the bar spans 44 to 88 and the tab strip starts at 96, after
// the 8-point gap.
constexpr double kTop = 44;
constexpr double kBarHeight = 44;
constexpr double kMargin = 8;
constexpr double kStripGap = 8;
constexpr double kStripHeight = StickerMenuCell::kHeight;
constexpr double kPagesGap = 12;

} // namespace

// An owner that is not a StickerViewController, or is null, still gets the full tree back, but no
// outlets, banner or close action are connected.
std::vector<std::shared_ptr<ui::Object>> stickerViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<ui::View>(foundation::kScreenCanvas);
    root->setBackgroundColor(foundation::ColorUtilities::background1());
    auto close = foundation::ExitMark::makeButton("edit_close", "close");
    close->setAccessibilityIdentifier("close");
    auto title = ui::make<ui::Label>();
    title->setFont(foundation::ScreenFonts::semibold(17));
    title->setTextColor(foundation::ColorUtilities::text1());
    title->setTextAlignment(gfx::TextAlignment::Center);
    auto menu = ui::make<StickerMenuView>();
    // The empty frame is only a start value; the constraints below give the pages their size.
    auto pages = ui::make<ui::CollectionView>(gfx::Rect{}, std::make_shared<ui::CollectionViewFlowLayout>());
    auto banner = foundation::PageBanner::make(*root);
    // Each view joins the root and gives up its autoresizing constraints before any constraint is
    // activated, since those would compete with the ones below. The banner's view is included
    // because the pages are tied to it.
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{close, title, menu, pages, banner.view}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    // The vertical chain runs from the close button to the strip and then the pages, whose bottom
    // follows the banner's top. The pages therefore take whatever height is left when the banner's
    // changes. The title is centred on the root and not between its neighbours, so the close
    // button doesn't push it aside.
    ui::Constraint::activate({
        close->topAnchor().constraintEqualTo(root->topAnchor(), kTop),
        close->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin),
        close->widthAnchor().constraintEqualToConstant(kBarHeight),
        close->heightAnchor().constraintEqualToConstant(kBarHeight),
        title->centerYAnchor().constraintEqualTo(close->centerYAnchor()),
        title->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        title->widthAnchor().constraintEqualToConstant(240),
        title->heightAnchor().constraintEqualToConstant(kBarHeight),
        menu->topAnchor().constraintEqualTo(close->bottomAnchor(), kStripGap),
        menu->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        menu->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        menu->heightAnchor().constraintEqualToConstant(kStripHeight),
        pages->topAnchor().constraintEqualTo(menu->bottomAnchor(), kPagesGap),
        pages->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        pages->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        pages->bottomAnchor().constraintEqualTo(banner.view->topAnchor()),
    });
    // Adds the banner's own constraints; the pages' bottom edge above depends on where these put
    // it.
    ui::Constraint::activate(banner.placement(*root));
    if (auto* screen = dynamic_cast<StickerViewController*>(owner)) {
        screen->menuView = menu;
        screen->titleLabel = title;
        screen->collectionView = pages;
        banner.attach(*screen);
        close->addTarget(*screen, &StickerViewController::close, ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

// The background container is added first so that it lies behind the icon and the title. The width
// of 120 is only a start value, as StickerMenuView sizes each tab to its title.
std::vector<std::shared_ptr<ui::Object>> stickerMenuCellInterface(ui::Object*) {
    auto cell = ui::make<StickerMenuCell>(gfx::Rect{0, 0, 120, StickerMenuCell::kHeight});
    auto container = ui::make<ui::View>(cell->contentView()->bounds());
    auto image = ui::make<ui::ImageView>();
    image->setContentMode(ui::ContentMode::ScaleAspectFill);
    auto title = ui::make<ui::Label>();
    title->setFont(foundation::ScreenFonts::medium(StickerMenuCell::kTitleFontSize));
    cell->contentView()->addSubview(container);
    cell->contentView()->addSubview(image);
    cell->contentView()->addSubview(title);
    cell->containerView = container;
    cell->imageView = image;
    cell->titleLabel = title;
    // Called by hand because the cell is built in code. It has to follow the outlet assignments:
    // it skips null outlets, so an earlier call would leave the corners and colours unset.
    cell->awakeFromNib();
    return {cell};
}

// Image and title get no frames here; the cell's layoutSubviews places them from its current size.
std::vector<std::shared_ptr<ui::Object>> stickerCollectionCellInterface(ui::Object*) {
    auto cell = ui::make<StickerCollectionCell>(gfx::Rect{0, 0, 108, 200});
    auto image = ui::make<foundation::NetworkImageView>();
    // Filling keeps the picture's proportions but lets it spill over the frame, so the clipping on
    // the next line is needed to cut off the excess.
    image->setContentMode(ui::ContentMode::ScaleAspectFill);
    image->setClipsToBounds(true);
    auto title = ui::make<ui::Label>();
    title->setFont(foundation::ScreenFonts::medium(13));
    title->setTextColor(foundation::ColorUtilities::text1());
    title->setTextAlignment(gfx::TextAlignment::Center);
    cell->contentView()->addSubview(image);
    cell->contentView()->addSubview(title);
    cell->imageView = image;
    cell->titleLabel = title;
    return {cell};
}

std::vector<std::shared_ptr<ui::Object>> stickerItemCellInterface(ui::Object*) {
    auto cell = ui::make<StickerItemCell>(gfx::Rect{0, 0, 108, 108});
    auto image = ui::make<foundation::NetworkImageView>(cell->contentView()->bounds());
    // Fitting shows the whole sticker, leaving empty space where its proportions differ from the
    // cell's, whereas the collection cover fills its frame.
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    cell->contentView()->addSubview(image);
    cell->imageView = image;
    return {cell};
}

} // namespace panels
