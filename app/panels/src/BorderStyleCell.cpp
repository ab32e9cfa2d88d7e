#include <panels/BorderStyleCell.h>

#include <ui/ImageView.h>
#include <ui/Layer.h>

namespace panels {

namespace {

constexpr double kCornerRadius = 4;
// Both sides must be longer than this for rounded corners: the separator stays square.
constexpr double kRoundedMinimumSide = 8;

} // namespace

void BorderStyleCell::initialize() {
    ui::CollectionViewCell::initialize();
    setup();
}

void BorderStyleCell::setup() {
    m_imageView = ui::make<ui::ImageView>();
    addSubview(m_imageView);
}

void BorderStyleCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const gfx::Rect b = bounds();
    m_imageView->setFrame(b);
    const bool rounded = b.size.width > kRoundedMinimumSide && b.size.height > kRoundedMinimumSide;
    layer()->setCornerRadius(rounded ? kCornerRadius : 0);
    layer()->setMasksToBounds(rounded);
}

} // namespace panels
