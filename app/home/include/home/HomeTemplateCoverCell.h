#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ImageView;
class Label;
class VisualEffectView;
} // namespace ui

namespace foundation {
class NetworkImageView;
}

namespace home {

class VectorNetworkAnimationView;

// A feature cover of the home list: a rounded tile with the thumbnail and the cover animation filling
// it and a one-line title on a blurred strip along its bottom. Main thread only.
class HomeTemplateCoverCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    static constexpr double kStripHeight = 30;

    const std::shared_ptr<VectorNetworkAnimationView>& animationView() const { return m_animationView; }
    const std::shared_ptr<foundation::NetworkImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::VisualEffectView>& blurView() const { return m_blurView; }
    const std::shared_ptr<ui::ImageView>& typeIcon() const { return m_typeIcon; }
    const std::optional<std::string>& animationUrl() const { return m_animationUrl; }
    // Hands the address to the animation view, shows that view only with an address, and asks it to load
    // (it hides again until the cover is there).
    void setAnimationUrl(std::optional<std::string> url);

    virtual void setupUI();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<VectorNetworkAnimationView> m_animationView;
    std::shared_ptr<foundation::NetworkImageView> m_imageView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::VisualEffectView> m_blurView;
    std::shared_ptr<ui::ImageView> m_typeIcon;
    std::optional<std::string> m_animationUrl;
};

} // namespace home
