/*
 * Builds the view tree of the photo picker screen in code and hands its parts to the controller
 * that owns it. The builder first makes the top bar, the two access buttons, the grid and the
 * banner, then adds them to the root and ties them together with constraints. After that it stores
 * the views and the two movable constraints in the controller and connects the button taps to its
 * methods. The root and the top bar finish the placement in their own layout passes. An owner of
 * another type gets the tree without this wiring.
 */
#include "PhotosInterfaces.h"

#include <photos/PhotoPickerViewController.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LayoutMetrics.h>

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

#include <gfx/Font.h>
#include <gfx/Image.h>

#include <algorithm>
#include <initializer_list>

namespace photos {

namespace {

constexpr double kTitleWidth = 220;
// Also bounds the album text: the title area keeps twice this width free, which leaves 220 - 2 *
// 10 = 200 at the longest.
constexpr double kTriangleWidth = 10;
constexpr double kTriangleHeight = 6;
constexpr double kAccessButtonHeight = 44;
constexpr double kAccessButtonGap = 6;
constexpr double kMargin = 16;

// The top bar: back button at the left, the album button with its triangle in the middle.
class TopBarView : public ui::View {
public:
    using ui::View::View;
    std::shared_ptr<ui::Button> back;
    std::shared_ptr<ui::View> title;
    std::shared_ptr<ui::Button> album;
    std::shared_ptr<ui::ImageView> triangle;

protected:
    // Centres the album text and the triangle as one group inside the title area. It uses the
    // child views without checks, so they must be set before the first layout.
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        const gfx::Size size = bounds().size;
        back->setFrame({8, (size.height - foundation::kBackButtonSide) / 2, foundation::kBackButtonSide,
                        foundation::kBackButtonSide});
        title->setFrame({(size.width - kTitleWidth) / 2, 0, kTitleWidth, size.height});
        const double textWidth = std::min(kTitleWidth - 2 * kTriangleWidth, album->sizeThatFits(size).width);
        // The 4 is the gap between text and triangle. A text 100 wide starts at (220 - 100 - 10 -
        // 4) / 2 = 53 and ends at 153, and the triangle covers 157 to 167, which leaves 53 on the
        // right too. At the limit of 200 the margins shrink to 3.
        const double x = (kTitleWidth - textWidth - kTriangleWidth - 4) / 2;
        album->setFrame({x, 0, textWidth, size.height});
        triangle->setBounds({0, 0, kTriangleWidth, kTriangleHeight});
        triangle->setCenter({x + textWidth + 4 + kTriangleWidth / 2, size.height / 2});
    }
};

// The screen's root: it keeps the top bar under the safe area's top edge.
class PickerRootView : public ui::View {
public:
    using ui::View::View;
    // Set by the builder; null until then, which the layout pass allows for.
    std::shared_ptr<ui::Constraint> topBarTop;

protected:
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        if (topBarTop)
            topBarTop->setConstant(safeAreaInsets().top);
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> photoPickerViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<PickerRootView>(foundation::kScreenCanvas);
    root->setBackgroundColor(foundation::ColorUtilities::background1());

    auto topBar = ui::make<TopBarView>();
    topBar->back = ui::make<ui::Button>();
    topBar->back->setAccessibilityLabel("Back");
    topBar->back->setTintColor(foundation::ColorUtilities::text1());
    topBar->title = ui::make<ui::View>();
    topBar->album = ui::make<ui::Button>();
    topBar->album->setTitleColor(foundation::ColorUtilities::text1(), ui::ControlState::Normal);
    topBar->album->titleLabel()->setFont(gfx::Font::systemFont(17, gfx::Font::Weight::Semibold));
    topBar->triangle = ui::make<ui::ImageView>();
    // Without the asset the triangle view stays empty but keeps its place. Template rendering lets
    // the tint colour below decide the colour of the image.
    if (auto triangle = ui::ImageAssets::named("photo_triangle"))
        topBar->triangle->setImage(triangle->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate));
    topBar->triangle->setTintColor(foundation::ColorUtilities::text1());
    topBar->title->addSubview(topBar->album);
    topBar->title->addSubview(topBar->triangle);
    topBar->addSubview(topBar->back);
    topBar->addSubview(topBar->title);

