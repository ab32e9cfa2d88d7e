/*
 * Builds the parts the settings pages have in common, so their bars, lists and section cards look
 * alike. The functions keep no state: the caller owns what it gets. makeListView and
 * sectionBackground belong together, as the list registers the background view that
 * sectionBackground later dequeues, and the cell class that the controllers ask for by
 * kCellIdentifier.
 */
#include <home/Settings/SettingCell.h>
#include <home/Settings/SettingScreenParts.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/KOSectionFlowLayout.h>
#include <foundation/ScreenFonts.h>
#include <foundation/ScreenMetrics.h>

#include <ui/CollectionReusableView.h>
#include <ui/CollectionView.h>
#include <ui/Layer.h>
#include <ui/TraitCollection.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

namespace home::SettingScreenParts {

std::shared_ptr<foundation::BaseButton> makeBackButton() {
    auto button = ui::make<foundation::BaseButton>(ui::Button::Type::Custom);
    button->setFrame({16, foundation::safeAreaTop() + 10, 24, 24});
    button->setEdgeInsets({-10, -10, -10, -10});
    foundation::ExitMark::apply(*button, "setting_back");
    return button;
}

std::shared_ptr<foundation::BaseLabel> makeTitleLabel() {
    // As wide as the screen, so the centred text sits in its middle whatever the back button takes
    // up.
    auto label = ui::make<foundation::BaseLabel>(
        gfx::Rect{0, foundation::safeAreaTop(), foundation::screenWidth(), foundation::navigationBarHeight});
    label->setFont(foundation::ScreenFonts::semibold(16));
    label->setTextColor(foundation::ColorUtilities::text1());
    label->setTextAlignment(gfx::TextAlignment::Center);
    return label;
}

std::shared_ptr<ui::CollectionView> makeListView(const gfx::EdgeInsets& sectionInset) {
    auto layout = ui::make<foundation::KOSectionFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Vertical);
    // A screen 375 wide gives cells of 343. The side insets of a section may add up to 32 at most,
    // or the cells no longer fit.
    layout->setItemSize({foundation::screenWidth() - 32, 44});
    // With no space between them, the rows join into one card.
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    layout->setSectionInset(sectionInset);
    // The list fills what the title bar and the safe areas leave: with a height of 800, safe areas
    // of 40 and 30 and a bar of 44, it starts at 84 and is 686 high.
    const double top = foundation::safeAreaTop() + foundation::navigationBarHeight;
    auto list = ui::make<ui::CollectionView>(
        gfx::Rect{0, top, foundation::screenWidth(),
                  foundation::screenHeight() - top - foundation::safeAreaBottom()},
        layout);
    list->setShowsVerticalScrollIndicator(false);
    list->setShowsHorizontalScrollIndicator(false);
    list->setBackgroundColor(gfx::Color::clear());
    list->setContentInset({});
    list->registerCellClass<SettingCell>(kCellIdentifier);
    const std::string kind(foundation::KOSectionFlowLayout::kSectionBackgroundKind);
    // The kind doubles as the reuse identifier; sectionBackground must dequeue with the same pair.
    list->registerSupplementaryClass<ui::CollectionReusableView>(kind, kind);
    return list;
}

std::shared_ptr<ui::CollectionReusableView> sectionBackground(ui::CollectionView& collectionView,
                                                              std::string_view kind,
                                                              const ui::IndexPath& indexPath,
                                                              std::optional<double> shadowOpacity) {
    // Other kinds, and a failed dequeue below, get an empty view, so the result is never null.
    if (kind != foundation::KOSectionFlowLayout::kSectionBackgroundKind)
        return ui::make<ui::CollectionReusableView>();
    auto view = collectionView.dequeueReusableSupplementaryView(kind, kind, indexPath);
    if (!view)
        return ui::make<ui::CollectionReusableView>();
    ui::Layer& layer = *view->layer();
    layer.setCornerRadius(8);
    view->setBackgroundColor(foundation::ColorUtilities::background1());
    // Resolved now, so a switch between light and dark needs a reload to follow.
    const gfx::Color shadow =
        foundation::ColorUtilities::dynamic(gfx::Color::clear(), gfx::Color::rgb(0.92, 0.92, 0.92));
    layer.setShadowColor(shadow.resolved(collectionView.traitCollection().userInterfaceStyle));
    layer.setShadowOffset({0, 0});
    layer.setShadowRadius(8);
    // Without a value the opacity stays as the layer has it.
    if (shadowOpacity)
        layer.setShadowOpacity(*shadowOpacity);
    return view;
}

} // namespace home::SettingScreenParts
