/*
 * One tile of an edit bar: a picture above a title, a badge for new items, and a button over the
 * tile that reports taps. setupUI() creates the subviews and fills them from the item, and
 * layoutSubviews() places them from the top down, since the title's place depends on the
 * picture's. Selection and enabling both go through updateColors(), so the title and the picture
 * share one colour. A press dims the whole tile until the touch ends.
 */
#include <panels/EditBarItemView.h>

#include <core/Capitalized.h>
#include <foundation/ScreenFonts.h>
#include <gfx/AttributedString.h>
#include <gfx/Font.h>
#include <gfx/TextAttributes.h>
#include <gfx/TextLayout.h>

#include <ui/Button.h>
#include <ui/ContentMode.h>
#include <ui/ControlEvent.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace panels {

namespace {

constexpr double kTitleFontSize = 10;
// How far a title may shrink to stay on one line.
constexpr double kMinimumTitleScale = 0.8;
constexpr double kTitleGap = 4;
constexpr double kPressedAlpha = 0.5;
constexpr double kBadgeWidth = 28;
constexpr double kBadgeHeight = 16;
constexpr double kBadgeOffsetX = 4;
constexpr double kBadgeOffsetY = 8;

} // namespace

EditBarItemView::EditBarItemView(std::optional<EditBarItem> item, gfx::EdgeInsets insert)
    : contentInsert(insert), m_item(std::move(item)) {}

EditBarItemView::EditBarItemView(const gfx::Rect& frame) : ui::View(frame) {}

void EditBarItemView::initialize() {
    ui::View::initialize();
    setupUI();
}

void EditBarItemView::setupUI() {
    imageView = ui::make<ui::ImageView>();
    imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    imageView->setTintColor(m_item ? m_item->normalColor : std::nullopt);
    addSubview(imageView);

    titleLabel = ui::make<ui::Label>();
    titleLabel->setNumberOfLines(2);
    titleLabel->setAdjustsFontSizeToFitWidth(true);
    // Kept at full size so that fitTitle() starts from it each time and not from a font it has
    // already shrunk.
    m_titleFont = foundation::ScreenFonts::medium(kTitleFontSize);
    titleLabel->setFont(*m_titleFont);
    // Must be read before the item's colour is applied, because updateColors() falls back to it
    // when the item has no colour for a state.
    m_defaultTitleColor = titleLabel->textColor();
    if (m_item && m_item->normalColor)
        titleLabel->setTextColor(*m_item->normalColor);
    titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    addSubview(titleLabel);

    button = ui::make<ui::Button>();
    // Added after the picture and the title, so it lies above them and gets the touches.
    addSubview(button);
    button->addTarget(*this, &EditBarItemView::handleButtonClick, ui::ControlEvent::TouchUpInside);
    button->addTarget(*this, &EditBarItemView::handleTouchDown, ui::ControlEvent::TouchDown);
    // A touch can end in three ways, and each has to restore the alpha or the tile would stay
    // dimmed.
    button->addTarget(*this, &EditBarItemView::handleTouchFinish,
                      ui::ControlEvent::TouchUpInside | ui::ControlEvent::TouchUpOutside |
                          ui::ControlEvent::TouchCancel);

    if (m_item) {
        imageView->setImage(m_item->image);
        titleLabel->setText(core::capitalized(m_item->title));
        action = m_item->action;
    }

    newIconImageView = ui::make<ui::ImageView>(ui::ImageAssets::named("cutout_new"));
    newIconImageView->setHidden(!(m_item && m_item->showNewIcon));
    addSubview(newIconImageView);
}

