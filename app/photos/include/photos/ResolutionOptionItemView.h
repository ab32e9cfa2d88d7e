#pragma once

#include <photos/ResolutionMenuItem.h>

#include <components/XibView.h>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class Button;
class ImageView;
} // namespace ui

namespace photos {

// One row of the export resolution menu: a check mark and the row's title as a button. Its content
// comes from the interface "ResolutionOptionItemView". Main thread only.
class ResolutionOptionItemView : public XibView {
public:
    using XibView::XibView;

    const std::optional<ResolutionMenuItem>& item() const { return m_item; }
    // Takes the item's check state, refreshes the check mark and shows the item's title.
    void setItem(std::optional<ResolutionMenuItem> item);

    bool isChecked() const { return m_isChecked; }
    void setIsChecked(bool checked) { m_isChecked = checked; }

    // Asked when the row is tapped; the answer becomes the row's check state.
    std::function<bool(ResolutionOptionItemView&)> hasSelected;

    // Shows the check state and brings the item's own flag in line with it.
    void updateStatus();
    // The title button's action.
    void buttonClick();

    // Outlets, connected by the interface.
    std::shared_ptr<ui::ImageView> statusImageView;
    std::shared_ptr<ui::Button> actionButton;

protected:
    void setupUI() override;

private:
    std::optional<ResolutionMenuItem> m_item;
    bool m_isChecked{false};
};

} // namespace photos
