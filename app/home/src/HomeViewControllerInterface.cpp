/*
 * Builds the home screen's view tree in code and hands its parts to the controller that owns it.
 * The image, list, blur, logo and gear get their frames in the root view's layout pass, while the
 * banner and the floating button hang on constraints. The builder makes the views, adds them from
 * back to front, activates the constraints and last fills the owner's outlets and button targets.
 */
#include "HomeViewControllerInterface.h"

#include <home/HomeViewController.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/ScreenFonts.h>

#include <services/BannerContainerView.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/VisualEffectView.h>

#include <core/Capitalized.h>

#include <gfx/Font.h>

namespace home {

namespace {

constexpr double kTopBarHeight = 44;
constexpr double kLogoInset = 16;
constexpr double kLogoHeight = 28;
constexpr double kLogoWidth = 120;
// The decorative image reaches a little below the top bar.
constexpr double kTopBarImageExtra = 76;
constexpr double kBottomButtonWidth = 180;
constexpr double kBottomButtonHeight = 52;
// Equal to the top bar's height, so the gear needs no centring offset as the logo does.
constexpr double kSettingSize = 44;

// The screen's root: the list fills it, the top bar spans its top safe area and 44 points below. The
// banner container and the floating button are placed by constraints (start-up prompts move them).
class HomeView : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::ImageView> topBarImage;
    std::shared_ptr<ui::CollectionView> list;
    std::shared_ptr<ui::VisualEffectView> blur;
    std::shared_ptr<ui::ImageView> logo;
    std::shared_ptr<ui::Button> setting;

protected:
    // Frames are worked out anew from the current bounds and safe area. With a top inset of 47 the
    // blur is 47 + 44 = 91 high, the image 91 + 76 = 167, and the logo starts at 47 + (44 - 28) /
    // 2 = 55. The five pointers are used unchecked, so they must be set before the first layout
    // pass.
    void layoutSubviews() override {
        View::layoutSubviews();
        double w = bounds().width();
        double top = safeAreaInsets().top;
        list->setFrame(bounds());
        blur->setFrame({0, 0, w, top + kTopBarHeight});
        topBarImage->setFrame({0, 0, w, top + kTopBarHeight + kTopBarImageExtra});
        logo->setFrame({kLogoInset, top + (kTopBarHeight - kLogoHeight) / 2, kLogoWidth, kLogoHeight});
        // Half the logo's inset is left on the right: in a width of 390 the button runs from 338
        // to 382.
        setting->setFrame({w - kLogoInset / 2 - kSettingSize, top, kSettingSize, kSettingSize});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> homeViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<HomeView>(foundation::kScreenCanvas);
    root->setBackgroundColor(
        foundation::ColorUtilities::dynamic(gfx::Color::grey(0.07), gfx::Color::white()));

    root->topBarImage = ui::make<ui::ImageView>(ui::ImageAssets::named("home_top_bar"));
    root->topBarImage->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Aspect fill can scale the picture past its frame; clipping cuts off what sticks out.
    root->topBarImage->setClipsToBounds(true);

    root->list =
        ui::make<ui::CollectionView>(root->bounds(), std::make_shared<ui::CollectionViewFlowLayout>());
    // The list covers the whole root and lies above the top bar image, so it must be clear for the
    // image and the root's colour to show through.
    root->list->setBackgroundColor(gfx::Color::clear());
    root->list->setShowsVerticalScrollIndicator(false);
    root->list->setAlwaysBounceVertical(true);

    root->blur = ui::make<ui::VisualEffectView>(ui::VisualEffectView::Style::Light);
    root->blur->setHidden(true);

    root->logo = ui::make<ui::ImageView>(ui::ImageAssets::named("home_logo"));
    root->logo->setContentMode(ui::ContentMode::ScaleAspectFit);

    // Hidden and below the bottom edge until the start-up prompts show the banner.
    auto banner = ui::make<services::BannerContainerView>();
    banner->setHidden(true);
    auto setting = ui::make<ui::Button>();
    // A template image in the text colour, so the gear reads on the dark top bar too.
    setting->setImage(ui::ImageAssets::named("home_setting"), ui::ControlState::Normal);
    setting->setTintColor(foundation::ColorUtilities::text1());
    auto floating = ui::make<ui::Button>();
    floating->setBackgroundImage(ui::ImageAssets::named("home_add"), ui::ControlState::Normal);
    floating->setImage(ui::ImageAssets::named("home_create"), ui::ControlState::Normal);
    // Opposite insets of the same size shift the icon by 4 points without resizing it.
    floating->setImageEdgeInsets({0, -4, 0, 4});
    floating->setTitle(core::capitalized(foundation::LanguageUtil::stringWithKey("create")),
                       ui::ControlState::Normal);
    floating->titleLabel()->setFont(foundation::ScreenFonts::heavy(18));
    floating->setHidden(true);

    // Later views are drawn above earlier ones: the blur covers list content that scrolls under
    // the top bar, and the logo, gear, banner and floating button stay above both. This has to
    // come before the constraints are activated, since views tied to each other must already share
    // a tree.
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>>{
             root->topBarImage, root->list, root->blur, root->logo, setting, banner, floating})
        root->addSubview(view);
    root->setting = setting;

    // Without this the two views would also get constraints derived from their empty frames, which
    // would conflict with the ones below.
    banner->setTranslatesAutoresizingMaskIntoConstraints(false);
    floating->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The positive constant pushes the banner's bottom edge one banner height past the root's, so
    // its top lies just on the screen's edge; a constant of 0 brings it fully into view.
    auto bannerBottom =
        banner->bottomAnchor().constraintEqualTo(root->bottomAnchor(), foundation::kBannerHeight);
    // At the bottom edge until the start-up prompts lift it above the banner.
    auto buttonBottom = floating->bottomAnchor().constraintEqualTo(root->bottomAnchor());
    ui::Constraint::activate({
        banner->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        banner->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        banner->heightAnchor().constraintEqualToConstant(foundation::kBannerHeight),
        bannerBottom,
        floating->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        floating->widthAnchor().constraintEqualToConstant(kBottomButtonWidth),
        floating->heightAnchor().constraintEqualToConstant(kBottomButtonHeight),
        buttonBottom,
    });

    // The cast gives null for a null owner or one of another type; the views are still returned
    // then, but the buttons have no target. The two bottom constraints go out along with the views
    // because the banner and the button are moved through them.
    if (auto* home = dynamic_cast<HomeViewController*>(owner)) {
        home->effectView = root->blur;
        home->logoImageView = root->logo;
        home->topBarImageView = root->topBarImage;
        home->collectionView = root->list;
        home->setAdBannerView(banner);
        home->setAdBannerBottom(bannerBottom);
        home->bottomButton = floating;
        home->bottomButtonBottomConstraint = buttonBottom;
        home->settingButton = setting;
        floating->addTarget(*home, &HomeViewController::selectPhoto, ui::ControlEvent::TouchUpInside);
        setting->addTarget(*home, &HomeViewController::settingAction, ui::ControlEvent::TouchUpInside);
    }
    // The root alone is enough: it holds the other views as its subviews.
    return {root};
}

} // namespace home
