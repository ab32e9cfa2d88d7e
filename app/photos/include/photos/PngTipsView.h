#pragma once

#include <ui/View.h>

#include <memory>

namespace ui {
class Label;
}

namespace photos {

// The save page's tip that a picture with transparency was saved as PNG: one multi-line label on a
// rounded card with a soft shadow. Main thread only.
class PngTipsView : public ui::View {
public:
    using ui::View::View;

    const std::shared_ptr<ui::Label>& label() const { return m_label; }

    // The label's fitting size for the width less the side insets, 30 points taller. The width is the
    // label's own: the insets are not added back.
    gfx::Size sizeThatFits(gfx::Size size) const override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_label;
};

} // namespace photos
