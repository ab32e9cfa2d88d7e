#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>

namespace ui {
class Label;
}

namespace avatar {

// One ratio of the strip: a small filled rectangle of the ratio's shape (inside a 16 × 16 box) and its
// title, on a rounded background; "MainColor" with white shape and text when selected. Main thread only.
class AIAvatarAspectRatioListCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    bool hasSelected() const { return m_hasSelected; }
    // Restyles the cell.
    void setHasSelected(bool selected);
    // Width ÷ height of the shape; 0 shows none.
    double aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(double aspectRatio);

    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<ui::View>& aspectRatioView() const { return m_aspectRatioView; }

    // Builds the label, the shape and the rounded look (from construction).
    virtual void setupViews();

    // The shape's box, and where it starts.
    static constexpr double kShapeBox = 16;
    static constexpr double kShapeX = 12;
    // Between the shape and the title.
    static constexpr double kTitleGap = 4;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void updateColors();

    bool m_hasSelected{false};
    double m_aspectRatio{1.0};
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::View> m_aspectRatioView;
};

} // namespace avatar
