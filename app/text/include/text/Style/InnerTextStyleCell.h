#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>

namespace ui {
class ImageView;
class Label;
} // namespace ui

namespace text {

// One cell of the preset strip: the plain-style image, or a sample letter drawn twice (with its shadow
// below, without above). Loaded from the interface "InnerTextStyleCell". Main thread only.
class InnerTextStyleCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    // Outlets of the interface (the content view owns them).
    std::weak_ptr<ui::ImageView> imageView;
    std::weak_ptr<ui::Label> shadowLabel;
    std::weak_ptr<ui::Label> textLabel;

    // A white sample background: a thin grey border keeps it visible.
    bool showDefaultBoard() const { return m_showDefaultBoard; }
    void setShowDefaultBoard(bool show);

    // Pressed: half transparent at once, back to opaque over a quarter second when let go.
    void setHighlighted(bool highlighted) override;

    // Called by the interface once the outlets are connected.
    void awakeFromInterface();

protected:
    void layoutSubviews() override;

private:
    void updateBorder();

    bool m_showDefaultBoard{false};
};

} // namespace text
