/*
 * Builds the shape picker: a row of category tabs above a horizontal strip of shape cells, with a
 * "none" button at the start of the strip. Tabs and strip are filled from the same filtered model,
 * so a tab's index is also the strip's section. A tap on a shape passes shouldSelectItem, then
 * didSelectItem, which opens the picture on the icon queue and hands the document to
 * selectShapeHandle on the main queue. The counter m_choices ties these steps together: a later
 * choice, "none" included, makes an earlier document that is still being opened go undelivered.
 */
#include <cutout/ShapeMenuView.h>

#include "ShapeTitleView.h"

#include <cutout/ShapeMenuCell.h>
#include <cutout/ShapeStore.h>

#include <foundation/BaseButton.h>
#include <foundation/ColorUtilities.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/SafeFileStem.h>
#include <core/UserDefaults.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/ImageAssets.h>
#include <ui/Layer.h>
#include <ui/TraitCollection.h>

#include <algorithm>

namespace cutout {

namespace {

constexpr const char* cellIdentifier = "ShapeMenuCell";
constexpr double itemSide = 48;
constexpr double leftWidth = 58;

// The colour is resolved for the given style, so it does not follow a later change;
// traitCollectionDidChange has to ask for it again.
gfx::Color innerRingColor(const ui::TraitCollection& traits) {
    return foundation::ColorUtilities::dynamic(gfx::Color::grey(0.1), gfx::Color::white())
        .resolved(traits.userInterfaceStyle);
}

// Shapes whose id would not name a file of their own are left out.
void dropUnsafeItems(materials::CutoutShapeModel& model) {
    // Only items are erased. A category left with no items stays in the model, so tab and section
    // numbers still agree, and scrollToCategory has to allow for empty sections.
    for (auto& category : model.category) {
        std::erase_if(category.items, [](const materials::CutoutShapeItemModel& item) {
            const bool unsafe =
                item.packageID.empty() || core::safeFileStem(item.packageID) != item.packageID;
            if (unsafe)
                core::Logger::error("Shape list: skipped the entry with packageID \"" + item.packageID +
                                    "\"");
            return unsafe;
        });
    }
}

} // namespace

void ShapeMenuView::initialize() {
    ui::View::initialize();
    ShapeStore::setupPath();
    m_data = loadShapeList();
    titleView().setData(m_data);
    // The title view belongs to this view and keeps the handler, so a strong pointer in it would
    // form a cycle and neither view would be freed.
    std::weak_ptr<ShapeMenuView> weak = weakAs<ShapeMenuView>();
    titleView().selectHandle = [weak](const std::string&, int index) {
        if (auto self = weak.lock())
            self->scrollToCategory(index);
    };
    addSubview(titleView().sharedAs<ui::View>());
    addSubview(collectionView().sharedAs<ui::View>());
    // The left view goes into the collection view, not beside it, so it scrolls away with the
    // cells. Its place is kept free by the inset of section 0.
    collectionView().addSubview(leftView().sharedAs<ui::View>());
}

// The download is started without a callback, so nothing here reacts when it ends; the menu shows
// what load() returns at this moment. With no readable list the result is empty and the strip has
// no sections.
std::optional<materials::CutoutShapeModel> ShapeMenuView::loadShapeList() {
    ShapeStore::downloadList();
    auto model = materials::CutoutShapeModel::load();
    if (!model)
        return std::nullopt;
    dropUnsafeItems(*model);
    return std::move(*model);
}

ShapeTitleView& ShapeMenuView::titleView() {
    // Made on first use with the width the view has then. It spans y 24 to 52, which leaves 20
    // points above the strip at 72.
    if (!m_titleView)
        m_titleView = ui::make<ShapeTitleView>(gfx::Rect{0, 24, bounds().size.width, 28});
    return *m_titleView;
}

ui::CollectionView& ShapeMenuView::collectionView() {
    if (m_collectionView)
        return *m_collectionView;
    auto layout = ui::make<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    layout->setItemSize({itemSide, itemSide});
    layout->setMinimumLineSpacing(8);
    layout->setMinimumInteritemSpacing(8);
    // The strip is exactly as high as one item, so the cells form a single row.
    m_collectionView = ui::make<ui::CollectionView>(gfx::Rect{0, 72, bounds().size.width, itemSide}, layout);
    m_collectionView->setContentInset({0, 0, 0, 12});
    m_collectionView->setBackgroundColor(gfx::Color::clear());
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->setShowsVerticalScrollIndicator(false);
    // Both roles are given as weak pointers, because this view owns the collection view and a
    // strong pointer back would keep both alive.
    auto self = sharedAs<ShapeMenuView>();
    m_collectionView->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    m_collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    m_collectionView->registerCellClass<ShapeMenuCell>(cellIdentifier);
    return *m_collectionView;
}

ui::View& ShapeMenuView::leftView() {
    if (!m_leftView) {
        // The 58 points divide into the button from 17 to 49, the separator from 53 to 54, and 4
        // points before the first cell. A change to one of these means checking leftWidth too.
        m_leftView = ui::make<ui::View>(gfx::Rect{0, 0, leftWidth, itemSide});
        m_leftView->addSubview(noneButton().sharedAs<ui::View>());
        auto separator = ui::make<ui::View>(gfx::Rect{53, 18, 1, 12});
        separator->setBackgroundColor(gfx::Color::grey(0.92));
        separator->layer()->setCornerRadius(0.5);
        m_leftView->addSubview(separator);
    }
    return *m_leftView;
}

foundation::BaseButton& ShapeMenuView::noneButton() {
    if (!m_noneButton) {
        m_noneButton = ui::make<foundation::BaseButton>(ui::Button::Type::Custom);
        m_noneButton->setFrame({17, 0, 32, itemSide});
        m_noneButton->setBackgroundColor(foundation::ColorUtilities::fromHex("#C6C5CA"));
        m_noneButton->layer()->setCornerRadius(8);
        m_noneButton->setImage(ui::ImageAssets::named("cutout_shape_line"), ui::ControlState::Normal);
        m_noneButton->addTarget(*this, &ShapeMenuView::noneAction, ui::ControlEvent::TouchUpInside);
        m_noneButton->addSubview(noneSelectView().sharedAs<ui::View>());
    }
    return *m_noneButton;
}

ui::View& ShapeMenuView::noneSelectView() {
    if (!m_noneSelectView) {
        m_noneSelectView = ui::make<ui::View>(gfx::Rect{0, 0, 32, itemSide});
        // The ring covers the whole button, so it must let touches through for noneAction to be
        // reached. It is not hidden when made, so the menu starts with "none" marked.
        m_noneSelectView->setUserInteractionEnabled(false);
        m_noneSelectView->layer()->setCornerRadius(8);
        m_noneSelectView->layer()->setBorderWidth(2);
        m_noneSelectView->layer()->setBorderColor(foundation::ColorUtilities::mainColor());
        m_noneSelectView->addSubview(noneSelectInnerView().sharedAs<ui::View>());
    }
    return *m_noneSelectView;
}

ui::View& ShapeMenuView::noneSelectInnerView() {
    if (!m_noneSelectInnerView) {
        m_noneSelectInnerView = ui::make<ui::View>(gfx::Rect{0, 0, 32, itemSide});
        m_noneSelectInnerView->setUserInteractionEnabled(false);
        m_noneSelectInnerView->layer()->setCornerRadius(8);
        // This ring has the same frame as the outer one but a border of 4 points against 2, so it
        // reaches 2 points further inwards.
        m_noneSelectInnerView->layer()->setBorderWidth(4);
        m_noneSelectInnerView->layer()->setBorderColor(innerRingColor(traitCollection()));
    }
    return *m_noneSelectInnerView;
}

void ShapeMenuView::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::View::traitCollectionDidChange(previous);
    // The layer still holds the colour resolved for the former style, so it is set again from the
    // current traits.
    noneSelectInnerView().layer()->setBorderColor(innerRingColor(traitCollection()));
}

