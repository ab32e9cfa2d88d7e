/*
 * Builds the network status page in code and connects it to the controller that owns it. The
 * factory creates a root view with its children, styles them and fills the owner's outlets, but
 * sets no frames. The root's layoutSubviews() computes those from the current bounds and safe
 * area, so the page adapts whenever its size changes.
 */
#include "NetworkStatusViewControllerInterface.h"

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/NetworkStatusAnimationView.h>
#include <foundation/NetworkStatusViewController.h>

#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <algorithm>

namespace foundation {

namespace {

constexpr double kMargin = 16;
constexpr double kCloseSide = 44;
constexpr double kIllustrationWidth = 160;
constexpr double kIllustrationHeight = 120;
constexpr double kMaxAnimationWidth = 300;
constexpr double kAnimationAspect = 0.6;
constexpr double kMessageHeight = 60;
constexpr double kButtonWidth = 180;
constexpr double kButtonHeight = 44;
constexpr double kGap = 16;

// The page's root: it covers whatever area its parent gives it and keeps its content centred there.
class NetworkStatusView : public ui::View {
public:
    using ui::View::View;

    // layoutSubviews() dereferences these pointers without a check, so the factory has to fill
    // them before the root is first laid out.
    std::shared_ptr<NetworkStatusAnimationView> animation;
    std::shared_ptr<ui::ImageView> illustration;
    std::shared_ptr<BaseLabel> message;
    std::shared_ptr<BaseButton> tryAgain;
    std::shared_ptr<BaseButton> close;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        gfx::Rect area = bounds();
        gfx::EdgeInsets insets = safeAreaInsets();
        double width = area.size.width;
        // The pictures are centred 40% down the safe area, not halfway, which leaves room for
        // message and button below. With height 844 and insets of 47 and 34 this is 47 + 763 * 0.4
        // = 352.2.
        double centerY = insets.top + (area.size.height - insets.top - insets.bottom) * 0.4;
        close->setFrame({kMargin, insets.top + kMargin / 2, kCloseSide, kCloseSide});

        // A width of 390 leaves 358 between the margins, capped to 300, so the animation is 300 by
        // 180. Below a width of 32 the result is 0 rather than a negative size.
        double animationWidth = std::max(0.0, std::min(width - 2 * kMargin, kMaxAnimationWidth));
        double animationHeight = animationWidth * kAnimationAspect;
        animation->setFrame(
            {(width - animationWidth) / 2, centerY - animationHeight / 2, animationWidth, animationHeight});
        illustration->setFrame({(width - kIllustrationWidth) / 2, centerY - kIllustrationHeight / 2,
                                kIllustrationWidth, kIllustrationHeight});
        // Measured from the taller of the two pictures, so the message does not jump when the page
        // switches between animation and image. For a 300 by 180 animation it starts 90 + 16 = 106
        // below centerY.
        double below = centerY + std::max(animationHeight, kIllustrationHeight) / 2 + kGap;
        message->setFrame({2 * kMargin, below, std::max(0.0, width - 4 * kMargin), kMessageHeight});
        tryAgain->setFrame(
            {(width - kButtonWidth) / 2, below + kMessageHeight + kGap, kButtonWidth, kButtonHeight});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> networkStatusViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<NetworkStatusView>(kScreenCanvas);
    root->setBackgroundColor(ColorUtilities::background1());

    root->animation = ui::make<NetworkStatusAnimationView>();
    root->illustration = ui::make<ui::ImageView>(ui::ImageAssets::named("network_status_error"));
    root->illustration->setContentMode(ui::ContentMode::ScaleAspectFit);

    root->message = ui::make<BaseLabel>();
    root->message->setTextColor(ColorUtilities::text1());
    root->message->setFont(gfx::Font::systemFont(15));
    root->message->setTextAlignment(gfx::TextAlignment::Center);
    root->message->setNumberOfLines(0);

    root->tryAgain = ui::make<BaseButton>();
    root->tryAgain->setBackgroundColor(ColorUtilities::mainColor());
    root->tryAgain->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    // Half the fixed button height, 22, makes the ends full semicircles; the radius follows if
    // kButtonHeight changes.
    root->tryAgain->layer()->setCornerRadius(kButtonHeight / 2);

    root->close = ui::make<BaseButton>();
    ExitMark::apply(*root->close, "network_status_close");
    root->close->setAccessibilityLabel("Close");

    // Later subviews lie above earlier ones, so the close button comes last to stay on top.
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>>{
             root->animation, root->illustration, root->message, root->tryAgain, root->close})
        root->addSubview(view);

    // An owner of another type, or a null one, still gets the finished view tree; just the outlets
    // are skipped.
    if (auto* page = dynamic_cast<NetworkStatusViewController*>(owner)) {
        page->animationView = root->animation;
        page->imageView = root->illustration;
        page->messageLabel = root->message;
        page->tryButton = root->tryAgain;
        page->closeButton = root->close;
    }
    return {root};
}

} // namespace foundation
