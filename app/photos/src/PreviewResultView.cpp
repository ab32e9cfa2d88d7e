/*
 * Runs the result preview: a large image above a row of tiles, with one tile selected. The data
 * source gives the URL of each tile and the original image, and the delegate decides whether a tap
 * may select a tile. reloadData loads all the tiles again, while a tap goes through
 * handleButtonClick to updateSelection, which changes just the borders and the large image.
 * currentIndex is the shared state that layout, reload and selection all read.
 */
#include <photos/PreviewResultView.h>

#include <photos/PreviewResultImageView.h>
#include <photos/PreviewResultItemView.h>
#include <photos/PreviewResultViewDataSource.h>
#include <photos/PreviewResultViewDelegate.h>

#include <foundation/ColorUtilities.h>
#include <foundation/NetworkImageView.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>

#include <gfx/Color.h>

#include <algorithm>
#include <string>

namespace photos {

void PreviewResultView::setupUI() {
    XibView::setupUI();
    for (int i = 0; i < kTileCount; ++i) {
        auto item = ui::make<PreviewResultItemView>();
        // The tag is the tile's index; handleButtonClick reads it back.
        item->button->setTag(i);
        item->button->setAccessibilityIdentifier("thumbnail " + std::to_string(i));
        item->button->addTarget(*this, &PreviewResultView::handleButtonClick,
                                ui::ControlEvent::TouchUpInside);
        m_itemViews.push_back(item);
        menuView->addSubview(item);
    }
    containerView->layer()->setCornerRadius(kContainerCornerRadius);
    containerView->setClipsToBounds(true);
    containerView->setBackgroundColor(
        foundation::ColorUtilities::dynamic(gfx::Color::grey(0.98), gfx::Color::white()));
    if (previewButton)
        previewButton->addTarget(*this, &PreviewResultView::showPreview, ui::ControlEvent::TouchUpInside);
}

void PreviewResultView::layoutSubviews() {
    XibView::layoutSubviews();
    const int n = int(m_itemViews.size());
    // Also covers a layout pass that comes before setupUI has made the tiles.
    if (n < 2)
        return;
    // The tiles are laid out in the menu, which the content lays out first.
    mainContentView()->layoutIfNeeded();
    const double width = bounds().width();
    // The tiles share the width left by the gaps, up to the largest side allowed, and x0 centres
    // what the row then takes. Suppose four tiles, a gap of 10 and a cap of 72: a width of 390
    // offers 90 each, the cap wins, and the row of 318 starts at 36.
    const double side = std::min((width - kTileGap * (n - 1)) / n, kMaximumTileSide);
    const double y = (menuView->bounds().height() - side) / 2;
    const double x0 = (width - (side * n + kTileGap * (n - 1))) / 2;
    for (int i = 0; i < n; ++i) {
        m_itemViews[i]->setFrame({x0 + (side + kTileGap) * i, y, side, side});
        // Also resolves the border colour again for the current light or dark style.
        m_itemViews[i]->setSelected(i == currentIndex);
    }
}

void PreviewResultView::setContentAspectRatio(double ratio) {
    m_contentAspectRatio = ratio;
    if (!aspectRatio)
        return;
    auto first = aspectRatio->firstItem();
    if (!first)
        return;
    // The ratio is the constraint's multiplier, so a copy with the new value takes the place of
    // the old one and keeps its items, constant and priority.
    auto copy = ui::Constraint::create(*first, aspectRatio->firstAttribute(), aspectRatio->relation(),
                                       aspectRatio->secondItem().get(), aspectRatio->secondAttribute(), ratio,
                                       aspectRatio->constant());
    if (!copy)
        return;
    copy->setPriority(aspectRatio->priority());
    // The old one goes first, as two active ratios would contradict each other.
    aspectRatio->setActive(false);
    copy->setActive(true);
    aspectRatio = copy;
    setNeedsLayout();
    layoutIfNeeded();
}

void PreviewResultView::setStatus(ResultImageStatus status, int index) {
    if (hasTile(index))
        m_itemViews[index]->imageView->setStatus(status);
}

void PreviewResultView::setURL(std::optional<std::string> url, int index) {
    if (!hasTile(index))
        return;
    auto& tile = *m_itemViews[index]->imageView;
    if (url) {
        tile.url = std::move(url);
        tile.tryCount = 10;
    } else {
        // No URL leaves the tile's present one in place and loads it again with more tries.
        tile.tryCount = 20;
    }
    tile.loadImage();
}

std::optional<std::string> PreviewResultView::urlOf(int index) {
    auto source = dataSource.lock();
    return source ? source->resultURL(*this, index) : std::nullopt;
}

void PreviewResultView::loadLargeImage(const std::optional<std::string>& url) {
    // Loads without a placeholder; no URL clears the large image.
    imageView->setImageURL(url);
}

void PreviewResultView::reloadData(std::optional<int> selectedIndex) {
    if (selectedIndex)
        currentIndex = *selectedIndex;
    for (int i = 0; i < int(m_itemViews.size()); ++i) {
        auto url = urlOf(i);
        auto& item = *m_itemViews[i];
        item.imageView->updateUI();
        item.setSelected(i == currentIndex);
        // URL and count must be set before loadImage, and the count is renewed because retries use
        // it up.
        item.imageView->url = url;
        item.imageView->tryCount = 10;
        item.imageView->loadImage();
        if (i == currentIndex)
            loadLargeImage(url);
    }
    auto source = dataSource.lock();
    originalImageView->setImage(source ? source->originalImage(*this) : nullptr);
    setNeedsLayout();
}

void PreviewResultView::updateSelection() {
    for (int i = 0; i < int(m_itemViews.size()); ++i) {
        auto url = urlOf(i);
        m_itemViews[i]->setSelected(i == currentIndex);
        if (i == currentIndex)
            loadLargeImage(url);
    }
}

void PreviewResultView::handleButtonClick(ui::Button& button) {
    auto owner = delegate.lock();
    if (!owner)
        return;
    const int index = button.tag();
    if (!owner->shouldSelect(*this, index, status(index)))
        return;
    // The delegate is told while currentIndex still holds the previous selection.
    owner->didSelect(*this, index);
    currentIndex = index;
    updateSelection();
}

std::shared_ptr<gfx::Image> PreviewResultView::image(int index) const {
    return hasTile(index) ? m_itemViews[index]->imageView->image : nullptr;
}

std::optional<ResultImageStatus> PreviewResultView::status(int index) const {
    if (!hasTile(index))
        return std::nullopt;
    return m_itemViews[index]->imageView->status();
}

void PreviewResultView::showPreview() {
    if (auto owner = delegate.lock())
        owner->showPreview(*this, currentIndex);
}

} // namespace photos
