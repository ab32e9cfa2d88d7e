#pragma once

#include <components/XibView.h>

#include <memory>

namespace ui {
class Label;
}

namespace foundation {

// The speech-bubble hint the cutout screen shows beside its precise tool; its look comes from the
// interface "BubbleMessageView". Main thread only.
class BubbleMessageView : public XibView {
public:
    using XibView::XibView;

    // Outlet, connected by the interface; the interface's views keep it.
    std::weak_ptr<ui::Label> messageLabel;

protected:
    void setupUI() override;
};

} // namespace foundation
