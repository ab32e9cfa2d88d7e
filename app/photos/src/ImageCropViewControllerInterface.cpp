#include "ImageCropViewControllerInterface.h"

#include <photos/ImageCropContentView.h>
#include <photos/ImageCropViewController.h>

#include <foundation/AspectOptionsView.h>
#include <foundation/ExitMark.h>
#include <foundation/LayoutMetrics.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/View.h>

#include <gfx/Color.h>
#include <gfx/Image.h>

namespace photos {

namespace {

constexpr double kBarHeight = 44;
constexpr double kButtonSide = 44;
constexpr double kStripHeight = 100;

// A bar with back and confirm on top, the crop area in the middle and the aspect strip at the bottom,
// inside the safe area.
class ImageCropRootView : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::View> content;
    std::shared_ptr<ui::View> strip;
    std::shared_ptr<ui::View> back;
    std::shared_ptr<ui::View> confirm;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        const gfx::Rect area = bounds();
        const gfx::EdgeInsets safe = safeAreaInsets();
        const double top = safe.top;
        const double stripTop = area.height() - safe.bottom - kStripHeight;
        back->setFrame({8, top, kButtonSide, kButtonSide});
        confirm->setFrame({area.width() - 8 - kButtonSide, top, kButtonSide, kButtonSide});
        content->setFrame({0, top + kBarHeight, area.width(), stripTop - top - kBarHeight});
        strip->setFrame({0, stripTop, area.width(), kStripHeight});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> imageCropViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<ImageCropRootView>(foundation::kScreenCanvas);
    root->setBackgroundColor(gfx::Color::black());

    // The crop area first, so the bar and the strip above it take their own touches.
    auto content = ui::make<ImageCropContentView>(gfx::Rect{0, 44, 390, 700});
    content->setBackgroundColor(gfx::Color::grey(0.1));
    content->setClipsToBounds(true);
    root->addSubview(content);

    auto strip = ui::make<foundation::AspectOptionsView>(gfx::Rect{0, 744, 390, kStripHeight});
    strip->setShowFree(true);
    root->addSubview(strip);

    // The bar is black in both appearances: its marks stay white.
    auto back = foundation::ExitMark::makeButton("edit_panel_cancel", "back", gfx::Color::white());
    back->setFrame({8, 0, kButtonSide, kButtonSide});
    root->addSubview(back);
    auto confirm = foundation::ExitMark::makeButton("edit_panel_confirm", "confirm", gfx::Color::white());
    confirm->setFrame({338, 0, kButtonSide, kButtonSide});
    root->addSubview(confirm);

    root->content = content;
    root->strip = strip;
    root->back = back;
    root->confirm = confirm;

    if (auto* screen = dynamic_cast<ImageCropViewController*>(owner)) {
        screen->contentView = content;
        screen->aspectOptionsView = strip;
        screen->backButton = back;
        screen->confirmButton = confirm;
    }
    return {root};
}

} // namespace photos
