/*
 * Shows the editor's layers as a list that opens upwards from a button and lets the user reorder
 * them by dragging. setupUI builds a table and two buttons that share the bottom strip, one of
 * them hidden at a time. expandMenu and collapseMenu swap the buttons, resize the frame and flip
 * isExpand, which sizeThatFits reads. A drag first moves rows in the table alone; dataSource is
 * changed when the drag ends, and then the delegate hears of it. The table callbacks read
 * dataSource directly, so it must be up to date before each reload.
 */
#include <editor/EditSortView.h>

#include <editor/EditRenderModel.h>
#include <editor/EditSortCell.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>

#include <gfx/Font.h>
#include <gfx/Image.h>
#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/TableView.h>

#include <algorithm>

namespace editor {

namespace {

constexpr const char* kCellInterface = "EditSortCell";
constexpr const char* kCellIdentifier = "cell";
constexpr double kCornerRadius = 8;
constexpr double kTableInset = 8;
constexpr double kExpandCornerRadius = 16;
constexpr double kTitleGap = 8;
constexpr double kExpandedBackgroundAlpha = 0.7;

} // namespace

void EditSortView::initialize() {
    ui::View::initialize();
    setupUI();
}

void EditSortView::setupUI() {
    using namespace foundation::ColorUtilities;
    setBackgroundColor(gfx::Color::clear());
    layer()->setCornerRadius(kCornerRadius);
    setClipsToBounds(true);

    tableView = ui::make<ui::TableView>();
    tableView->setShowsVerticalScrollIndicator(false);
    tableView->setHidden(true);
    tableView->setBackgroundColor(gfx::Color::clear());
    tableView->setContentInset({kTableInset, 0, kTableInset, 0});
    tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(sharedAs<EditSortView>()));
    tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(sharedAs<EditSortView>()));
    tableView->setRowHeight(rowHeight);
    tableView->registerCellInterface(kCellInterface, kCellIdentifier);
    addSubview(tableView);
    // This view holds the table and the table holds the recognizer, so a strong capture in the
    // handler would close a cycle and keep the view alive.
    std::weak_ptr<EditSortView> weak = weakAs<EditSortView>();
    m_dragGesture = ui::make<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& gesture) {
        if (auto self = weak.lock())
            self->handleLongGesture(gesture);
    });
    // Puts gestureRecognizerShouldBegin below in charge of whether a stroke counts as a drag.
    m_dragGesture->setDelegate(
        std::static_pointer_cast<ui::GestureRecognizerDelegate>(sharedAs<EditSortView>()));
    tableView->addGestureRecognizer(m_dragGesture);
    // A stroke on a row's right part reorders; the list scrolls only when the stroke is not one.
    tableView->panGestureRecognizer().requireToFail(m_dragGesture);

    closeButton = ui::make<ui::Button>(ui::Button::Type::Custom);
    closeButton->setHidden(true);
    closeButton->setBackgroundColor(black1());
    closeButton->setImage(ui::ImageAssets::named("edit_down_arr"), ui::ControlState::Normal);
    closeButton->addTarget(*this, &EditSortView::collapseMenu, ui::ControlEvent::TouchUpInside);
    addSubview(closeButton);

    expandButton = ui::make<ui::Button>(ui::Button::Type::Custom);
    expandButton->setBackgroundColor(background3());
    expandButton->titleLabel()->setFont(gfx::Font::namedOrSystem("SFUIText-Medium", 12));
    auto arrow = ui::ImageAssets::named("edit_up_arr");
    expandButton->setImage(arrow, ui::ControlState::Normal);
    expandButton->setTitle(foundation::LanguageUtil::stringWithKey("text_layers"), ui::ControlState::Normal);
    expandButton->layer()->setCornerRadius(kExpandCornerRadius);
    expandButton->setTitleColor(text1(), ui::ControlState::Normal);
    expandButton->layer()->setBorderWidth(1);
    expandButton->layer()->setBorderColor(line2().resolved(traitCollection().userInterfaceStyle));
    expandButton->addTarget(*this, &EditSortView::expandMenu, ui::ControlEvent::TouchUpInside);
    // The label must have its font and title before it is measured, because titleWidth below is
    // read from its fitted bounds.
    expandButton->titleLabel()->sizeToFit();
    // The arrow goes to the right of the title.
    const double imageWidth = arrow ? arrow->size().width : 0;
    const double titleWidth = expandButton->titleLabel()->bounds().width();
    // The insets shift without resizing, since left and right cancel out. With an arrow 12 wide
    // and a title 40 wide, the title moves 20 to the left and the arrow 48 to the right, which
    // leaves 16 between them and the pair still centred.
    expandButton->setTitleEdgeInsets({0, -(imageWidth + kTitleGap), 0, imageWidth + kTitleGap});
    expandButton->setImageEdgeInsets({0, titleWidth + kTitleGap, 0, -(titleWidth + kTitleGap)});
    addSubview(expandButton);
}

void EditSortView::layoutSubviews() {
    ui::View::layoutSubviews();
    const auto size = bounds().size;
    // When collapsed, the view is just collapsedHeight tall, so the table gets height 0 and the
    // buttons fill the whole view.
    tableView->setFrame({0, 0, size.width, size.height - collapsedHeight});
    closeButton->setFrame({0, size.height - collapsedHeight, size.width, collapsedHeight});
    expandButton->setFrame({0, size.height - collapsedHeight, size.width, collapsedHeight});
}

// The layer keeps a resolved colour that does not follow the light or dark style by itself, so the
// border is resolved again here.
void EditSortView::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::View::traitCollectionDidChange(previous);
    expandButton->layer()->setBorderColor(
        foundation::ColorUtilities::line2().resolved(traitCollection().userInterfaceStyle));
}

