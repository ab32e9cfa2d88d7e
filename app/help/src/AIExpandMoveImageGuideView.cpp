/*
 * Dims its area and shows a picture at a target point with a hint below it, until the first touch
 * removes the view. Setting the target only stores it and asks for a layout; layoutSubviews does
 * the placing, so the target may be set or changed at any time.
 */
#include <help/AIExpandMoveImageGuideView.h>

#include <foundation/LanguageUtil.h>
#include <foundation/ScreenFonts.h>

#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

namespace help {

namespace {

constexpr double kDimAlpha = 0.7;
constexpr gfx::Size kPictureSize{120, 105};
constexpr double kTextMargin = 20;
constexpr double kTextGap = 30;
constexpr int kTextLines = 2;

} // namespace

void AIExpandMoveImageGuideView::initialize() {
    // Both subviews are made before the base initializer runs, so that a layout pass during it
    // would already find them.
    m_imageView = ui::make<ui::ImageView>();
    m_label = ui::make<ui::Label>();
    ui::View::initialize();
    setupUI();
}

void AIExpandMoveImageGuideView::setupUI() {
    setBackgroundColor(gfx::Color::rgb(0, 0, 0, kDimAlpha));
    m_imageView->setImage(ui::ImageAssets::named("guide_image_move"));
    // Only the size is fixed here; the centre follows from the target in layoutSubviews.
    m_imageView->setBounds({{0, 0}, kPictureSize});
    m_label->setFont(foundation::ScreenFonts::medium(12));
    m_label->setTextColor(gfx::Color::white());
    m_label->setText(foundation::LanguageUtil::stringWithKey("free_guid_expand"));
    m_label->setTextAlignment(gfx::TextAlignment::Center);
    m_label->setNumberOfLines(kTextLines);
    addSubview(m_imageView);
    addSubview(m_label);
}

void AIExpandMoveImageGuideView::setTargetPoint(std::optional<gfx::Point> point) {
    m_targetPoint = point;
    setNeedsLayout();
}

void AIExpandMoveImageGuideView::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::Size size = bounds().size;
    // The picture is placed before the label, whose top is taken from its frame. Without a target
    // in a 390 by 844 view the centre is (195, 422), the picture ends at 474.5 and the label
    // starts at 504.5.
    m_imageView->setCenter(m_targetPoint.value_or(gfx::Point{size.width / 2, size.height / 2}));
    const double width = size.width - 2 * kTextMargin;
    const double height = m_label->sizeThatFits({width, 0}).height;
    m_label->setFrame({kTextMargin, m_imageView->frame().maxY() + kTextGap, width, height});
}

void AIExpandMoveImageGuideView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    // The superview may hold the last reference.
    auto self = sharedAs<AIExpandMoveImageGuideView>();
    ui::View::touchesBegan(touches, event);
    removeFromSuperview();
}

} // namespace help
