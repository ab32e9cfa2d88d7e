/*
 * Builds the view trees of the result preview, of its tiles and of the image inside a tile. The
 * preview consists of a container for the large images and a tile row below it: the container is
 * sized by constraints, the row and the container's contents by frames set in layout passes. The
 * builders with outlets check the owner's type, store the parts in it and return just the root,
 * which holds the rest as subviews. Taps are not connected here; PreviewResultView does that for
 * the tiles and the preview button.
 */
#include "PreviewResultInterfaces.h"

#include <photos/PreviewResultImageView.h>
#include <photos/PreviewResultItemView.h>
#include <photos/PreviewResultView.h>

#include <foundation/NetworkImageView.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/View.h>

#include <gfx/Color.h>

namespace photos {

namespace {

constexpr double kMenuHeight = 96;
// Space between the container and the tile row; together with the row it keeps 96 + 12 = 108 at
// the bottom free of images.
constexpr double kMenuGap = 12;
constexpr double kButtonSide = 36;
constexpr double kButtonMargin = 10;

// The large images fill the container; the buttons sit in its corners.
class PreviewContainerView : public ui::View {
public:
    using ui::View::View;

    // Views stretched over the whole container; the buttons are kept apart because they have
    // frames of their own.
    std::vector<std::shared_ptr<ui::View>> fills;
    std::shared_ptr<ui::View> compareButton;
    std::shared_ptr<ui::View> previewButton;
    std::shared_ptr<ui::View> enhanceButton;

protected:
    // Uses the three buttons without a check, so the builder must set them before the first
    // layout.
    void layoutSubviews() override {
        View::layoutSubviews();
        const gfx::Rect area = bounds();
        for (auto& view : fills)
            view->setFrame(area);
        // In a container 390 wide this is 390 - 10 - 36 = 344, shared by the two buttons on the
        // right edge.
        const double right = area.width() - kButtonMargin - kButtonSide;
        previewButton->setFrame({right, kButtonMargin, kButtonSide, kButtonSide});
        compareButton->setFrame(
            {right, area.height() - kButtonMargin - kButtonSide, kButtonSide, kButtonSide});
        enhanceButton->setFrame(
            {kButtonMargin, area.height() - kButtonMargin - kButtonSide, kButtonSide, kButtonSide});
    }
};

// The tile row takes the bottom; the container the rest, through its constraints.
class PreviewRootView : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::View> menu;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        const gfx::Rect area = bounds();
        menu->setFrame({0, area.height() - kMenuHeight, area.width(), kMenuHeight});
    }
};

// Keeps every subview over its whole bounds.
class FillView : public ui::View {
public:
    using ui::View::View;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        for (auto& view : subviews())
            view->setFrame(bounds());
    }
};

// Fills the whole of its owner: a plain clear view the owner lays its own parts over.
std::vector<std::shared_ptr<ui::Object>> clearContent() {
    auto root = ui::make<ui::View>(gfx::Rect{0, 0, 72, 72});
    root->setBackgroundColor(gfx::Color::clear());
    root->setUserInteractionEnabled(false);
    return {root};
}

} // namespace

std::vector<std::shared_ptr<ui::Object>> previewResultViewInterface(ui::Object* owner) {
    auto root = ui::make<PreviewRootView>(gfx::Rect{0, 0, 390, 600});
    auto container = ui::make<PreviewContainerView>(gfx::Rect{0, 0, 390, 492});
    // Needed for the constraints below; the tile row stays on frames, which PreviewRootView sets.
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(container);
    // 600 - 96 = 504, the same place the layout pass gives the row.
    auto menu = ui::make<ui::View>(gfx::Rect{0, 504, 390, kMenuHeight});
    root->addSubview(menu);
    root->menu = menu;

    auto original = ui::make<ui::ImageView>();
    original->setContentMode(ui::ContentMode::ScaleAspectFit);
    original->setHidden(true);
    auto imageView = ui::make<foundation::NetworkImageView>();
    imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    // Lies over both images and lets touches pass.
    auto compared = ui::make<ui::View>();
    compared->setUserInteractionEnabled(false);
    container->addSubview(imageView);
    container->addSubview(original);
    container->addSubview(compared);
    container->fills = {imageView, original, compared};

    auto compare = ui::make<ui::Button>();
    compare->setImage(ui::ImageAssets::named("ai_ic_compare"), ui::ControlState::Normal);
    auto preview = ui::make<ui::Button>();
    preview->setImage(ui::ImageAssets::named("ai_ic_preview"), ui::ControlState::Normal);
    auto enhance = ui::make<ui::Button>();
    enhance->setHidden(true);
    container->addSubview(compare);
    container->addSubview(preview);
    container->addSubview(enhance);
    container->compareButton = compare;
    container->previewButton = preview;
    container->enhanceButton = enhance;

    // Width to height, 1 until PreviewResultView::setContentAspectRatio swaps the constraint for
    // one with another ratio.
    auto aspect = container->widthAnchor().constraintEqualTo(container->heightAnchor(), 1.0, 0);
    auto fullWidth = container->widthAnchor().constraintEqualTo(root->widthAnchor());
    fullWidth->setPriority(ui::LayoutPriority{750});
    auto fullHeight =
        container->heightAnchor().constraintEqualTo(root->heightAnchor(), 1.0, -(kMenuHeight + kMenuGap));
    fullHeight->setPriority(ui::LayoutPriority{750});
    // The required limits and the ratio win over the two wishes of priority 750, so the container
    // grows until it meets the first limit. In a root of 390 by 600, where 492 of the height is
    // usable, a ratio of 1 gives 390 by 390 and a ratio of 0.5 gives 246 by 492.
    ui::Constraint::activate({
        container->topAnchor().constraintEqualTo(root->topAnchor()),
        container->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        container->widthAnchor().constraintLessThanOrEqualTo(root->widthAnchor()),
        container->bottomAnchor().constraintLessThanOrEqualTo(root->bottomAnchor(),
                                                              -(kMenuHeight + kMenuGap)),
        aspect,
        fullWidth,
        fullHeight,
    });

    if (auto* view = dynamic_cast<PreviewResultView*>(owner)) {
        view->previewButton = preview;
        view->originalImageView = original;
        view->compareButton = compare;
        view->comparedView = compared;
        view->enhanceButton = enhance;
        view->containerView = container;
        view->aspectRatio = aspect;
        view->imageView = imageView;
        view->menuView = menu;
    }
    return {root};
}

std::vector<std::shared_ptr<ui::Object>> previewResultItemViewInterface(ui::Object* owner) {
    auto root = ui::make<FillView>(gfx::Rect{0, 0, 72, 72});
    auto image = ui::make<PreviewResultImageView>(gfx::Rect{0, 0, 72, 72});
    image->setUserInteractionEnabled(false);
    root->addSubview(image);
    auto button = ui::make<ui::Button>(gfx::Rect{0, 0, 72, 72});
    // Added last, so the button covers the image and gets the taps.
    root->addSubview(button);
    if (auto* item = dynamic_cast<PreviewResultItemView*>(owner)) {
        item->imageView = image;
        item->button = button;
    }
    return {root};
}

// PreviewResultImageView makes its own parts in setup, so the owner needs no outlets.
std::vector<std::shared_ptr<ui::Object>> previewResultImageViewInterface(ui::Object*) {
    return clearContent();
}

} // namespace photos
