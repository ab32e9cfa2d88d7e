/*
 * Draws one entry of a ratio strip: a small rounded shape in the ratio's proportions with its
 * title to the right, on a rounded background. The views are built once, in the unselected
 * colours. After that the selected flag recolours them at once, whereas a new ratio only asks for
 * a layout pass, and that pass computes both frames.
 */
#include <avatar/AIAvatarAspectRatioListCell.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>

#include <algorithm>

namespace avatar {

namespace {

constexpr double kCornerRadius = 16;
constexpr double kShapeCornerRadius = 2;

using foundation::ColorUtilities::black1;
using foundation::ColorUtilities::dynamic;

gfx::Color titleColor() {
    return dynamic(gfx::Color::grey(0.98), black1());
}

gfx::Color shapeColor() {
    return dynamic(gfx::Color::grey(0.6), black1());
}

gfx::Color cellBackground() {
    return dynamic(black1(), gfx::Color::grey(0.92));
}

} // namespace

void AIAvatarAspectRatioListCell::initialize() {
    ui::CollectionViewCell::initialize();
    setupViews();
}

void AIAvatarAspectRatioListCell::setupViews() {
    m_textLabel = ui::make<ui::Label>();
    m_textLabel->setFont(foundation::ScreenFonts::medium(12));
    m_textLabel->setTextColor(titleColor());
    contentView()->addSubview(m_textLabel);

    m_aspectRatioView = ui::make<ui::View>();
    m_aspectRatioView->layer()->setCornerRadius(kShapeCornerRadius);
    m_aspectRatioView->setBackgroundColor(shapeColor());
    contentView()->addSubview(m_aspectRatioView);

    layer()->setCornerRadius(kCornerRadius);
    setBackgroundColor(cellBackground());
}

void AIAvatarAspectRatioListCell::setHasSelected(bool selected) {
    m_hasSelected = selected;
    updateColors();
}

void AIAvatarAspectRatioListCell::setAspectRatio(double aspectRatio) {
    m_aspectRatio = aspectRatio;
    setNeedsLayout();
}

// Both branches set the same three colours, because a reused cell may still carry those of the
// other state.
void AIAvatarAspectRatioListCell::updateColors() {
    if (m_hasSelected) {
        setBackgroundColor(foundation::ColorUtilities::mainColor());
        m_aspectRatioView->setBackgroundColor(gfx::Color::white());
        m_textLabel->setTextColor(gfx::Color::white());
    } else {
        setBackgroundColor(cellBackground());
        m_aspectRatioView->setBackgroundColor(shapeColor());
        m_textLabel->setTextColor(titleColor());
    }
}

void AIAvatarAspectRatioListCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double a = m_aspectRatio;
    // With a ratio of 0 both frames stay as they were; the formulas below would give the shape no
    // width.
    if (a == 0)
        return;
    auto size = bounds().size;
    // The shape fits the 16 × 16 box: the longer side is 16.
    double width = a > 1 ? kShapeBox : kShapeBox * a;
    // For 16:9, a is about 1.78, giving 16 wide and 9 high; for 9:16, a is 0.5625, giving 9 by 16.
    // 1:1 takes the second branch and fills the box.
    double height = a > 1 ? kShapeBox / a : kShapeBox;
    m_aspectRatioView->setFrame({kShapeX, (size.height - height) / 2, width, height});
    // The title follows the shape's real width, so a narrow shape draws it further left. A cell
    // narrower than titleX gives the title zero width, not a negative one.
    double titleX = kShapeX + width + kTitleGap;
    m_textLabel->setFrame({titleX, 0, std::max(0.0, size.width - titleX), size.height});
}

} // namespace avatar
