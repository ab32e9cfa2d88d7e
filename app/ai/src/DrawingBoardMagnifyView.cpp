/*
 * Frames the loupe in a white, rounded, shadowed border. initialize creates the inner magnifier,
 * which layoutSubviews insets on all sides.
 */
#include <ai/DrawingBoardMagnifyView.h>

#include <ai/MagnifyView.h>

#include <foundation/ColorUtilities.h>

#include <ui/Layer.h>

#include <gfx/Color.h>

namespace ai {

void DrawingBoardMagnifyView::initialize() {
    ui::View::initialize();
    setBackgroundColor(gfx::Color::white());
    auto& frame = *layer();
    frame.setCornerRadius(cornerRadius);
    frame.setShadowColor(gfx::Color::black());
    frame.setShadowOffset({0, 1});
    frame.setShadowRadius(1);
    frame.setShadowOpacity(0.5);

    m_magnifyView = ui::make<MagnifyView>();
    m_magnifyView->setBackgroundColor(foundation::ColorUtilities::background2());
    m_magnifyView->layer()->setCornerRadius(2);
    // Only the inner view is set to clip; clipping the outer one would cut off its shadow.
    m_magnifyView->setClipsToBounds(true);
    addSubview(m_magnifyView);
}

void DrawingBoardMagnifyView::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::Rect b = bounds();
    // With a side of 100 and an inset of 4, the magnifier is 92 wide.
    m_magnifyView->setFrame({inset, inset, b.width() - 2 * inset, b.height() - 2 * inset});
}

} // namespace ai
