#pragma once

#include <ui/CollectionReusableView.h>

#include <memory>

namespace ui {
class Label;
}

namespace panels {

// The title over a row of downloadable backgrounds: one label filling the header. Main thread only.
class BackgroundSettingSectionHeader : public ui::CollectionReusableView {
public:
    using ui::CollectionReusableView::CollectionReusableView;

    // Made on first use.
    const std::shared_ptr<ui::Label>& titleLabel();

    // Dresses the label (medium 14-point text in the primary text colour) and adds it.
    virtual void setupViews();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_titleLabel;
};

} // namespace panels
