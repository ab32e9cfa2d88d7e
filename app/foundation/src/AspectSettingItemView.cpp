/*
 * Draws one aspect choice: an icon box with the proportions of the setting, a title below it and a
 * button over both. setSetting stores the setting and its aspect, which layoutSubviews turns into
 * the box's size. setSelected only recolours the views, so changing the setting keeps the selected
 * look. A tap on the button reaches the owner through the action callback, which receives this
 * view.
 */
#include <foundation/AspectSettingItemView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <ui/AssetImage.h>
#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

namespace foundation {

namespace {

constexpr double kBoxCornerRadius = 4;
// The same 75 by 100 box is used by AspectOptionsView to measure the title's width. Keep the two
// equal, or the height found here may belong to a different line wrapping.
constexpr double kTitleFitWidth = 75;
constexpr double kTitleFitHeight = 100;
const gfx::Color kIdleBox = gfx::Color::grey(0.92);
const gfx::Color kIdleTint = gfx::Color::grey(0.6);

} // namespace

void AspectSettingItemView::initialize() {
    View::initialize();
    setupViews();
}

void AspectSettingItemView::setupViews() {
    setClipsToBounds(false);
    m_imageView = ui::make<ui::ImageView>();
    m_imageView->setTintColor(kIdleTint);
    m_imageView->setBackgroundColor(kIdleBox);
    m_imageView->layer()->setCornerRadius(kBoxCornerRadius);
    m_imageView->setContentMode(ui::ContentMode::Center);
    addSubview(m_imageView);

    m_titleLabel = ui::make<ui::Label>();
    m_titleLabel->setFont(ScreenFonts::medium(12));
    m_titleLabel->setTextColor(kIdleTint);
    m_titleLabel->setNumberOfLines(2);
    m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_titleLabel->setClipsToBounds(false);
    addSubview(m_titleLabel);

    m_button = ui::make<ui::Button>();
    m_button->addTarget(*this, &AspectSettingItemView::handleButtonClick, ui::ControlEvent::TouchUpInside);
    // Added last so that it lies above the image and the label and receives their taps.
    addSubview(m_button);
}

void AspectSettingItemView::setSetting(std::optional<CanvasSetting> setting) {
    m_setting = std::move(setting);
    std::shared_ptr<gfx::Image> icon;
    // Template rendering makes the icon take the image view's tint, which is how setSelected
    // recolours it.
    if (m_setting && m_setting->image)
        icon = ui::AssetImage::withRenderingMode(*m_setting->image, ui::ImageRenderingMode::AlwaysTemplate);
    m_imageView->setImage(std::move(icon));
    m_titleLabel->setText(m_setting ? m_setting->title.value_or("") : "");
    // Without a setting the box falls back to a square.
    m_aspect = m_setting ? m_setting->layoutAspect : 1;
}

void AspectSettingItemView::setSelected(bool selected) {
    m_isSelected = selected;
    if (selected) {
        m_imageView->setBackgroundColor(ColorUtilities::mainColor());
        m_imageView->setTintColor(gfx::Color::white());
        m_titleLabel->setTextColor(ColorUtilities::mainColor());
    } else {
        m_imageView->setBackgroundColor(kIdleBox);
        m_imageView->setTintColor(kIdleTint);
        m_titleLabel->setTextColor(kIdleTint);
    }
}

void AspectSettingItemView::layoutSubviews() {
    View::layoutSubviews();
    double width = bounds().size.width;
    gfx::Rect box;
    // The longer side of the box is kBoxSide. An aspect of 2 gives full width and half height,
    // moved down by half of kBoxSide; 0.5 gives half width and full height. Either way the bottom
    // edge lies at kBoxSide, so titles line up across tiles.
    if (m_aspect > 1) {
        double height = kBoxSide / m_aspect;
        box = {(width - kBoxSide) * 0.5, kBoxSide - height, kBoxSide, height};
    } else {
        double boxWidth = m_aspect * kBoxSide;
        box = {(width - boxWidth) * 0.5, 0, boxWidth, kBoxSide};
    }
    m_imageView->setFrame(box);
    double titleHeight = m_titleLabel->sizeThatFits({kTitleFitWidth, kTitleFitHeight}).height;
    m_titleLabel->setFrame({0, box.origin.y + box.size.height + kTitleGap, width, titleHeight});
    m_button->setFrame(bounds());
}

void AspectSettingItemView::handleButtonClick() {
    if (action)
        action(*this);
}

} // namespace foundation
