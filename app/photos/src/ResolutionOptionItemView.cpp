/*
 * Shows one resolution choice as a check mark and a title, and asks its callback on a tap whether
 * the row is now checked.
 */
#include <photos/ResolutionOptionItemView.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>

namespace photos {

void ResolutionOptionItemView::setupUI() {
    XibView::setupUI();
    if (actionButton)
        actionButton->addTarget(*this, &ResolutionOptionItemView::buttonClick,
                                ui::ControlEvent::TouchUpInside);
}

void ResolutionOptionItemView::setItem(std::optional<ResolutionMenuItem> item) {
    m_item = std::move(item);
    // Clearing the item leaves the row looking as it did.
    if (!m_item)
        return;
    m_isChecked = m_item->isChecked;
    updateStatus();
    if (actionButton)
        actionButton->setTitle(m_item->title, ui::ControlState::Normal);
}

void ResolutionOptionItemView::updateStatus() {
    if (statusImageView)
        statusImageView->setImage(
            ui::ImageAssets::named(m_isChecked ? "resolution_checked" : "resolution_unchecked"));
    // Copies a state changed by a tap into the item. setItem calls back here, but the two states
    // agree by then, so it stops after one round.
    if (m_item && m_item->isChecked != m_isChecked) {
        auto item = *m_item;
        item.isChecked = m_isChecked;
        setItem(std::move(item));
    }
}

void ResolutionOptionItemView::buttonClick() {
    if (!hasSelected)
        return;
    m_isChecked = hasSelected(*this);
    updateStatus();
}

} // namespace photos
