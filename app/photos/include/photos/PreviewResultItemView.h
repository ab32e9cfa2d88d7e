#pragma once

#include <components/XibView.h>

#include <memory>

namespace ui {
class Button;
}

namespace photos {

class PreviewResultImageView;

// One result tile: its picture and the button over it. A selected tile has a 2-point border in the main
// colour. Its content comes from the interface "PreviewResultItemView". Main thread only.
class PreviewResultItemView : public XibView {
public:
    using XibView::XibView;

    static constexpr double kBorderWidth = 2;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Button> button;
    std::shared_ptr<PreviewResultImageView> imageView;

    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);

protected:
    void setupUI() override;
    void didMoveToWindow() override;

private:
    void updateCornerRadius();

    bool m_isSelected{false};
};

} // namespace photos
