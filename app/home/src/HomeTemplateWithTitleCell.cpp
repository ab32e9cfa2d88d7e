/*
 * Extends the template cell with a centred title of up to two lines below the picture. The
 * picture's height follows from the item's aspect and not from the cell's height, which leaves
 * room for the title. The title is placed when it is set and again on each layout pass, after the
 * base class has placed the picture it hangs from.
 */
#include <home/HomeTemplateWithTitleCell.h>

#include <foundation/ColorUtilities.h>
#include <foundation/NetworkImageView.h>
#include <foundation/ScreenFonts.h>

#include <ui/Label.h>

#include <gfx/Font.h>

#include <limits>

namespace home {

namespace {

constexpr double kUnlimited = std::numeric_limits<double>::max();
// The title may run 5 points past each side of the cell.
constexpr double kTitleOverhang = 10;

} // namespace

void HomeTemplateWithTitleCell::addTitleLabel() {
    m_titleLabel = ui::make<ui::Label>();
    m_titleLabel->setNumberOfLines(2);
    m_titleLabel->setTextColor(foundation::ColorUtilities::text1());
    m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_titleLabel->setFont(foundation::ScreenFonts::medium(12));
    addSubview(m_titleLabel);
}

void HomeTemplateWithTitleCell::setTitle(std::optional<std::string> title) {
    m_title = std::move(title);
    m_titleLabel->setText(m_title.value_or(""));
    // A first placement, made with the picture's frame as it is now; on a reused cell that can
    // still be the frame of an earlier item. The next layout pass replaces it through placeTitle.
    gfx::Size size = m_titleLabel->sizeThatFits({bounds().width(), kUnlimited});
    gfx::Rect image = imageView()->convert(imageView()->bounds(), static_cast<const ui::View*>(this));
    m_titleLabel->setFrame(
        {(bounds().width() - size.width) / 2, image.maxY() + kTitleGap, size.width, size.height});
}

void HomeTemplateWithTitleCell::setImageAspect(double aspect) {
    m_imageAspect = aspect;
    setNeedsLayout();
}

gfx::Rect HomeTemplateWithTitleCell::containerFrame() const {
    double w = bounds().width();
    // An aspect of 0 stands for none: the picture fills the cell, and the division below is
    // avoided. A width of 80 with an aspect of 0.8 gives a height of 100.
    if (m_imageAspect == 0)
        return {0, 0, w, bounds().height()};
    return {0, 0, w, w / m_imageAspect};
}

void HomeTemplateWithTitleCell::layoutSubviews() {
    // The base class goes first, because placeTitle reads the picture's new bottom edge.
    HomeTemplateCell::layoutSubviews();
    placeTitle();
}

void HomeTemplateWithTitleCell::placeTitle() {
    double w = bounds().width();
    // In a cell 80 wide the title may measure up to 90 and then starts at x = -5.
    gfx::Size size = m_titleLabel->sizeThatFits({w + kTitleOverhang, kUnlimited});
    // The image view lies inside the container, so its bounds are converted to the cell's
    // coordinates, in which the title is placed.
    gfx::Rect image = imageView()->convert(imageView()->bounds(), static_cast<const ui::View*>(this));
    m_titleLabel->setFrame({(w - size.width) / 2, image.maxY() + kTitleGap, size.width, size.height});
}

} // namespace home