    auto makeAccessButton = [] {
        auto button = ui::make<ui::Button>();
        button->setTitleColor(foundation::ColorUtilities::text1(), ui::ControlState::Normal);
        button->titleLabel()->setFont(gfx::Font::systemFont(15, gfx::Font::Weight::Medium));
        return button;
    };
    auto settings = makeAccessButton();
    auto selectMore = makeAccessButton();

    auto layout = ui::make<ui::CollectionViewFlowLayout>();
    auto grid = ui::make<ui::CollectionView>(gfx::Rect{0, 0, 390, 700}, layout);
    grid->setBackgroundColor(foundation::ColorUtilities::background1());

    // Hidden and below the bottom edge until the screen shows its banner.
    auto banner = ui::make<services::BannerContainerView>();
    banner->setHidden(true);

    // The access buttons lie under the grid; the grid moves down to reveal them under limited access.
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{settings, selectMore, grid, banner, topBar}) {
        // Otherwise the view's frame would turn into constraints that compete with the ones
        // activated below.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Later views lie over earlier ones, so the list order keeps the grid above the access
        // buttons and the top bar above everything else. The views must share the root before
        // constraints can relate them to one another.
        root->addSubview(view);
    }

    const double bannerHeight = PhotoPickerViewController::kBannerHeight;
    root->topBarTop = topBar->topAnchor().constraintEqualTo(root->topAnchor());
    auto gridTop =
        grid->topAnchor().constraintEqualTo(topBar->bottomAnchor(), PhotoPickerViewController::kGridTop);
    // The offset puts the banner's top edge exactly on the root's bottom edge. As the grid ends at
    // the banner's top, it then reaches the bottom of the screen; a constant of 0 would bring the
    // banner fully in and shorten the grid by the same height.
    auto bannerBottom = banner->bottomAnchor().constraintEqualTo(root->bottomAnchor(), bannerHeight);
    // Measured from the top bar's bottom, the settings button covers 6 to 50 and the other one 56
    // to 100, so a grid offset of 100 or more uncovers both.
    ui::Constraint::activate({
        root->topBarTop,
        topBar->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        topBar->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        topBar->heightAnchor().constraintEqualToConstant(PhotoPickerViewController::kTopBarHeight),
        settings->topAnchor().constraintEqualTo(topBar->bottomAnchor(), kAccessButtonGap),
        settings->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin),
        settings->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        settings->heightAnchor().constraintEqualToConstant(kAccessButtonHeight),
        selectMore->topAnchor().constraintEqualTo(settings->bottomAnchor(), kAccessButtonGap),
        selectMore->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin),
        selectMore->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        selectMore->heightAnchor().constraintEqualToConstant(kAccessButtonHeight),
        gridTop,
        grid->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        grid->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        grid->bottomAnchor().constraintEqualTo(banner->topAnchor()),
        banner->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        banner->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        banner->heightAnchor().constraintEqualToConstant(bannerHeight),
        bannerBottom,
    });

    // A null owner or one of another type fails the cast and is skipped.
    if (auto* picker = dynamic_cast<PhotoPickerViewController*>(owner)) {
        picker->backButton = topBar->back;
        picker->topBarView = topBar;
        picker->titleView = topBar->title;
        picker->albumButton = topBar->album;
        picker->triangleImageView = topBar->triangle;
        picker->collectionView = grid;
        // The same object that is active in the layout, so changing its constant moves the grid.
        picker->collectionTopConstraint = gridTop;
        picker->accessSettingButton = settings;
        picker->editSelectedPhotoButton = selectMore;
        picker->setAdBannerView(banner);
        picker->setAdBannerBottom(bannerBottom);
        topBar->back->addTarget(*picker, &PhotoPickerViewController::backButtonClick,
                                ui::ControlEvent::TouchUpInside);
        topBar->album->addTarget(*picker, &PhotoPickerViewController::toggleAlbumViewStatus,
                                 ui::ControlEvent::TouchUpInside);
        settings->addTarget(*picker, &PhotoPickerViewController::openAppSetting,
                            ui::ControlEvent::TouchUpInside);
        selectMore->addTarget(*picker, &PhotoPickerViewController::selectMoreImage,
                              ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace photos