// Needs m_data to be set, since the optional is not checked here. An index outside the model makes
// at() throw std::out_of_range.
const materials::CutoutShapeItemModel& ShapeMenuView::itemAt(const ui::IndexPath& indexPath) const {
    return m_data->category.at(std::size_t(indexPath.section)).items.at(std::size_t(indexPath.item));
}

int ShapeMenuView::numberOfSections(ui::CollectionView&) {
    // Zero sections without a list keeps the collection view from asking for cells, which itemAt
    // could not answer.
    return m_data ? int(m_data->category.size()) : 0;
}

int ShapeMenuView::numberOfItemsInSection(ui::CollectionView&, int section) {
    return m_data ? int(m_data->category.at(std::size_t(section)).items.size()) : 0;
}

std::shared_ptr<ui::CollectionViewCell> ShapeMenuView::cellForItem(ui::CollectionView& view,
                                                                   const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ShapeMenuCell>(view.dequeueReusableCell(cellIdentifier, indexPath));
    if (cell)
        cell->setData(itemAt(indexPath));
    return cell;
}

std::optional<gfx::EdgeInsets> ShapeMenuView::insetForSection(ui::CollectionView&, ui::CollectionViewLayout&,
                                                              int section) {
    // Only the first section leaves leftWidth free for the "none" button. Each section ends with 8
    // points, the same gap as between items.
    return gfx::EdgeInsets{0, section == 0 ? leftWidth : 0, 0, 8};
}

