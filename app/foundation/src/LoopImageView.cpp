/*
 * Holds three copies of one picture side by side, so that the strip can shift by up to a tile
 * either way and still cover the view.
 */
#include <foundation/LoopImageView.h>

#include <ui/ImageView.h>

#include <gfx/Image.h>

#include <algorithm>

namespace foundation {

namespace {

constexpr int kTileCount = 3;

} // namespace

void LoopImageView::initialize() {
    ui::View::initialize();
    setupTiles();
}

void LoopImageView::setupTiles() {
    for (int i = 0; i < kTileCount; ++i) {
        auto tile = ui::make<ui::ImageView>();
        m_imageViews.push_back(tile);
        addSubview(std::move(tile));
    }
}

void LoopImageView::setImage(std::shared_ptr<gfx::Image> image) {
    m_image = std::move(image);
    for (const auto& tile : m_imageViews)
        tile->setImage(m_image);
}

void LoopImageView::layoutSubviews() {
    ui::View::layoutSubviews();
    if (!m_image)
        return;
    const gfx::Size picture = m_image->size();
    if (picture.width <= 0 || picture.height <= 0)
        return;
    const gfx::Rect b = bounds();
    // Aspect fill: the tile covers the view both ways.
    const double scale = std::max(b.size.width / picture.width, b.size.height / picture.height);
    // A 200 by 100 picture in a 100 by 100 view has scale 1, which puts the tiles at -200, 0 and
    // 200 plus the offset. InfiniteScrollingImageView::scrollStep() uses the same formula, so
    // change both together.
    const gfx::Size tile{picture.width * scale, picture.height * scale};
    for (size_t i = 0; i < m_imageViews.size(); ++i)
        m_imageViews[i]->setFrame({tile.width * (double(i) - 1) + m_offset, 0, tile.width, tile.height});
}

} // namespace foundation
