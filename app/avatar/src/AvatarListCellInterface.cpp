/*
 * Builds one list cell in code: the tree first, then the outlets, then awakeFromNib() called by
 * hand. That call must come last, because it styles the views through the outlets and skips those
 * still null. The frames of the cell's own views are left to its layout, and the owner is ignored.
 */
#include "AvatarListCellInterface.h"

#include <avatar/AvatarListCell.h>

#include <help/CircleLoadingView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/NetworkImageView.h>
#include <foundation/ScreenFonts.h>

#include <ui/ContentMode.h>
#include <ui/Label.h>

#include <gfx/Font.h>

#include <initializer_list>

namespace avatar {

namespace {

constexpr double kSpinnerSide = 28;

// A dimmed cover with a spinner in its middle.
class AvatarListLoadingView : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<help::CircleLoadingView> spinner;

protected:
    // Centres the spinner again at each size: in a cover 114 wide its left edge is at (114 - 28) /
    // 2 = 43.
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        if (spinner)
            spinner->setFrame({(bounds().width() - kSpinnerSide) / 2, (bounds().height() - kSpinnerSide) / 2,
                               kSpinnerSide, kSpinnerSide});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> avatarListCellInterface(ui::Object*) {
    // A starting size; the list gives the cell its real frame.
    auto cell = ui::make<AvatarListCell>(gfx::Rect{0, 0, 114, 176});

    auto container = ui::make<ui::View>();
    container->setBackgroundColor(foundation::ColorUtilities::background3());

    auto image = ui::make<foundation::NetworkImageView>();
    image->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Aspect fill lets the picture overflow its frame, so the overflow has to be cut off.
    image->setClipsToBounds(true);

    auto mask = ui::make<ui::View>();
    mask->setBackgroundColor(gfx::Color::black().withAlphaComponent(0.3));

    auto recreate = ui::make<ui::View>();
    recreate->setBackgroundColor(foundation::ColorUtilities::mainColor());
    auto recreateLabel = ui::make<ui::Label>();
    recreateLabel->setFont(foundation::ScreenFonts::medium(12));
    recreateLabel->setTextColor(gfx::Color::white());
    recreateLabel->setTextAlignment(gfx::TextAlignment::Center);
    recreate->addSubview(recreateLabel);

    auto loading = ui::make<AvatarListLoadingView>();
    loading->setBackgroundColor(gfx::Color::black().withAlphaComponent(0.4));
    loading->spinner = ui::make<help::CircleLoadingView>();
    // The spinner is started while its overlay is still hidden, so showing the overlay is a matter
    // of the hidden flag alone.
    loading->spinner->startAnimation();
    loading->addSubview(loading->spinner);
    loading->setHidden(true);

    auto name = ui::make<ui::Label>();
    name->setFont(foundation::ScreenFonts::medium(12));
    name->setTextColor(foundation::ColorUtilities::text1());
    name->setTextAlignment(gfx::TextAlignment::Center);
    name->setNumberOfLines(1);

    // Added from back to front: the mask dims the picture, the badge stays bright above the mask,
    // and the loading overlay covers all three.
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{image, mask, recreate, loading})
        container->addSubview(view);
    cell->contentView()->addSubview(container);
    // The name is a sibling of the container, so the container's clipping, border and rounded
    // corners don't affect it.
    cell->contentView()->addSubview(name);

    cell->containerView = container;
    cell->imageView = image;
    cell->selectedMaskView = mask;
    cell->recreateView = recreate;
    cell->recreateLabel = recreateLabel;
    cell->loadingView = loading;
    cell->styleNameLabel = name;
    cell->awakeFromNib();
    return {cell};
}

} // namespace avatar
