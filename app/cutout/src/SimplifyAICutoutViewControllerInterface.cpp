/*
 * Builds the sheet's view tree in code and connects it to its controller. The root view dims what
 * lies behind it and holds a square photo frame and a cancel button, which it places itself on
 * each layout. The frames given during construction are therefore only starting values.
 */
#include "SimplifyAICutoutViewControllerInterface.h"

#include <cutout/SimplifyAICutoutViewController.h>

#include <foundation/BaseButton.h>
#include <foundation/ExitMark.h>
#include <foundation/LayoutMetrics.h>

#include <ui/ImageView.h>

#include <gfx/Color.h>
#include <gfx/Image.h>

#include <algorithm>

namespace cutout {

namespace {

constexpr double containerSide = 280;
constexpr double buttonSide = 44;

// A dimmed cover of the host's view with the rounded photo frame in its middle and the cancel button
// under it.
class SimplifyAICutoutRootView : public ui::View {
public:
    using ui::View::View;

    // All three must be set before the first layout, which dereferences them directly.
    std::shared_ptr<ui::View> container;
    std::shared_ptr<ui::View> photo;
    std::shared_ptr<ui::View> cancel;

protected:
    // Centres the frame, a gap of 16 and the button as one block. In an area of 390 by 844 the
    // side is 280 and the top (844 - 280 - 44 - 16) / 2 = 252, so the button starts at 548. Areas
    // narrower than 320 shrink the square to keep 20 on either side.
    void layoutSubviews() override {
        View::layoutSubviews();
        const gfx::Rect area = bounds();
        const double side = std::min(containerSide, area.width() - 40);
        const double top = (area.height() - side - buttonSide - 16) / 2;
        container->setFrame({(area.width() - side) / 2, top, side, side});
        photo->setFrame(container->bounds());
        cancel->setFrame({(area.width() - buttonSide) / 2, top + side + 16, buttonSide, buttonSide});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> simplifyAICutoutViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<SimplifyAICutoutRootView>(foundation::kScreenCanvas);
    root->setBackgroundColor(gfx::Color::grey(0, 0.5));
    root->container = ui::make<ui::View>(gfx::Rect{55, 250, containerSide, containerSide});
    auto imageView = ui::make<ui::ImageView>(gfx::Rect{0, 0, containerSide, containerSide});
    imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    root->photo = imageView;
    root->container->addSubview(imageView);
    root->addSubview(root->container);

    auto cancel = ui::make<foundation::BaseButton>(ui::Button::Type::Custom);
    foundation::ExitMark::apply(*cancel, "alert_close", gfx::Color::white());
    root->cancel = cancel;
    root->addSubview(cancel);

    // A null owner, or one of another type, still gets the tree, but with no outlets set and no
    // action on the button.
    if (auto* sheet = dynamic_cast<SimplifyAICutoutViewController*>(owner)) {
        sheet->setOutlets(root->container, imageView);
        cancel->addTarget(*sheet, &SimplifyAICutoutViewController::cancelAiCutout,
                          ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace cutout
