/*
 * Shows the fixed list of crop ratios as a strip that scrolls sideways and keeps one entry
 * selected. The collection view asks this view for the size and content of each entry, both read
 * from m_dataArray by item index. A tap stores the index, redraws the entries and then tells the
 * delegate, so the highlight and the reported choice come from the same index.
 */
#include <avatar/AIAvatarAspectRatioListView.h>

#include <avatar/AIAvatarAspectRatioListCell.h>
#include <avatar/AIAvatarAspectRatioListDelegate.h>

#include <foundation/ScreenFonts.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/IndexPath.h>
#include <ui/Label.h>

#include <gfx/Font.h>

namespace avatar {

namespace {

constexpr double kItemSpacing = 16;
constexpr double kSideInset = 16;
constexpr const char* kCellIdentifier = "cell";

} // namespace

// Built on the first call and then shared by all strips, so measuring needs no new label each
// time. Its font has to stay the one the cell's title uses, or the measured widths will not fit
// the drawn text.
ui::Label& AIAvatarAspectRatioListView::measuringLabel() {
    static const std::shared_ptr<ui::Label> label = [] {
        auto made = ui::make<ui::Label>();
        made->setFont(foundation::ScreenFonts::medium(12));
        return made;
    }();
    return *label;
}

void AIAvatarAspectRatioListView::initialize() {
    ui::View::initialize();
    setupViews();
}

void AIAvatarAspectRatioListView::setupViews() {
    // The order is the ratio codes' order.
    m_dataArray = {{"1:1", 1.0},  {"4:5", 0.8}, {"4:3", 4.0 / 3.0}, {"9:16", 0.5625}, {"16:9", 16.0 / 9.0},
                   {"3:4", 0.75}, {"3:2", 1.5}, {"2:3", 2.0 / 3.0}, {"5:4", 1.25}};

    auto layout = ui::make<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    layout->setMinimumInteritemSpacing(kItemSpacing);

    m_collectionView = ui::make<ui::CollectionView>(bounds(), layout);
    m_collectionView->setBackgroundColor(gfx::Color::clear());
    m_collectionView->setClipsToBounds(false);
    // Both references back are weak: this view owns the collection view, and a strong reference in
    // return would keep the two alive together.
    m_collectionView->setDelegate(weakAs<AIAvatarAspectRatioListView>());
    m_collectionView->setDataSource(weakAs<AIAvatarAspectRatioListView>());
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->setShowsVerticalScrollIndicator(false);
    m_collectionView->registerCellClass<AIAvatarAspectRatioListCell>(kCellIdentifier);
    m_collectionView->setContentInset({0, kSideInset, 0, kSideInset});
    // The strip opens at its start, the first item clear of the edge.
    m_collectionView->setContentOffset({-kSideInset, 0});
    addSubview(m_collectionView);
}

void AIAvatarAspectRatioListView::layoutSubviews() {
    ui::View::layoutSubviews();
    m_collectionView->setFrame(bounds());
}

int AIAvatarAspectRatioListView::numberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(m_dataArray.size());
}

std::shared_ptr<ui::CollectionViewCell>
AIAvatarAspectRatioListView::cellForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<AIAvatarAspectRatioListCell>(
        collectionView.dequeueReusableCell(kCellIdentifier, indexPath));
    // An index outside the list returns the dequeued cell unconfigured, so a reused one keeps its
    // earlier title and ratio.
    if (!cell || indexPath.item < 0 || indexPath.item >= static_cast<int>(m_dataArray.size()))
        return cell;
    const Item& item = m_dataArray[indexPath.item];
    cell->setAspectRatio(item.aspectRatio);
    cell->textLabel()->setText(item.title);
    // Set for every cell, not just the selected one, so that a reused cell loses an old highlight.
    cell->setHasSelected(indexPath.item == m_selectedIndex);
    return cell;
}

std::optional<gfx::Size> AIAvatarAspectRatioListView::sizeForItem(ui::CollectionView&,
                                                                  ui::CollectionViewLayout&,
                                                                  const ui::IndexPath& indexPath) {
    if (indexPath.item < 0 || indexPath.item >= static_cast<int>(m_dataArray.size()))
        return gfx::Size{};
    const Item& item = m_dataArray[indexPath.item];
    const double a = item.aspectRatio;
    // An entry with ratio 0 gets an empty size, in step with the cell, which lays nothing out for
    // that ratio.
    if (a == 0)
        return gfx::Size{};
    auto& label = measuringLabel();
    label.setText(item.title);
    // From a zero frame, sizing to fit measures without a width limit.
    label.setFrame({});
    label.sizeToFit();
    // The same width rule as in the cell's layout: with a 16-point box, 4:5 takes 12.8 points and
    // 16:9 takes the full 16. The two must change together, or the title is cut short or left with
    // spare room.
    double shape = a > 1 ? kShapeBox : kShapeBox * a;
    return gfx::Size{shape + label.frame().width() + kItemPadding, kItemHeight};
}

void AIAvatarAspectRatioListView::didSelectItem(ui::CollectionView& collectionView,
                                                const ui::IndexPath& indexPath) {
    if (indexPath.item < 0 || indexPath.item >= static_cast<int>(m_dataArray.size()))
        return;
    // Stored before the reload, because cellForItem() compares against it. The reload covers the
    // whole strip, so the previously selected entry drops its highlight too. Tapping the selected
    // entry again takes the same path and tells the delegate once more.
    m_selectedIndex = indexPath.item;
    collectionView.reloadData();
    if (auto delegate = m_delegate.lock())
        delegate->didSelectAspectRatio(*this, m_dataArray[indexPath.item].aspectRatio, indexPath.item);
}

} // namespace avatar
