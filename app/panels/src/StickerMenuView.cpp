/*
 * Shows the sticker picker's tabs as a horizontal strip. Tab 0 stands for the user's collection
 * and the packs in stickerData follow from tab 1, so tab and pack numbers differ by one
 * throughout. Taps are reported through selectedIndexChanged, while setSelectedIndex lets the
 * owner move the selection without a report from this class. A button over the left edge fades in
 * as the strip scrolls and leads back to tab 0. After stickerData changes, reloadData rebuilds the
 * tabs.
 */
#include <panels/LocalizedTitle.h>
#include <panels/StickerMenuCell.h>
#include <panels/StickerMenuView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ImageUtilities.h>
#include <foundation/ImageViewLoading.h>
#include <foundation/LanguageUtil.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Color.h>

#include <algorithm>

namespace panels {

namespace {

// Takes a tab number, not a list index: tab 3 gives items[2], and tab 0 gives null like any number
// past the end. The pointer leads into the list's own storage, so don't keep it after the list
// changes.
const materials::StickerItemModel* packAt(const std::optional<materials::StickerModel>& list, int number) {
    if (!list || !list->items || number < 1 || std::size_t(number) > list->items->size())
        return nullptr;
    return &(*list->items)[std::size_t(number - 1)];
}

} // namespace

void StickerMenuView::initialize() {
    ui::View::initialize();
    setup();
}

void StickerMenuView::setup() {
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);
    m_collectionView = ui::make<ui::CollectionView>(bounds(), layout);
    auto self = sharedAs<StickerMenuView>();
    // The strip owns the collection view, so it registers itself weakly to avoid a cycle.
    m_collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    m_collectionView->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->registerCellInterface("StickerMenuCell", kCellIdentifier);
    m_collectionView->setContentInset({0, kContentInset, 0, kContentInset});
    m_collectionView->setBackgroundColor(gfx::Color::clear());
    addSubview(m_collectionView);

    m_button = ui::make<ui::Button>(ui::Button::Type::Custom);
    m_button->setBackgroundImage(ui::ImageAssets::named("right_shadow_bg"), ui::ControlState::Normal);
    m_button->setImage(ui::ImageAssets::named("sticker_collection"), ui::ControlState::Normal);
    // Starts invisible; scrollViewDidScroll sets the opacity from the scroll position.
    m_button->setAlpha(0);
    m_button->setTintColor(foundation::ColorUtilities::text1());
    m_button->addTarget(*this, &StickerMenuView::handleButtonClick, ui::ControlEvent::TouchUpInside);
    // Added after the collection view so that it lies on top of the tabs scrolling beneath it.
    addSubview(m_button);
}

void StickerMenuView::layoutSubviews() {
    ui::View::layoutSubviews();
    m_collectionView->setFrame(bounds());
    const double side = bounds().height();
    m_button->setFrame({0, 0, side, side});
}

// One more than the number of packs: 5 packs make 6 tabs, and data without a pack list still makes
// 1. Before any data is set there are none, not even the collection tab.
int StickerMenuView::numberOfTabs() const {
    if (!stickerData)
        return 0;
    return int(stickerData->items ? stickerData->items->size() : 0) + 1;
}

// The index is stored even when it has no tab yet; only the selection in the strip is skipped
// then. The selectedIndexChanged callback isn't called from here.
void StickerMenuView::setSelectedIndex(int index) {
    m_selectedIndex = index;
    if (index >= 0 && index < numberOfTabs())
        m_collectionView->selectItem(ui::IndexPath{0, index}, true, ui::CollectionView::CenteredHorizontally);
}

// Selecting from code does not go through didSelectItem, so the callback is called here directly.
// It runs even when there are no tabs.
void StickerMenuView::handleButtonClick() {
    m_selectedIndex = 0;
    if (numberOfTabs() > 0)
        m_collectionView->selectItem(ui::IndexPath{0, 0}, true, ui::CollectionView::CenteredHorizontally);
    if (selectedIndexChanged)
        selectedIndexChanged(0);
}

