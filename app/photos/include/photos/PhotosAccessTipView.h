#pragma once

#include <components/XibView.h>

#include <functional>
#include <memory>

namespace ui {
class Button;
class Label;
} // namespace ui

namespace photos {

// The picker's cover over the grid while it has no library access: a tip and a button to the app's
// settings, below the grid's first rows (camera and samples), which stay visible and usable. Its content
// comes from the interface "PhotosAccessTipView". Main thread only.
class PhotosAccessTipView : public XibView {
public:
    using XibView::XibView;

    std::function<void()> buttonClick;

    // Outlets, connected by the interface (held weakly: the content owns them).
    std::weak_ptr<ui::Button> actionButton;
    std::weak_ptr<ui::Label> tipsLabel;

    void handleButtonClick();

    // Only the tip's own controls take touches: the camera and samples beneath stay usable.
    ui::View* hitTest(gfx::Point point, const ui::Event* event) override;

protected:
    void setupUI() override;
};

} // namespace photos
