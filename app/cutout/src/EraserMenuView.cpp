/*
 * Builds a two-column panel, one slider for the offset and one for a value titled either size or
 * degree, and links it to its owner through handlers. Slider movement goes out through
 * offsetHandle and sizeHandle, while updateOffset and updateSize bring values in. A tap on the
 * second title reports the current mode through clickSizeHandle.
 */
#include <cutout/EraserMenuView.h>

#include "SettingColumn.h"

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/EditSlider.h>
#include <foundation/LanguageUtil.h>

#include <ui/ShapeLayer.h>

#include <gfx/Path.h>

namespace cutout {

namespace col = SettingColumn;

void EraserMenuView::initialize() {
    ui::View::initialize();
    setBackgroundColor(col::panelBackground());
    const double c = col::columnWidth();
    // The slider callbacks hold a weak reference, so the sliders this view owns do not keep it
    // alive in a cycle.
    std::weak_ptr<EraserMenuView> weak = sharedAs<EraserMenuView>();

    m_offsetView = col::makeColumn(col::sideMargin);
    m_offsetTitleLabel = col::makeTitleLabel();
    m_offsetTitleLabel->setTextAlignment(gfx::TextAlignment::Left);
    m_offsetTitleLabel->setText(foundation::LanguageUtil::stringWithKey("offset"));
    m_offsetTitleLabel->setFrame({0, col::titleTop, c, col::titleHeight});
    m_offsetSliderView = col::makeSlider(1, 50, 25, [weak] {
        if (auto self = weak.lock())
            self->offsetAction();
    });
    m_offsetSliderLabel = col::makeValueLabel("25");
    m_offsetView->addSubview(m_offsetTitleLabel);
    m_offsetView->addSubview(m_offsetSliderView);
    m_offsetView->addSubview(m_offsetSliderLabel);
    addSubview(m_offsetView);

    m_sizeView = col::makeColumn(c + 2 * col::sideMargin);
    m_sizeTitleButton = ui::make<foundation::BaseButton>(ui::Button::Type::Custom);
    m_sizeTitleButton->setTitleColor(col::textColor(), ui::ControlState::Normal);
    m_sizeTitleButton->titleLabel()->setFont(col::font());
    m_arrowLayer = ui::make<ui::ShapeLayer>();
    gfx::Path arrow;
    arrow.moveTo({6, 0});
    arrow.lineTo({6, 6});
    arrow.lineTo({0, 6});
    arrow.closeSubpath();
    m_arrowLayer->setPath(arrow);
    m_arrowLayer->setStrokeColor(gfx::Color::clear());
    m_sizeTitleButton->layer()->addSublayer(m_arrowLayer);
    m_sizeTitleButton->addTarget(*this, &EraserMenuView::sizeChange, ui::ControlEvent::TouchUpInside);
    // Needs the button and the arrow layer to exist already, since it lays out both.
    setSizeTitle(foundation::LanguageUtil::stringWithKey("size"));
    paintArrow();
    m_sizeSliderView = col::makeSlider(1, 50, 25, [weak] {
        if (auto self = weak.lock())
            self->sizeAction();
    });
    m_sizeSliderLabel = col::makeValueLabel("25");
    m_sizeView->addSubview(m_sizeTitleButton);
    m_sizeView->addSubview(m_sizeSliderView);
    m_sizeView->addSubview(m_sizeSliderLabel);
    addSubview(m_sizeView);
}

void EraserMenuView::updateOffset(double value) {
    col::show(value, *m_offsetSliderView, *m_offsetSliderLabel);
}

// Sets the mode that the next tap on the title will report.
void EraserMenuView::updateSize(bool isSize, double value) {
    m_isSize = isSize;
    setSizeTitle(foundation::LanguageUtil::stringWithKey(isSize ? "size" : "degree"));
    col::show(value, *m_sizeSliderView, *m_sizeSliderLabel);
}

void EraserMenuView::offsetAction() {
    // Runs before the handler check, so it happens even when no handler is set.
    const int value = col::report(*m_offsetSliderView, *m_offsetSliderLabel);
    if (offsetHandle)
        offsetHandle(value);
}

void EraserMenuView::sizeAction() {
    const int value = col::report(*m_sizeSliderView, *m_sizeSliderLabel);
    if (sizeHandle)
        sizeHandle(value);
}

// Passes on the mode as it stands and leaves m_isSize alone; the mode changes in updateSize.
void EraserMenuView::sizeChange() {
    if (clickSizeHandle)
        clickSizeHandle(m_isSize);
}

void EraserMenuView::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::View::traitCollectionDidChange(previous);
    paintArrow();
}

void EraserMenuView::setSizeTitle(const std::string& title) {
    m_sizeTitleButton->setTitle(title, ui::ControlState::Normal);
    // The arrow follows the text: for a title 40 wide, the title rect is 41, the button 51, and
    // the arrow spans 45 to 51, ending flush with the button's right edge.
    const double w = col::titleWidth(title);
    m_sizeTitleButton->setTitleRect(gfx::Rect{0, 0, w + 1, col::titleHeight});
    m_sizeTitleButton->setFrame({0, col::titleTop, w + 11, col::titleHeight});
    m_arrowLayer->setFrame({w + 5, 10, 6, 6});
}

// The fill is resolved for one interface style, so it has to be set again when the traits change.
void EraserMenuView::paintArrow() {
    m_arrowLayer->setFillColor(col::textColor().resolved(traitCollection().userInterfaceStyle));
}

} // namespace cutout
