#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>

namespace ui {
class ImageView;
}

namespace foundation {
class NetworkImageView;
}

namespace home {

class CoreNetworkAnimationView;

// A template tile of the home list and the template gallery: the thumbnail in a bordered, rounded
// container filling the cell, the cover animation above it, and two badges (the type badge in the
// corner, the try badge hanging 17 points over the right edge, which the cell does not clip). Main
// thread only.
class HomeTemplateCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    static constexpr double kBadgeSide = 16;
    static constexpr double kTryBadgeWidth = 34;
    static constexpr double kTryBadgeOverhang = 17;

    const std::shared_ptr<foundation::NetworkImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<CoreNetworkAnimationView>& animationView() const { return m_animationView; }
    const std::shared_ptr<ui::View>& imageContainerView() const { return m_imageContainerView; }
    const std::shared_ptr<ui::ImageView>& typeIcon() const { return m_typeIcon; }
    const std::shared_ptr<ui::ImageView>& tryIcon() const { return m_tryIcon; }
    bool isHiddenBorder() const { return m_isHiddenBorder; }
    // True: no border colour and a clear background behind the thumbnail; the border width stays.
    void setIsHiddenBorder(bool hidden);

    virtual void setupUI();

protected:
    void initialize() override;
    void layoutSubviews() override;
    // The container's frame for a cell of this size.
    virtual gfx::Rect containerFrame() const;
    // Called between the type badge and the try badge, so the try badge stays on top.
    virtual void addTitleLabel() {}
    void applyBorderStyle();

private:
    std::shared_ptr<foundation::NetworkImageView> m_imageView;
    std::shared_ptr<CoreNetworkAnimationView> m_animationView;
    std::shared_ptr<ui::View> m_imageContainerView;
    std::shared_ptr<ui::ImageView> m_typeIcon;
    std::shared_ptr<ui::ImageView> m_tryIcon;
    bool m_isHiddenBorder{false};
};

} // namespace home
