#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>

namespace ui {
class Label;
}

namespace foundation {
class NetworkImageView;
}

namespace avatar {

// One style of the style sheet, made by the interface "AvatarListCell": the cover in a rounded frame with
// the style name under it, a loading mark while a generation for the style runs, and, on the current
// style, a mask and a recreate badge. Main thread only.
class AvatarListCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    static constexpr double kNameHeight = 24;
    static constexpr double kCornerRadius = 8;
    static constexpr double kBorderWidth = 2;

    // Outlets.
    std::shared_ptr<ui::View> loadingView;
    std::shared_ptr<ui::View> recreateView;
    std::shared_ptr<ui::Label> styleNameLabel;
    std::shared_ptr<foundation::NetworkImageView> imageView;
    std::shared_ptr<ui::Label> recreateLabel;
    std::shared_ptr<ui::View> containerView;
    std::shared_ptr<ui::View> selectedMaskView;

    // The current style: the frame in the main colour, with the mask and the recreate badge.
    bool hasSelected() const { return m_hasSelected; }
    void setHasSelected(bool selected);

    // Styles the outlets once the interface has connected them.
    void awakeFromNib();

protected:
    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    void updateSelection();

    bool m_hasSelected{false};
};

} // namespace avatar
