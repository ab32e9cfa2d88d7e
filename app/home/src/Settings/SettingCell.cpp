/*
 * Draws one row of a settings list: icon, title, value, mark and separator, with an overlay for
 * the pressed state. The setters only store a value and ask for layout; layoutSubviews then turns
 * the stored values and the measured contents into frames. The value and the mark are placed
 * first, because the title gets the room they leave.
 */
#include <home/Settings/SettingCell.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ShapeLayer.h>

#include <gfx/Font.h>
#include <gfx/Image.h>
#include <gfx/RectCorner.h>
#include <gfx/TextAttributes.h>

#include <algorithm>

namespace home {

namespace {

constexpr double kIconLeft = 16;
constexpr double kIconTop = 8;
constexpr double kIconSize = 28;
constexpr double kTitleTop = 12;
constexpr double kSubLabelTop = 15;
constexpr double kSubLabelRight = 40;
// Right margin of the value when no arrow stands beside it; otherwise kSubLabelRight keeps it
// clear of the arrow.
constexpr double kSubLabelRightAlone = 20;
constexpr double kMarkRight = 16;
constexpr double kMarkTop = 10;
constexpr double kGap = 10;
constexpr double kLineHeight = 0.5;

} // namespace

// The parts are null until this has run, and the setters of the pressed state and the layout use
// them unchecked.
void SettingCell::initialize() {
    ui::CollectionViewCell::initialize();
    setupUI();
}

void SettingCell::setupUI() {
    m_imageView = ui::make<ui::ImageView>();
    m_titleLabel = ui::make<ui::Label>();
    m_titleLabel->setFont(foundation::ScreenFonts::regular(16));
    m_titleLabel->setTextColor(foundation::ColorUtilities::text1());
    m_titleLabel->setTextAlignment(gfx::TextAlignment::Left);
    m_titleLabel->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    m_subLabel = ui::make<ui::Label>();
    m_subLabel->setFont(foundation::ScreenFonts::medium(12));
    m_subLabel->setTextColor(foundation::ColorUtilities::gray73());
    m_nextMark = ui::make<ui::ImageView>(ui::ImageAssets::named("setting_arrow"));
    m_lineView = ui::make<ui::View>();
    m_lineView->setBackgroundColor(foundation::ColorUtilities::line1());
    const std::shared_ptr<ui::View> parts[] = {m_imageView, m_titleLabel, m_subLabel, m_nextMark, m_lineView};
    for (const auto& view : parts)
        contentView()->addSubview(view);

    // Above the content view, so the overlay covers the row while it is pressed.
    m_highlightedLayer = ui::make<ui::ShapeLayer>();
    m_highlightedLayer->setFillColor(gfx::Color::rgb(1, 1, 1));
    m_highlightedLayer->setOpacity(0.2);
    m_highlightedLayer->setHidden(true);
    layer()->addSublayer(m_highlightedLayer);
}

void SettingCell::setLocation(SettingCellLocation location) {
    m_location = location;
    setNeedsLayout();
}

void SettingCell::setSubLabelToRight(bool toRight) {
    m_isSubLabelToRight = toRight;
    setNeedsLayout();
}

void SettingCell::setContentLeft(double left) {
    m_contentLeft = left;
    setNeedsLayout();
}

void SettingCell::setHighlighted(bool highlighted) {
    ui::CollectionViewCell::setHighlighted(highlighted);
    m_highlightedLayer->setHidden(!highlighted);
    setNeedsLayout();
    // Laid out at once, so the overlay has the row's present size and corners as soon as it shows.
    layoutIfNeeded();
}

void SettingCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const gfx::Rect bounds = this->bounds();
    const double width = bounds.width();

    m_imageView->setFrame({kIconLeft, kIconTop, kIconSize, kIconSize});

    // Without an image the mark has no size, but its right margin still limits the title.
    gfx::Size markSize = m_nextMark->image() ? m_nextMark->image()->size() : gfx::Size{};
    m_nextMark->setFrame({width - kMarkRight - markSize.width, kMarkTop, markSize.width, markSize.height});

    const gfx::Size subSize = m_subLabel->intrinsicContentSize();
    const double subRight = width - (m_isSubLabelToRight ? kSubLabelRightAlone : kSubLabelRight);
    m_subLabel->setFrame({subRight - subSize.width, kSubLabelTop, subSize.width, subSize.height});

    // The title stops short of both the value and the arrow, whichever comes first.
    const double titleRight = std::min(m_subLabel->frame().minX() - kGap, m_nextMark->frame().minX() - kGap);
    const double titleHeight = m_titleLabel->intrinsicContentSize().height;
    // In a row 343 wide with a content left of 16, a value 60 wide starts at 243, so the title may
    // reach 233 and be 217 wide. The outer max keeps the width from going negative when a long
    // value leaves no room.
    const double titleWidth =
        std::max(0.0, std::min(titleRight - m_contentLeft, m_titleLabel->intrinsicContentSize().width));
    m_titleLabel->setFrame({m_contentLeft, kTitleTop, titleWidth, titleHeight});

    m_lineView->setFrame(
        {m_contentLeft, bounds.height() - kLineHeight, std::max(0.0, width - m_contentLeft), kLineHeight});

    // Only the outer corners of a section are rounded; a row in the middle keeps 0 and gets a
    // plain rectangle.
    unsigned corners = 0;
    if (m_location == SettingCellLocation::top)
        corners = gfx::TopLeft | gfx::TopRight;
    else if (m_location == SettingCellLocation::bottom)
        corners = gfx::BottomLeft | gfx::BottomRight;
    m_highlightedLayer->setFrame(bounds);
    // The path is in the layer's own coordinates, so it starts at 0, 0 whatever the origin of the
    // bounds.
    m_highlightedLayer->setPath(
        gfx::roundedRect({0, 0, bounds.width(), bounds.height()}, kCornerRadius, corners));
}

} // namespace home
