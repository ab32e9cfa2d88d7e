/*
 * Builds a settings panel of two columns, each with a title, a slider and a value label. A slider
 * movement runs the matching action, which reads the value, then passes it to the handler if one
 * is set. The update methods go the other way, from a value to the controls. They need initialize
 * to have created those controls.
 */
#include <cutout/MagicMenuView.h>

#include "SettingColumn.h"

#include <foundation/BaseLabel.h>
#include <foundation/EditSlider.h>
#include <foundation/LanguageUtil.h>

namespace cutout {

namespace col = SettingColumn;

void MagicMenuView::initialize() {
    ui::View::initialize();
    setBackgroundColor(col::panelBackground());
    const double c = col::columnWidth();
    // The view keeps its sliders and they keep these callbacks, so a strong pointer here would
    // form a cycle and the view would never be freed.
    std::weak_ptr<MagicMenuView> weak = sharedAs<MagicMenuView>();

    m_offsetView = col::makeColumn(col::sideMargin);
    m_offsetTitleLabel = col::makeTitleLabel();
    m_offsetTitleLabel->setTextAlignment(gfx::TextAlignment::Left);
    m_offsetTitleLabel->setText(foundation::LanguageUtil::stringWithKey("offset"));
    m_offsetTitleLabel->setFrame({0, col::titleTop, c, col::titleHeight});
    m_offsetSliderView = col::makeSlider(0, 50, 25, [weak] {
        if (auto self = weak.lock())
            self->offsetAction();
    });
    // The text matches the slider's starting value, so the two have to be changed together.
    m_offsetSliderLabel = col::makeValueLabel("25");
    m_offsetView->addSubview(m_offsetTitleLabel);
    m_offsetView->addSubview(m_offsetSliderView);
    m_offsetView->addSubview(m_offsetSliderLabel);
    addSubview(m_offsetView);

    // Skips the first column and the margins on both sides of it: with a width of 100 and a margin
    // of 10, this column starts at 120.
    m_sizeView = col::makeColumn(c + 2 * col::sideMargin);
    m_sizeTitleLabel = col::makeTitleLabel();
    m_sizeTitleLabel->setTextAlignment(gfx::TextAlignment::Natural);
    // Also sets the label's frame, so the label must already exist.
    setSizeTitle(foundation::LanguageUtil::stringWithKey("size"));
    m_sizeSliderView = col::makeSlider(30, 50, 40, [weak] {
        if (auto self = weak.lock())
            self->sizeAction();
    });
    m_sizeSliderLabel = col::makeValueLabel("40");
    m_sizeView->addSubview(m_sizeTitleLabel);
    m_sizeView->addSubview(m_sizeSliderView);
    m_sizeView->addSubview(m_sizeSliderLabel);
    addSubview(m_sizeView);
}

void MagicMenuView::updateOffset(double value) {
    col::show(value, *m_offsetSliderView, *m_offsetSliderLabel);
}

void MagicMenuView::updateSize(double value) {
    col::show(value, *m_sizeSliderView, *m_sizeSliderLabel);
}

// The frame follows the text's width, so a new title has to go through here rather than straight
// to the label.
void MagicMenuView::setSizeTitle(const std::string& title) {
    m_sizeTitleLabel->setText(title);
    m_sizeTitleLabel->setFrame({0, col::titleTop, col::titleWidth(title) + 11, col::titleHeight});
}

void MagicMenuView::offsetAction() {
    const int value = col::report(*m_offsetSliderView, *m_offsetSliderLabel);
    if (offsetHandle)
        offsetHandle(value);
}

void MagicMenuView::sizeAction() {
    const int value = col::report(*m_sizeSliderView, *m_sizeSliderLabel);
    if (sizeHandle)
        sizeHandle(value);
}

} // namespace cutout