// Rows, both table insets and the button strip, capped at maximumHeight; beyond the cap the table
// has to scroll.
double EditSortView::expandedHeight() const {
    return std::min(double(dataSource.size()) * rowHeight + 2 * kTableInset + collapsedHeight, maximumHeight);
}

gfx::Size EditSortView::sizeThatFits(gfx::Size) const {
    return {width, isExpand ? expandedHeight() : collapsedHeight};
}

// The delegate can veto by returning false; without a delegate the list opens.
void EditSortView::expandMenu() {
    if (auto listener = delegate.lock(); listener && !listener->sortViewShouldExpand())
        return;
    isExpand = true;
    const double height = expandedHeight();
    const auto current = frame();
    // Keeps the bottom edge in place, so the view grows upwards: with maxY at 600 and a height of
    // 200, the new top is 400.
    setFrame({current.minX(), current.maxY() - height, current.width(), height});
    tableView->setHidden(false);
    expandButton->setHidden(true);
    closeButton->setHidden(false);
    setBackgroundColor(gfx::Color::black().withAlphaComponent(kExpandedBackgroundAlpha));
    tableView->reloadData();
}

void EditSortView::collapseMenu() {
    const auto current = frame();
    setFrame({current.minX(), current.maxY() - collapsedHeight, current.width(), collapsedHeight});
    tableView->setHidden(true);
    expandButton->setHidden(false);
    closeButton->setHidden(true);
    setBackgroundColor(gfx::Color::clear());
    isExpand = false;
}

std::optional<ui::IndexPath> EditSortView::rowUnder(const ui::GestureRecognizer& gesture) const {
    const auto inset = tableView->contentInset();
    const double low = inset.top;
    const double high = tableView->contentSize().height - inset.bottom;
    // Clamps the finger to the rows, so a stroke past either end still names the first or last
    // one. With insets of 8 and a content height of 200, y = -30 becomes 8 and y = 260 becomes
    // 192.
    const double y = std::max(low, std::min(gesture.location(tableView.get()).y, high));
    return tableView->indexPathForRow({0, y});
}

void EditSortView::handleLongGesture(ui::GestureRecognizer& gesture) {
    using State = ui::GestureRecognizer::State;
    switch (gesture.state()) {
    case State::Began:
        // sourceIndexPath follows the row as it moves during the drag, while selectedIndexPath
        // keeps the row where the drag began, which the final step needs.
        sourceIndexPath = rowUnder(gesture);
        selectedIndexPath = sourceIndexPath;
        // A drag without move events must not reuse an earlier drag's target.
        targetIndexPath.reset();
        return;
    case State::Changed:
        targetIndexPath = rowUnder(gesture);
        // Moves the row on screen only when the finger reaches another row. dataSource still has
        // the old order until the drag ends.
        if (sourceIndexPath && targetIndexPath && *sourceIndexPath != *targetIndexPath) {
            tableView->moveRow(*sourceIndexPath, *targetIndexPath);
            sourceIndexPath = targetIndexPath;
        }
        return;
    // States other than Began and Changed go on to the code below, which applies the move to
    // dataSource.
    default:
        break;
    }
    const int n = int(dataSource.size());
    // Without a Changed event there is no target, so a mere touch alters nothing.
    if (!selectedIndexPath || !targetIndexPath)
        return;
    const int start = selectedIndexPath->row();
    const int target = targetIndexPath->row();
    if (start < 0 || start >= n || target < 0 || target >= n)
        return;
    auto entry = dataSource[std::size_t(start)];
    dataSource.erase(dataSource.begin() + start);
    tableView->reloadData();
    // The target counts positions after the removal. With A, B, C, D, dragging row 3 to row 1
    // removes D and gives A, D, B, C. A target of n - 1 is the end of the shortened vector, which
    // insert accepts.
    dataSource.insert(dataSource.begin() + target, std::move(entry));
    tableView->reloadData();
    // Reports positions counted from the bottom of the list: with four rows, a move from row 3 to
    // row 1 is sent as 0 and 2.
    if (auto listener = delegate.lock())
        listener->sortViewDidMove(n - 1 - start, n - 1 - target);
}

int EditSortView::numberOfRowsInSection(ui::TableView&, int) {
    return int(dataSource.size());
}

std::shared_ptr<ui::TableViewCell> EditSortView::cellForRow(ui::TableView& table,
                                                            const ui::IndexPath& indexPath) {
    auto cell = table.dequeueReusableCell(kCellIdentifier, indexPath);
    auto* sortCell = dynamic_cast<EditSortCell*>(cell.get());
    const auto row = std::size_t(indexPath.row());
    // A cell of another class, a row out of range or a null entry leaves the dequeued cell as it
    // came.
    if (sortCell && sortCell->thumbnailImageView && row < dataSource.size() && dataSource[row]) {
        sortCell->thumbnailImageView->setImage(dataSource[row]->thumbnailImage());
        sortCell->setNeedsLayout();
    }
    return cell;
}

void EditSortView::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
    if (auto listener = delegate.lock())
        listener->sortViewDidSelect(indexPath.row());
}

// Refusing the drag on the left part makes it fail, and that frees the table's own pan, which
// setupUI made wait for it.
bool EditSortView::gestureRecognizerShouldBegin(ui::GestureRecognizer& gesture) {
    if (&gesture != m_dragGesture.get())
        return ui::View::gestureRecognizerShouldBegin(gesture);
    return gesture.location(tableView.get()).x > dragAreaMinX;
}

} // namespace editor
