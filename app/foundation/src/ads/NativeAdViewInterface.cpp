/*
 * Builds the view for a native ad in code: it creates the asset views, lays them out and registers
 * each under its role on the ad view. The layout stacks a header with icon, headline and
 * advertiser, then the body, the media and a bottom row with the button. The media has no height
 * of its own and takes what the other rows leave. The ad view is the first and only object
 * returned, and VEXNativeAdManager::show looks for a NativeAdView in that place of the list it
 * loads.
 */
#include <foundation/ads/NativeAdViewInterface.h>

#include <services/MediaView.h>
#include <services/NativeAdView.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Font.h>

namespace foundation {

namespace {

constexpr double kMargin = 10;
constexpr double kGap = 8;
constexpr double kIconSide = 40;
constexpr double kButtonWidth = 100;
constexpr double kButtonHeight = 32;
constexpr double kRatingWidth = 60;
constexpr double kRatingHeight = 12;

// Adds the view to the ad view at once, so that both are in one hierarchy before the constraints
// are activated. Autoresizing is turned off because the constraints it would generate could
// conflict with the explicit ones.
template <class T> std::shared_ptr<T> addAsset(services::NativeAdView& adView) {
    auto view = ui::make<T>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    adView.addSubview(view);
    return view;
}

std::shared_ptr<ui::Label> addLabel(services::NativeAdView& adView, double size, int lines) {
    auto label = addAsset<ui::Label>(adView);
    label->setFont(gfx::Font::systemFont(size));
    label->setNumberOfLines(lines);
    return label;
}

} // namespace

std::vector<std::shared_ptr<ui::Object>> makeNativeAdViewInterface(ui::Object*) {
    auto adView = ui::make<services::NativeAdView>();
    auto& root = *adView;

    auto icon = addAsset<ui::ImageView>(root);
    icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    auto headline = addLabel(root, 15, 1);
    // Replaces the regular font set by addLabel with a heavier one of the same size.
    headline->setFont(gfx::Font::systemFont(15, gfx::Font::Weight::Semibold));
    auto advertiser = addLabel(root, 12, 1);
    auto body = addLabel(root, 13, 2);
    auto media = addAsset<services::MediaView>(root);
    auto store = addLabel(root, 12, 1);
    auto price = addLabel(root, 12, 1);
    auto rating = addAsset<ui::View>(root);
    auto callToAction = addAsset<ui::Button>(root);

    // Trailing and bottom offsets are negative because they point inwards. The header's icon ends
    // at 10 + 40 = 50, so the body starts at 58, and the headline's leading edge is also at 10 +
    // 40 + 8 = 58. The media ends 10 + 32 + 8 = 50 above the bottom edge. In a view 300 high with
    // a body of 32, it runs from 98 to 250 and is 152 high. Store, price and rating follow one
    // another from the left, centred on the button.
    ui::Constraint::activate({
        icon->topAnchor().constraintEqualTo(root.topAnchor(), kMargin),
        icon->leadingAnchor().constraintEqualTo(root.leadingAnchor(), kMargin),
        icon->widthAnchor().constraintEqualToConstant(kIconSide),
        icon->heightAnchor().constraintEqualToConstant(kIconSide),

        headline->topAnchor().constraintEqualTo(root.topAnchor(), kMargin),
        headline->leadingAnchor().constraintEqualTo(icon->trailingAnchor(), kGap),
        headline->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -kMargin),
        advertiser->topAnchor().constraintEqualTo(headline->bottomAnchor(), 2),
        advertiser->leadingAnchor().constraintEqualTo(headline->leadingAnchor()),
        advertiser->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -kMargin),

        body->topAnchor().constraintEqualTo(icon->bottomAnchor(), kGap),
        body->leadingAnchor().constraintEqualTo(root.leadingAnchor(), kMargin),
        body->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -kMargin),

        media->topAnchor().constraintEqualTo(body->bottomAnchor(), kGap),
        media->leadingAnchor().constraintEqualTo(root.leadingAnchor(), kMargin),
        media->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -kMargin),
        media->bottomAnchor().constraintEqualTo(callToAction->topAnchor(), -kGap),

        callToAction->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -kMargin),
        callToAction->bottomAnchor().constraintEqualTo(root.bottomAnchor(), -kMargin),
        callToAction->widthAnchor().constraintEqualToConstant(kButtonWidth),
        callToAction->heightAnchor().constraintEqualToConstant(kButtonHeight),

        store->leadingAnchor().constraintEqualTo(root.leadingAnchor(), kMargin),
        store->centerYAnchor().constraintEqualTo(callToAction->centerYAnchor()),
        price->leadingAnchor().constraintEqualTo(store->trailingAnchor(), kGap),
        price->centerYAnchor().constraintEqualTo(callToAction->centerYAnchor()),
        rating->leadingAnchor().constraintEqualTo(price->trailingAnchor(), kGap),
        rating->centerYAnchor().constraintEqualTo(callToAction->centerYAnchor()),
        rating->widthAnchor().constraintEqualToConstant(kRatingWidth),
        rating->heightAnchor().constraintEqualToConstant(kRatingHeight),
    });

    // A subview counts as an asset only once it is registered here. VEXNativeAdManager::bind reads
    // these slots and casts them: the icon to ImageView, the button to Button and the text slots
    // to Label. A view of another type would be passed over without an error, so changing a type
    // here means changing bind too.
    root.setIconView(icon);
    root.setHeadlineView(headline);
    root.setAdvertiserView(advertiser);
    root.setBodyView(body);
    root.setMediaView(media);
    root.setStoreView(store);
    root.setPriceView(price);
    root.setStarRatingView(rating);
    root.setCallToActionView(callToAction);
    return {adView};
}

} // namespace foundation
