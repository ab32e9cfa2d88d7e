/*
 * Shows a row of tiles that scrolls sideways beside a fixed close button. setupUI() builds the
 * fixed parts once, reloadItems() replaces the tiles from editItems and asks for layout, and
 * layoutItems() then derives all frames from the current bounds. Closing is reported through the
 * hasClosed callback.
 */
#include <panels/DynamicEditBarView.h>

#include <panels/EditBarItemView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>

#include <core/DispatchQueue.h>
#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/Layer.h>
#include <ui/ScrollView.h>

#include <algorithm>

namespace panels {

namespace {

constexpr double kCloseWidth = 48;
constexpr double kCloseInset = 10;
constexpr double kSeparationWidth = 0.4;
constexpr double kRowMargin = 16;
constexpr double kGap = 10;
constexpr double kTileImageHeight = 24;
constexpr gfx::EdgeInsets kTileInsert{12, 0, 12, 0};

} // namespace

void DynamicEditBarView::initialize() {
    ui::View::initialize();
    setupUI();
}

void DynamicEditBarView::setupUI() {
    using namespace foundation::ColorUtilities;
    setBackgroundColor(background5());

    scrollView = ui::make<ui::ScrollView>();
    scrollView->setShowsHorizontalScrollIndicator(false);
    addSubview(scrollView);

    closeButton = ui::make<ui::Button>(ui::Button::Type::Custom);
    closeButton->layer()->setCornerRadius(2);
    closeButton->setBackgroundColor(gfx::Color::clear());
    foundation::ExitMark::apply(*closeButton, "edit_bar_arr_down");
    closeButton->addTarget(*this, &DynamicEditBarView::handleCloseButtonClick,
                           ui::ControlEvent::TouchUpInside);
    addSubview(closeButton);

    lineView = ui::make<ui::View>();
    lineView->setBackgroundColor(line2());
    addSubview(lineView);

    separationLine = ui::make<ui::View>();
    separationLine->setBackgroundColor(gfx::Color::grey(0.6).withAlphaComponent(0.6));
    addSubview(separationLine);
}

void DynamicEditBarView::reloadItems() {
    for (const auto& tile : editBarItems)
        tile->removeFromSuperview();
    editBarItems.clear();
    if (editItems) {
        for (const auto& item : *editItems) {
            auto tile = ui::make<EditBarItemView>(item, gfx::EdgeInsets{8, 0, 8, 0});
            // Replaces the insert of 8 given to the constructor just above, so these pictures
            // start 12 points from the top.
            tile->contentInsert = kTileInsert;
            tile->imageHeight = kTileImageHeight;
            scrollView->addSubview(tile);
            editBarItems.push_back(std::move(tile));
        }
    }
    // New tiles get their frames in the next layout pass, not here.
    setNeedsLayout();
}

void DynamicEditBarView::layoutItems() {
    const std::size_t n = editBarItems.size();
    // With no tiles, v below would be 0 as a divisor and back() would have nothing to return.
    if (n == 0)
        return;
    const double width = bounds().width();
    const double height = bounds().height();
    closeButton->setFrame({0, kCloseInset, kCloseWidth, height - 2 * kCloseInset});
    const double closeEnd = closeButton->frame().maxX();
    separationLine->setFrame({closeEnd, kCloseInset, kSeparationWidth, height - 2 * kCloseInset});
    scrollView->setFrame({closeEnd, 0, width - closeEnd, height});
    const double v = double(std::min<std::size_t>(n, visibleItems));
    // Uses the scroll view's new bounds, so its frame must be set first. For a bar 375 wide, the
    // scroll view is 327 wide; with five tiles in view that leaves 327 - 32 - 40 = 255, or 51
    // each. Extra tiles keep this width and scroll; fewer tiles than visibleItems share the whole
    // width.
    const double w = (scrollView->bounds().width() - 2 * kRowMargin - (v - 1) * kGap) / v;
    for (std::size_t i = 0; i < n; ++i)
        editBarItems[i]->setFrame({kRowMargin + double(i) * (w + kGap), 0, w, height});
    // With five tiles of 51 the last ends at 311, and the margin brings the content to 327,
    // exactly the visible width. Two more tiles make it 449.
    scrollView->setContentSize({editBarItems.back()->frame().maxX() + kRowMargin, height});
    lineView->setFrame({0, 0, width, 1});
    // Aligns the end of the content with the right edge, at 449 - 327 = 122 in the same example.
    // This is applied at each layout pass while showLast is set.
    if (showLast)
        scrollView->setContentOffset({scrollView->contentSize().width - scrollView->bounds().width(), 0},
                                     false);
}

void DynamicEditBarView::layoutSubviews() {
    ui::View::layoutSubviews();
    layoutItems();
}

void DynamicEditBarView::scrollToStart() {
    // The scroll runs later on the main queue, and the weak pointer lets the bar be destroyed
    // before then.
    std::weak_ptr<DynamicEditBarView> weak = weakAs<DynamicEditBarView>();
    core::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock())
            self->scrollView->setContentOffset({0, 0}, true);
    });
}

void DynamicEditBarView::handleCloseButtonClick() {
    if (hasClosed)
        hasClosed();
}

} // namespace panels
