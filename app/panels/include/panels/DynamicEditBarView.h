#pragma once

#include <panels/EditBarItem.h>

#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class Button;
class ScrollView;
} // namespace ui

namespace panels {

class EditBarItemView;

// The selected layer's tool bar: a close button at the left and the tiles in a sideways scrolling row,
// at most five of them visible at a time. While showLast is set every layout shows the row's end.
// Main thread.
class DynamicEditBarView : public ui::View {
public:
    using ui::View::View;

    // The tiles' width share: at most this many fill the visible row.
    static constexpr int visibleItems = 5;

    // Called when the close button is tapped.
    std::function<void()> hasClosed;
    bool showLast{false};
    std::optional<std::vector<EditBarItem>> editItems;
    std::vector<std::shared_ptr<EditBarItemView>> editBarItems;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::ScrollView> scrollView;
    // A 1-point line along the top edge, and a thin one right of the close button.
    std::shared_ptr<ui::View> lineView;
    std::shared_ptr<ui::View> separationLine;

    virtual void setupUI();
    // Replaces the tiles by new ones made from editItems and asks for a layout.
    virtual void reloadItems();
    virtual void layoutItems();
    // On the next turn of the main queue, scrolls the row back to its start, animated.
    virtual void scrollToStart();

    void handleCloseButtonClick();

protected:
    void initialize() override;
    void layoutSubviews() override;
};

} // namespace panels