void EditBarItemView::layoutSubviews() {
    ui::View::layoutSubviews();
    const auto size = bounds().size;
    imageView->setFrame({0, contentInsert.top, size.width, std::min(imageHeight, size.height)});
    // Must come before the title is measured, since it may change the font.
    fitTitle(size.width);
    const auto title = titleLabel->sizeThatFits({size.width, std::numeric_limits<double>::infinity()});
    titleLabel->setBounds({0, 0, title.width, title.height});
    // Puts the title's top edge kTitleGap below the picture. With the picture ending at 32 and a
    // title 12 high, the centre is at 32 + 4 + 6 = 42.
    titleLabel->setCenter({size.width / 2, imageView->frame().maxY() + kTitleGap + title.height / 2});
    button->setFrame(bounds());
    const auto icon = imageView->frame();
    // The badge starts a little right of the picture's middle and rises above its top edge.
    newIconImageView->setFrame(
        {icon.midX() + kBadgeOffsetX, icon.minY() - kBadgeOffsetY, kBadgeWidth, kBadgeHeight});
}

void EditBarItemView::fitTitle(double width) {
    // A title a little wider than the tile ("Move Down") is set smaller rather than broken after its
    // first word; one that would have to shrink further keeps the size and takes its second line.
    if (!m_titleFont)
        return;
    const gfx::Font& base = *m_titleFont;
    gfx::Font font = base;
    if (width > 0 && !titleLabel->text().empty()) {
        gfx::TextAttributes attributes;
        attributes.font = base;
        constexpr double kUnlimited = gfx::TextLayout::unlimited;
        // The width the title would take on one line at full size, with no limit on the space.
        const double oneLine = gfx::TextLayout::measure(gfx::AttributedString(titleLabel->text(), attributes),
                                                        {kUnlimited, kUnlimited}, 1)
                                   .width;
        // For a tile 50 wide, a title of 55 qualifies, as 55 * 0.8 = 44 fits; its size becomes 10
        // * 50 / 55 = 9.09, cut to 9.0. A title of 70 would still need 56, so it keeps size 10.
        // Cutting down to a tenth, not rounding, keeps the result from being too wide.
        if (oneLine > width && oneLine * kMinimumTitleScale <= width)
            font = base.withSize(std::floor(kTitleFontSize * width / oneLine * 10) / 10);
    }
    // Setting a font lays the tile out again: only a new one is set.
    if (!(titleLabel->font() == font))
        titleLabel->setFont(font);
}

void EditBarItemView::setIsSelected(bool selected) {
    m_isSelected = selected;
    updateColors();
}

void EditBarItemView::updateColors() {
    if (!m_item)
        return;
    std::optional<gfx::Color> color;
    // Disabled wins over selected. The selected flag is kept, so the selected colour returns once
    // the tile is enabled again.
    if (!isUserInteractionEnabled())
        color = m_item->disableColor;
    else
        color = m_isSelected ? m_item->selectedColor : m_item->normalColor;
    titleLabel->setTextColor(color.value_or(m_defaultTitleColor));
    // Read back from the label, so the picture also gets the default colour when the item names
    // none.
    imageView->setTintColor(titleLabel->textColor());
}

void EditBarItemView::setUserInteractionEnabled(bool enabled) {
    ui::View::setUserInteractionEnabled(enabled);
    // Called while the base class builds the view, before the subviews exist.
    if (!titleLabel)
        return;
    // Relies on the base class call above, because updateColors() asks for the enabled state.
    updateColors();
    // Without a disabled picture the image stays as it is and just the colours change.
    if (m_item && m_item->disableImage)
        imageView->setImage(enabled ? m_item->image : m_item->disableImage);
}

void EditBarItemView::handleTouchDown() {
    setAlpha(kPressedAlpha);
}

void EditBarItemView::handleTouchFinish() {
    setAlpha(1.0);
}

void EditBarItemView::handleButtonClick() {
    if (action)
        action(*this);
}

void EditBarItemView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    ui::View::touchesBegan(touches, event);
    // Covers touches that reach the tile itself and not its button, with the same dimming.
    setAlpha(kPressedAlpha);
}

void EditBarItemView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    ui::View::touchesEnded(touches, event);
    setAlpha(1.0);
}

void EditBarItemView::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
    ui::View::touchesCancelled(touches, event);
    setAlpha(1.0);
}

} // namespace panels