void StickerMenuView::reloadData() {
    m_collectionView->reloadData();
    // Forces the layout after the reload, so that the selection below works on the new tabs and
    // their positions.
    m_collectionView->layoutIfNeeded();
    if (numberOfTabs() > 1)
        m_collectionView->selectItem(ui::IndexPath{0, 0}, false, ui::CollectionView::Left);
}

// A pack that doesn't exist or has no usable title gives an empty string, never an error.
std::string StickerMenuView::tabTitle(int index) const {
    if (index == 0)
        return foundation::LanguageUtil::stringWithKey("text_collection");
    const auto* pack = packAt(stickerData, index);
    if (!pack)
        return {};
    return localizedTitle(foundation::LanguageUtil::currentLanguage(), pack->titleMap).value_or("");
}

// ---- Data source and sizes -------------------------------------------------------------------------

int StickerMenuView::numberOfItemsInSection(ui::CollectionView&, int) {
    return numberOfTabs();
}

std::shared_ptr<ui::CollectionViewCell> StickerMenuView::cellForItem(ui::CollectionView& view,
                                                                     const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<StickerMenuCell>(view.dequeueReusableCell(kCellIdentifier, indexPath));
    if (!cell)
        return nullptr;
    if (cell->titleLabel)
        cell->titleLabel->setText(tabTitle(indexPath.item));
    if (indexPath.item == 0) {
        cell->defaultImage = ui::ImageAssets::named("sticker_collection");
        cell->selectedImage = ui::ImageAssets::named("sticker_collection_white");
        // Cells are reused, and a pack icon still loading for this cell's earlier tab could
        // otherwise replace the collection icon when it arrives.
        if (cell->imageView)
            foundation::cancelImageLoad(*cell->imageView);
    } else {
        // Cleared so that applySelectionStyle doesn't put a reused cell's collection icon over the
        // pack's own.
        cell->defaultImage = nullptr;
        cell->selectedImage = nullptr;
        const auto* pack = packAt(stickerData, indexPath.item);
        auto icon = pack ? pack->fullTabIconURL() : std::nullopt;
        if (cell->imageView) {
            if (icon) {
                // The plain grey image stands in until the icon has loaded.
                foundation::setImage(
                    *cell->imageView, *icon,
                    foundation::ImageUtilities::fromColor(gfx::Color::grey(0.92), false, {1, 1}, 0));
            } else {
                // Without an icon address the view is emptied as well, or a reused cell would go
                // on showing another pack's icon.
                foundation::cancelImageLoad(*cell->imageView);
                cell->imageView->setImage(nullptr);
            }
        }
    }
    // Must follow the image assignments above, because this call is what puts the collection tab's
    // icon into the view.
    cell->applySelectionStyle();
    return cell;
}

// Measures the same tabTitle that cellForItem displays, so the width fits the text. An index
// outside the tabs gives no size.
std::optional<gfx::Size> StickerMenuView::sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                                      const ui::IndexPath& indexPath) {
    if (indexPath.item < 0 || indexPath.item >= numberOfTabs())
        return std::nullopt;
    return gfx::Size{StickerMenuCell::fittingWidth(tabTitle(indexPath.item)), StickerMenuCell::kHeight};
}

void StickerMenuView::didSelectItem(ui::CollectionView& view, const ui::IndexPath& indexPath) {
    m_selectedIndex = indexPath.item;
    view.scrollToItem(indexPath, ui::CollectionView::CenteredHorizontally, true);
    if (selectedIndexChanged)
        selectedIndexChanged(indexPath.item);
}

// The opacity grows in step with the offset: half of kButtonFadeDistance gives 0.5, and the full
// distance or more gives 1. At rest the left inset makes the offset negative, which the clamp
// turns into 0.
void StickerMenuView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (&scrollView != m_collectionView.get())
        return;
    m_button->setAlpha(std::clamp(scrollView.contentOffset().x / kButtonFadeDistance, 0.0, 1.0));
}

} // namespace panels
