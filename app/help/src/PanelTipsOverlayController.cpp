/*
 * Builds a copy of a tool's settings panel with arrows and tips above it that explain the offset
 * slider and, optionally, the size slider. setupUI creates the views, and layoutTips later places
 * the arrows and tips from the panel's top and width. Subclasses choose the size texts, minimum
 * and arrow position; an empty size title key leaves out the whole size half.
 */
#include <help/PanelTipsOverlayController.h>

#include "TipsPanelCopy.h"

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/EditSlider.h>

#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/AffineTransform.h>

#include <numbers>

namespace help {

namespace copy = TipsPanelCopy;

namespace {

constexpr double offsetArrowX = 40;
// The arrows' tops relative to the panel's top.
constexpr double offsetArrowRise = 35;
// The arrows start at different heights: for a panel top of 500, the offset arrow is at y = 465
// and the size arrow at y = 485.
constexpr double sizeArrowRise = 15;

} // namespace

void PanelTipsOverlayController::setupUI() {
    auto& root = *view();
    const double p = copy::columnWidth();
    m_offsetImage = copy::makeArrow();
    m_offsetTips = copy::makeTip("hint_eraser_offset");
    root.addSubview(m_offsetImage);
    root.addSubview(m_offsetTips);

    m_offsetView = copy::makeColumn(copy::sideMargin);
    m_offsetTitleLabel = copy::makeTitleLabel("offset");
    m_offsetSliderView = copy::makeSlider(1);
    m_offsetSliderLabel = copy::makeValueLabel();
    m_offsetView->addSubview(m_offsetTitleLabel);
    m_offsetView->addSubview(m_offsetSliderView);
    m_offsetView->addSubview(m_offsetSliderLabel);
    contentView().addSubview(m_offsetView);

    // The size views exist together or not at all, so a subclass that uses the title button or its
    // width needs a non-empty key.
    if (!sizeTitleKey().empty()) {
        m_sizeImage = copy::makeArrow();
        // Half a turn makes the same arrow picture point the opposite way.
        m_sizeImage->setTransform(gfx::AffineTransform::rotation(std::numbers::pi));
        m_sizeTips = copy::makeTip(sizeTipKey());
        root.addSubview(m_sizeImage);
        root.addSubview(m_sizeTips);

        // The second column starts after the left margin, the first column and one more margin
        // between them.
        m_sizeView = copy::makeColumn(p + 2 * copy::sideMargin);
        m_sizeTitleButton = copy::makeTitleButton(sizeTitleKey(), m_sizeTitleWidth);
        m_sizeSliderView = copy::makeSlider(sizeMinimum());
        m_sizeSliderLabel = copy::makeValueLabel();
        m_sizeView->addSubview(m_sizeTitleButton);
        m_sizeView->addSubview(m_sizeSliderView);
        m_sizeView->addSubview(m_sizeSliderLabel);
        contentView().addSubview(m_sizeView);
    }
    // The panel is added last, so it lies above the arrows and tips where they overlap.
    root.addSubview(contentView().sharedAs<ui::View>());
}

double PanelTipsOverlayController::sizeArrowX(double width) {
    // Measured from the right edge, so a 375-point panel gives x = 243. A subclass can override
    // this to follow its own title.
    return width - 132;
}

void PanelTipsOverlayController::layoutTips(double top, double width) {
    // A rotated view is placed by its centre: the frame is the same box turned by half a turn.
    m_offsetImage->setFrame({offsetArrowX, top - offsetArrowRise, copy::arrowWidth, copy::arrowHeight});
    const gfx::Size offsetTip = copy::tipSize(*m_offsetTips, width);
    // The tip is placed upwards from the arrow, so a taller text grows away from the panel and the
    // gap stays the same.
    m_offsetTips->setFrame({copy::sideMargin, m_offsetImage->frame().minY() - copy::tipGap - offsetTip.height,
                            offsetTip.width, offsetTip.height});
    // Without a size title key, setupUI made no size arrow or tip to place.
    if (!m_sizeImage)
        return;
    const gfx::Rect arrow{sizeArrowX(width), top - sizeArrowRise, copy::arrowWidth, copy::arrowHeight};
    m_sizeImage->setBounds({{0, 0}, arrow.size});
    m_sizeImage->setCenter(arrow.center());
    const gfx::Size sizeTip = copy::tipSize(*m_sizeTips, width);
    // This tip is aligned to the right margin, so longer text extends to the left: a 150-point tip
    // with a width of 375 starts at 225 minus the margin.
    m_sizeTips->setFrame({width - copy::sideMargin - sizeTip.width,
                          arrow.minY() - copy::tipGap - sizeTip.height, sizeTip.width, sizeTip.height});
}

} // namespace help
