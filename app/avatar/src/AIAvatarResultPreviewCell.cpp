/*
 * Shows a network image in a rounded card with a shadow, and swaps in a second image view while a
 * corner button is held down. Both image views fill the same bounds, and the touch handlers hide
 * one as they show the other. Setup has to run first, because layout and the handlers use the
 * views without checking them. An outside callback may refuse the swap and is told when it ends.
 */
#include <avatar/AIAvatarResultPreviewCell.h>

#include <foundation/NetworkImageView.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>

#include <core/DispatchQueue.h>

namespace avatar {

namespace {

constexpr const char* kCompareImage = "remove_compared";
constexpr const char* kComparingImage = "remove_compared_disable";

} // namespace

void AIAvatarResultPreviewCell::initialize() {
    ui::CollectionViewCell::initialize();
    contentView()->setBackgroundColor(gfx::Color::clear());
    setBackgroundColor(gfx::Color::clear());
    ui::Layer& card = *layer();
    card.setShadowColor(gfx::Color::black());
    card.setShadowRadius(8);
    card.setShadowOpacity(0.15);
    card.setShadowOffset({0, 10});
    card.setCornerRadius(kCornerRadius);

    m_originalImageView = ui::make<ui::ImageView>();
    m_originalImageView->layer()->setCornerRadius(kCornerRadius);
    m_originalImageView->setClipsToBounds(true);
    m_originalImageView->setHidden(true);
    addSubview(m_originalImageView);

    m_networkImageView = ui::make<foundation::NetworkImageView>();
    m_networkImageView->setClipsToBounds(true);
    m_networkImageView->setCornerRadius(kCornerRadius);
    addSubview(m_networkImageView);

    m_compareButton = ui::make<ui::Button>();
    setButtonImage(kCompareImage);
    m_compareButton->setAccessibilityIdentifier("compare");
    m_compareButton->addTarget(*this, &AIAvatarResultPreviewCell::showOriginalImage,
                               ui::ControlEvent::TouchDown);
    m_compareButton->addTarget(*this, &AIAvatarResultPreviewCell::hideOriginalImage,
                               ui::ControlEvent::TouchUpInside | ui::ControlEvent::TouchUpOutside |
                                   ui::ControlEvent::TouchCancel);
    addSubview(m_compareButton);
}

void AIAvatarResultPreviewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const gfx::Rect area = bounds();
    m_originalImageView->setFrame(area);
    m_networkImageView->setFrame(area);
    // The button's far edges sit one inset in from the cell's right and bottom edges. With a side
    // of 40 and an inset of 10, a cell 300 wide would put the button's left edge at 250.
    const double reach = kButtonSide + kButtonInset;
    m_compareButton->setFrame({area.width() - reach, area.height() - reach, kButtonSide, kButtonSide});
}

void AIAvatarResultPreviewCell::setButtonImage(const char* name) {
    auto image = ui::ImageAssets::named(name);
    m_compareButton->setImage(image, ui::ControlState::Normal);
    m_compareButton->setImage(image, ui::ControlState::Highlighted);
}

void AIAvatarResultPreviewCell::showOriginalImage() {
    // The callback's answer to true decides whether the swap happens, so an unset callback or a
    // false answer leaves the network image on screen.
    if (!shouldShowOriginalImage || !shouldShowOriginalImage(true))
        return;
    m_originalImageView->setHidden(false);
    m_networkImageView->setHidden(true);
    setButtonImage(kComparingImage);
}

void AIAvatarResultPreviewCell::hideOriginalImage() {
    std::weak_ptr<AIAvatarResultPreviewCell> weak = weakAs<AIAvatarResultPreviewCell>();
    // The restore runs in a later main queue turn, so the cell may be gone by then; the weak
    // pointer turns that case into a no-op.
    core::DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->setButtonImage(kCompareImage);
        self->m_originalImageView->setHidden(true);
        self->m_networkImageView->setHidden(false);
        if (self->shouldShowOriginalImage)
            self->shouldShowOriginalImage(false);
    });
}

} // namespace avatar
