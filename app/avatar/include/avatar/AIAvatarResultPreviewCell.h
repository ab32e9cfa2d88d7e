#pragma once

#include <ui/CollectionViewCell.h>

#include <functional>
#include <memory>

namespace ui {
class Button;
class ImageView;
} // namespace ui

namespace foundation {
class NetworkImageView;
}

namespace avatar {

// One generated avatar as a rounded card with a compare button in its lower right corner: while the
// button is held, the card shows the photo the avatar was made from, if the owner agrees. The owner
// fills both image views and sets the callback. Main thread only.
class AIAvatarResultPreviewCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    static constexpr double kCornerRadius = 16;
    static constexpr double kButtonSide = 40;
    // From the button's far corner to the cell's lower right corner, both ways.
    static constexpr double kButtonInset = 7;

    // The source photo: hidden except while comparing.
    const std::shared_ptr<ui::ImageView>& originalImageView() const { return m_originalImageView; }
    const std::shared_ptr<ui::Button>& compareButton() const { return m_compareButton; }
    // The generated avatar, loaded by the owner.
    const std::shared_ptr<foundation::NetworkImageView>& networkImageView() const {
        return m_networkImageView;
    }

    // Asked with true when the button goes down (the answer decides whether the photo shows) and told
    // false when it comes up (the answer is ignored).
    std::function<bool(bool)> shouldShowOriginalImage;

    // Button down: the photo instead of the avatar, when the callback answers true.
    void showOriginalImage();
    // Button up or cancelled: the avatar again, on the next turn of the main queue.
    void hideOriginalImage();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void setButtonImage(const char* name);

    std::shared_ptr<ui::ImageView> m_originalImageView;
    std::shared_ptr<ui::Button> m_compareButton;
    std::shared_ptr<foundation::NetworkImageView> m_networkImageView;
};

} // namespace avatar