// Lets a tap go on to didSelectItem only if the picture is already downloaded. A refused tap is
// not remembered here, so the user has to tap again once the shape has arrived.
bool ShapeMenuView::shouldSelectItem(ui::CollectionView& view, const ui::IndexPath& indexPath) {
    const auto& item = itemAt(indexPath);
    if (item.isDownloaded())
        return true;
    // Not yet in the store: fetch it (through the cell when it shows), and refuse this tap.
    if (auto* cell = dynamic_cast<ShapeMenuCell*>(view.cellForItem(indexPath)))
        cell->setData(item);
    else
        ShapeMenuCell::fetch(item, {});
    return false;
}

// Runs after a user's tap and also directly from selectItem, which does not ask shouldSelectItem.
// That is why it tests the download state itself.
void ShapeMenuView::didSelectItem(ui::CollectionView& view, const ui::IndexPath& indexPath) {
    const auto item = itemAt(indexPath);
    auto& defaults = core::UserDefaults::standard();
    // The flag is written ahead of the download test below, so it is kept even when the method
    // returns early.
    defaults.setBool(ShapeStore::flagKey(item.packageID), true);
    defaults.synchronize();
    if (auto* cell = dynamic_cast<ShapeMenuCell*>(view.cellForItem(indexPath)))
        cell->setData(item);
    const auto path = item.localPicturePath();
    // Leaving here keeps the former choice, the "none" ring and m_choices as they were, so a
    // document already on its way is still delivered.
    if (!path || !item.isDownloaded())
        return;
    m_selectShape = item;
    noneSelectView().setHidden(true);
    // Opening the document checks and draws it, off the main queue; only the latest choice is handed on.
    const std::uint64_t choice = ++m_choices;
    std::weak_ptr<ShapeMenuView> weak = weakAs<ShapeMenuView>();
    // The block on the icon queue carries the weak pointer without locking it. The view is locked
    // only on the main queue, so its last reference cannot be released on the icon queue.
    ShapeMenuCell::iconQueue().async([weak = std::move(weak), path = *path, choice]() mutable {
        auto document = SVGDocument::open(path);
        core::DispatchQueue::main().async([weak = std::move(weak), document = std::move(document), choice] {
            auto self = weak.lock();
            // If shape A is choice 1 and shape B is tapped before A has opened, m_choices is 2
            // when A arrives, and A is dropped. B carries 2 and passes.
            if (!self || self->m_choices != choice)
                return;
            // Set before the handler runs, so code called from it already finds m_handed equal to
            // m_choices, meaning no choice is pending.
            self->m_handed = choice;
            if (self->selectShapeHandle)
                self->selectShapeHandle(document);
        });
    });
}

void ShapeMenuView::noneAction() {
    collectionView().reloadData();
    noneSelectView().setHidden(false);
    m_selectShape.reset();
    // Raising the counter cancels a document still being opened, and m_handed follows at once
    // because "none" needs no loading. With choice 3 under way both become 4, and document 3 is
    // dropped on arrival.
    m_handed = ++m_choices;
    if (selectShapeHandle)
        selectShapeHandle(std::nullopt);
}

// Takes the first item with this id in category order; an unknown id changes nothing. Without
// notify the item is only selected in the strip: no handler is called and the "none" ring stays as
// it is.
void ShapeMenuView::selectItem(std::string_view packageID, bool notify) {
    if (!m_data)
        return;
    for (std::size_t section = 0; section < m_data->category.size(); ++section) {
        const auto& items = m_data->category[section].items;
        for (std::size_t index = 0; index < items.size(); ++index) {
            if (items[index].packageID != packageID)
                continue;
            const ui::IndexPath path{int(section), int(index)};
            collectionView().selectItem(path, false, ui::CollectionView::CenteredHorizontally);
            if (notify)
                didSelectItem(collectionView(), path);
            return;
        }
    }
}

void ShapeMenuView::scrollToCategory(int index) {
    // The sign is tested before the cast to std::size_t, which would turn -1 into a huge number.
    // An empty category is skipped because it has no item 0 to scroll to.
    if (!m_data || index < 0 || std::size_t(index) >= m_data->category.size() ||
        m_data->category[std::size_t(index)].items.empty())
        return;
    collectionView().scrollToItem({index, 0}, ui::CollectionView::CenteredHorizontally, false);
}

} // namespace cutout
