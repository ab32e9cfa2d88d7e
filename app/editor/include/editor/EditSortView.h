#pragma once

#include <editor/EditSortViewDelegate.h>

#include <ui/GestureRecognizerDelegate.h>
#include <ui/IndexPath.h>
#include <ui/TableViewDataSource.h>
#include <ui/TableViewDelegate.h>
#include <ui/View.h>

#include <memory>
#include <optional>
#include <vector>

namespace ui {
class Button;
class PanGestureRecognizer;
class TableView;
} // namespace ui

namespace editor {

class EditRenderModel;

// The floating list of the canvas's layers. Collapsed it is a pill titled "Layers" with an up arrow;
// expanded it grows upwards from the same bottom edge into a list of layer thumbnails, top layer
// first, with a close bar at the bottom. A tap on a row selects that layer; a drag that starts on a
// row's right-hand part reorders the rows and reports the move in canvas positions (a touch further
// left scrolls the list). Main thread.
class EditSortView : public ui::View,
                     public ui::TableViewDataSource,
                     public ui::TableViewDelegate,
                     public ui::GestureRecognizerDelegate {
public:
    using ui::View::View;

    // The collapsed and expanded widths and heights.
    static constexpr double width = 90;
    static constexpr double collapsedHeight = 32;
    static constexpr double rowHeight = 54;
    static constexpr double maximumHeight = 320;
    // Only a touch right of this (in the list's space) starts a drag.
    static constexpr double dragAreaMinX = 60;

    // The layers, top layer first.
    std::vector<std::shared_ptr<EditRenderModel>> dataSource;
    std::weak_ptr<EditSortViewDelegate> delegate;
    std::shared_ptr<ui::TableView> tableView;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::Button> expandButton;
    // The row where the running drag started, where its row stands now, and the last row under the
    // finger.
    std::optional<ui::IndexPath> selectedIndexPath;
    std::optional<ui::IndexPath> sourceIndexPath;
    std::optional<ui::IndexPath> targetIndexPath;
    bool isExpand{false};

    virtual void setupUI();
    // Back to the pill; the bottom edge stays.
    virtual void collapseMenu();
    // Opens the list upwards (when the delegate consents); the bottom edge stays.
    virtual void expandMenu();
    // The drag that reorders rows.
    virtual void handleLongGesture(ui::GestureRecognizer& gesture);

    // 90 × 32 collapsed; expanded, tall enough for every row up to 320 points.
    gfx::Size sizeThatFits(gfx::Size size) const override;

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                  const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& gesture) override;

protected:
    void initialize() override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    double expandedHeight() const;
    // The row under the gesture's touch, its height clamped to the rows.
    std::optional<ui::IndexPath> rowUnder(const ui::GestureRecognizer& gesture) const;

    std::shared_ptr<ui::PanGestureRecognizer> m_dragGesture;
};

} // namespace editor
