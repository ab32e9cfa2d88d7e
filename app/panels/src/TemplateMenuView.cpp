/*
 * Shows a horizontal strip of titles with one selected, and keeps that one centred where the
 * content allows. The selected index is held in m_selectedIndex and read when cells are created.
 * It changes through a tap, a reload, a direct selection, or a fractional position that follows a
 * scroll elsewhere. Only a tap is reported through selectedIndexChanged, so a listener may set the
 * index from outside without being called back.
 */
#include <panels/TemplateMenuCell.h>
#include <panels/TemplateMenuView.h>

#include <foundation/ScreenFonts.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/Label.h>

#include <core/DispatchQueue.h>

#include <gfx/Font.h>

#include <algorithm>
#include <cmath>

namespace panels {

// The collection view has to exist before the first layout or reload, as the other methods use it
// unchecked.
void TemplateMenuView::initialize() {
    ui::View::initialize();
    setupCollectionView();
}

void TemplateMenuView::setupCollectionView() {
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);
    m_collectionView = ui::make<ui::CollectionView>(gfx::Rect{}, layout);
    // Weak links, since this view owns the collection view.
    auto self = sharedAs<TemplateMenuView>();
    m_collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    m_collectionView->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->registerCellInterface("TemplateMenuCell", kCellIdentifier);
    m_collectionView->setContentInset({0, kContentInset, 0, kContentInset});
    m_collectionView->setBackgroundColor(gfx::Color::clear());
    addSubview(m_collectionView);
}

void TemplateMenuView::layoutSubviews() {
    ui::View::layoutSubviews();
    m_collectionView->setFrame(bounds());
}

// ---- Data source and sizes -------------------------------------------------------------------------

int TemplateMenuView::numberOfItemsInSection(ui::CollectionView&, int) {
    return itemCount();
}

std::shared_ptr<ui::CollectionViewCell> TemplateMenuView::cellForItem(ui::CollectionView& view,
                                                                      const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<TemplateMenuCell>(view.dequeueReusableCell(kCellIdentifier, indexPath));
    if (!cell)
        return nullptr;
    if (cell->titleLabel)
        cell->titleLabel->setText(m_dataArray.at(size_t(indexPath.item)));
    // A reused cell may still carry the selection of another title, so the state is set either
    // way.
    cell->setSelected(indexPath.item == m_selectedIndex);
    return cell;
}

std::optional<gfx::Size> TemplateMenuView::sizeForItem(ui::CollectionView& view, ui::CollectionViewLayout&,
                                                       const ui::IndexPath& indexPath) {
    if (indexPath.item < 0 || indexPath.item >= itemCount())
        return std::nullopt;
    // Measures with a temporary label because sizes are asked for before cells exist. The font
    // must equal that of the cell's title, or titles would be cut off or padded unevenly.
    auto label = ui::make<ui::Label>();
    label->setFont(foundation::ScreenFonts::medium(14));
    label->setText(m_dataArray[size_t(indexPath.item)]);
    label->sizeToFit();
    return gfx::Size{label->bounds().width() + kTitlePadding, view.bounds().height()};
}

void TemplateMenuView::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    selectIndex(indexPath.item, true);
    if (selectedIndexChanged)
        selectedIndexChanged(indexPath.item);
}

// ---- Selection -------------------------------------------------------------------------------------

void TemplateMenuView::reloadData(std::vector<std::string> titles, int index) {
    // Replaced before the collection view reloads, which asks for the count and sizes of the new
    // titles.
    m_dataArray = std::move(titles);
    m_collectionView->reloadData();
    // Lays out the new titles now, so that the centring below works with their positions and not
    // the old ones.
    m_collectionView->layoutIfNeeded();
    m_selectedIndex = index;
    if (index >= 0 && index < itemCount())
        m_collectionView->selectItem(ui::IndexPath{0, index}, false,
                                     ui::CollectionView::CenteredHorizontally);
}

// Stores the index at once but selects and scrolls in a later turn of the main queue. The block
// reads the index when it runs: after selectIndex(1) and selectIndex(3) in a row, both blocks go
// to 3. An index out of range is stored, which leaves no title selected, and nothing scrolls.
void TemplateMenuView::selectIndex(int index, bool animated) {
    m_selectedIndex = index;
    if (index < 0 || index >= itemCount())
        return;
    std::weak_ptr<TemplateMenuView> weak = weakAs<TemplateMenuView>();
    core::DispatchQueue::main().async([weak, animated] {
        auto self = weak.lock();
        // The titles may have changed since the call.
        if (!self || self->m_selectedIndex < 0 || self->m_selectedIndex >= self->itemCount())
            return;
        self->m_collectionView->selectItem(ui::IndexPath{0, self->m_selectedIndex}, animated,
                                           ui::CollectionView::CenteredHorizontally);
    });
}

// Follows a fractional position: x = 1.25 means a quarter of the way from title 1 to title 2. The
// strip is centred on a point interpolated between the two cells, and the nearer one is shown as
// selected.
void TemplateMenuView::scrollToProgress(bool animated, double x) {
    // Also rejects NaN and infinity, which could not be converted to an index.
    if (!std::isfinite(x) || x < 0)
        return;
    double whole = std::trunc(x);
    // Compared as a double, because converting a value too large for int would be undefined.
    if (whole >= double(itemCount()))
        return;
    int d = int(whole);
    ui::CollectionView& strip = *m_collectionView;
    auto shown = [&strip](int item) {
        return dynamic_cast<TemplateMenuCell*>(strip.cellForItem(ui::IndexPath{0, item}));
    };
    TemplateMenuCell* cell = shown(d);
    // Only cells on screen can be measured. A title further away is first brought in without
    // animation and laid out, then looked up again.
    if (!cell) {
        strip.layoutIfNeeded();
        strip.scrollToItem(ui::IndexPath{0, d}, ui::CollectionView::CenteredHorizontally, false);
        strip.layoutIfNeeded();
        cell = shown(d);
        if (!cell)
            return;
    }
    double c = cell->frame().midX();
    if (d + 1 < itemCount()) {
        if (TemplateMenuCell* next = shown(d + 1)) {
            // Rounds to the nearer title: 1.25 stays at 1, while 1.5 already selects 2.
            m_selectedIndex = int(std::lround(x));
            // With centres at 100 and 180, x = 1.25 gives 100 + 0.25 * 80 = 120.
            c += (x - whole) * (next->frame().midX() - c);
        }
    }
    // Sets the cells directly instead of calling selectItem, whose own centring would compete with
    // the offset computed below. Cells that are off screen get their state in cellForItem.
    for (ui::CollectionViewCell* visible : strip.visibleCells()) {
        if (auto indexPath = strip.indexPathForCell(*visible))
            visible->setSelected(indexPath->item == m_selectedIndex);
    }
    double width = strip.bounds().width();
    gfx::EdgeInsets inset = strip.contentInset();
    double lo = -inset.left;
    double hi = strip.contentSize().width - width + inset.right;
    // Content that fits within the strip has no room to scroll, and the bounds would be crossed.
    if (!(lo < hi))
        return;
    // Keeps the ends of the strip at its edges. With width 300, content 800 and insets of 10, the
    // range is -10 to 510; a centre of 120 asks for -30 and gets -10.
    double target = std::min(hi, std::max(lo, c - width / 2));
    std::weak_ptr<ui::CollectionView> weakStrip = m_collectionView;
    ui::View::animate(animated ? kScrollDuration : 0, [weakStrip, target] {
        if (auto list = weakStrip.lock())
            list->setContentOffset({target, list->contentOffset().y});
    });
}

} // namespace panels
