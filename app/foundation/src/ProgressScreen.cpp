/*
 * Assembles a progress screen: a back button, a picture slightly above the middle, a message under
 * it and a banner. make() first creates and styles the views, then adds them to the root, and then
 * activates the constraints. That order matters, because a constraint between two views needs them
 * in the same hierarchy. The caller gets the views back in one struct and fills in picture and
 * text itself.
 */
#include <foundation/ProgressScreen.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/ScreenFonts.h>
#include <foundation/TopBar.h>

#include <ui/Constraint.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <initializer_list>

namespace foundation {

namespace {

constexpr double kImageWidth = 280;
constexpr double kImageHeight = 373;
constexpr double kImageRadius = 16;
constexpr double kGap = 24;
constexpr double kMessageHeight = 44;

} // namespace

ProgressScreen ProgressScreen::make() {
    ProgressScreen screen;
    // This reference and the two below alias fields of screen, so assigning through them fills the
    // returned struct.
    auto& root = screen.root;
    root = ui::make<ui::View>(kScreenCanvas);
    root->setBackgroundColor(ColorUtilities::background1());

    screen.back = TopBar::makeBackButton();

    auto& image = screen.image;
    image = ui::make<ui::ImageView>();
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    // Without clipping, the corner radius would not cut the picture.
    image->setClipsToBounds(true);
    image->layer()->setCornerRadius(kImageRadius);
    image->setAccessibilityIdentifier("image");

    auto& message = screen.message;
    message = ui::make<ui::Label>();
    message->setFont(ScreenFonts::medium(16));
    message->setTextColor(ColorUtilities::text1());
    message->setTextAlignment(gfx::TextAlignment::Center);
    message->setNumberOfLines(2);
    message->setAccessibilityIdentifier("message");

    screen.banner = PageBanner::make(*root);

    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{image, message, screen.back, screen.banner.view}) {
        // Otherwise the autoresizing mask would add constraints of its own that conflict with
        // those below.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }

    ui::Constraint::activate(TopBar::placeBackButton(*screen.back, *root, kBackButtonTop));
    // In a root 844 high the picture's centre is at 422 - 48 = 374, so it spans 187.5 to 560.5,
    // and the message runs from 584.5 to 628.5.
    ui::Constraint::activate({
        image->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        image->centerYAnchor().constraintEqualTo(root->centerYAnchor(), -kGap * 2),
        image->widthAnchor().constraintEqualToConstant(kImageWidth),
        image->heightAnchor().constraintEqualToConstant(kImageHeight),
        message->topAnchor().constraintEqualTo(image->bottomAnchor(), kGap),
        message->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kPageMargin),
        message->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kPageMargin),
        message->heightAnchor().constraintEqualToConstant(kMessageHeight),
    });
    ui::Constraint::activate(screen.banner.placement(*root));
    return screen;
}

} // namespace foundation
