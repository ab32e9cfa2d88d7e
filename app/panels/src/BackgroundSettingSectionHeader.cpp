/*
 * Draws a section title as a single label, styled once at setup and stretched over the header's
 * bounds on each layout pass.
 */
#include <panels/BackgroundSettingSectionHeader.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <ui/Label.h>

#include <gfx/Font.h>

namespace panels {

namespace {
constexpr double kTitleFontSize = 14;
} // namespace

// Created on first use, so callers may set the text at any time and get the same label that
// setupViews adds.
const std::shared_ptr<ui::Label>& BackgroundSettingSectionHeader::titleLabel() {
    if (!m_titleLabel)
        m_titleLabel = ui::make<ui::Label>();
    return m_titleLabel;
}

void BackgroundSettingSectionHeader::initialize() {
    ui::CollectionReusableView::initialize();
    setupViews();
}

void BackgroundSettingSectionHeader::setupViews() {
    auto& label = *titleLabel();
    label.setFont(foundation::ScreenFonts::medium(kTitleFontSize));
    label.setTextColor(foundation::ColorUtilities::text1());
    addSubview(titleLabel());
}

void BackgroundSettingSectionHeader::layoutSubviews() {
    ui::CollectionReusableView::layoutSubviews();
    titleLabel()->setFrame(bounds());
}

} // namespace panels
