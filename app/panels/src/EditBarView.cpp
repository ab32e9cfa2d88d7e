/*
 * Lays out a row of equally wide tiles that together fill the bar, without scrolling.
 * reloadItems() rebuilds the tiles from editItems, and the layout pass it requests gives them
 * their frames.
 */
#include <panels/EditBarView.h>

#include <panels/EditBarItemView.h>

namespace panels {

namespace {

constexpr double kMargin = 20;
constexpr double kGap = 10;

} // namespace

void EditBarView::reloadItems() {
    for (const auto& tile : editBarItems)
        tile->removeFromSuperview();
    editBarItems.clear();
    if (!editItems)
        return;
    for (const auto& item : *editItems) {
        auto tile = ui::make<EditBarItemView>(item, gfx::EdgeInsets{8, 0, 8, 0});
        tile->imageHeight = imageHeight;
        addSubview(tile);
        editBarItems.push_back(std::move(tile));
    }
    setNeedsLayout();
}

void EditBarView::layoutItems() {
    const std::size_t n = editBarItems.size();
    // Besides a zero divisor, an n of 0 would make the unsigned n - 1 wrap round to a huge number.
    if (n == 0)
        return;
    const double width = bounds().width();
    const double height = bounds().height();
    // Five tiles in a bar 375 wide get (375 - 40 - 40) / 5 = 59 each.
    const double c = (width - 2 * kMargin - double(n - 1) * kGap) / double(n);
    for (std::size_t i = 0; i < n; ++i)
        editBarItems[i]->setFrame({kMargin + double(i) * (c + kGap), 0, c, height});
}

void EditBarView::layoutSubviews() {
    ui::View::layoutSubviews();
    layoutItems();
}

} // namespace panels
