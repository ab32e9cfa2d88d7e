/*
 * Shows one tool of the menu strip: an icon, a title of up to two lines below it and a pulsing
 * view that the strip can hide. The strip fills a cell through setData and then colors the icon
 * and title itself.
 */
#include <cutout/CutoutMenuCell.h>

#include <help/BreatheAnimationView.h>

#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Font.h>
#include <gfx/Image.h>

namespace cutout {

namespace {

constexpr double iconSide = 24;
constexpr double iconTop = 12;
constexpr double titleTop = 40;
constexpr double dotSide = 40;

} // namespace

void CutoutMenuCell::initialize() {
    foundation::BaseCell::initialize();
    auto& title = *titleLabel();
    title.setFont(gfx::Font::namedOrSystem("SFUIText-Medium", 10));
    title.setTextColor(gfx::Color::rgb(0.16, 0.18, 0.28));
    title.setTextAlignment(gfx::TextAlignment::Center);
    title.setNumberOfLines(2);
    title.setAdjustsFontSizeToFitWidth(true);
    contentView()->addSubview(animationView().sharedAs<ui::View>());
}

help::BreatheAnimationView& CutoutMenuCell::animationView() {
    if (!m_animationView)
        m_animationView = ui::make<help::BreatheAnimationView>(gfx::Rect{0, 0, dotSide, dotSide});
    return *m_animationView;
}

// Without data the cell keeps what it showed before.
void CutoutMenuCell::setData(std::optional<CutoutMenuModel> data) {
    if (!data)
        return;
    m_data = std::move(data);
    auto icon = ui::ImageAssets::named(m_data->imageName);
    // Template rendering makes the icon take the image view's tint, which is how the strip marks
    // the selected tool.
    imageView()->setImage(icon ? icon->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate)
                               : nullptr);
    titleLabel()->setText(m_data->title);
    layoutTitle();
}

void CutoutMenuCell::layoutSubviews() {
    foundation::BaseCell::layoutSubviews();
    const gfx::Size size = bounds().size;
    imageView()->setFrame({(size.width - iconSide) / 2, iconTop, iconSide, iconSide});
    layoutTitle();
    // The view exists by now because initialize created it through animationView.
    m_animationView->setCenter({size.width / 2, size.height / 2});
}

// Runs after a change of text as well as of size, since the title's height depends on both.
void CutoutMenuCell::layoutTitle() {
    const double width = bounds().size.width;
    auto& title = *titleLabel();
    const double height = title.sizeThatFits({width, 1000}).height;
    title.setFrame({0, titleTop, width, height});
}

} // namespace cutout
