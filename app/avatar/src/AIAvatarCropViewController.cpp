/*
 * Lets the user cut a photo to a chosen ratio and starts image generation from the cut. The photo
 * and starting rectangle go to the crop view when the view loads, which is also when the ratio
 * strip and the generate button are connected to the screen. A chosen ratio reshapes the crop
 * frame and is kept as a code for the request. Generating cuts the photo, checks it for a face if
 * needed, and opens the progress screen, whose results go on to the generateComplete callback.
 */
#include <avatar/AIAvatarAspectRatioListView.h>
#include <avatar/AIAvatarCropViewController.h>
#include <avatar/AIAvatarProgressViewController.h>
#include <avatar/ImageCropView.h>

#include <ai/AIAvatarGenerateButton.h>

#include <cutout/CoreMLManager.h>

#include <foundation/AlertViewController.h>
#include <foundation/AppConfig.h>
#include <foundation/AvatarButtonClick.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ToastUtil.h>
#include <foundation/ads/GADManager.h>

#include <ui/CollectionView.h>
#include <ui/Label.h>
#include <ui/NavigationController.h>

#include <gfx/Image.h>

namespace avatar {

std::shared_ptr<AIAvatarCropViewController> AIAvatarCropViewController::push(
    ui::NavigationController& navigationController, Image image, std::optional<std::string> avatarID,
    std::optional<std::string> defaultPrompt, std::optional<gfx::Rect> faceRect, bool isHairStyle) {
    auto screen = ui::make<AIAvatarCropViewController>();
    // The fields are filled before the push because viewDidLoad() hands image and faceRect to the
    // crop view only once; values set after that would not reach it.
    screen->image = std::move(image);
    screen->avatarID = std::move(avatarID);
    screen->defaultPrompt = std::move(defaultPrompt);
    screen->faceRect = faceRect;
    screen->isHairStyle = isHairStyle;
    navigationController.pushViewController(screen, true);
    return screen;
}

AIAvatarCropViewController::AIAvatarCropViewController() {
    setInterfaceName("AIAvatarCropViewController");
}

AIAvatarCropViewController::~AIAvatarCropViewController() {
    foundation::GADManager::removeBanners(m_adBannerView);
}

void AIAvatarCropViewController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    if (titleLabel)
        titleLabel->setText(foundation::LanguageUtil::stringWithKey("fragment_crop_title"));
    if (cropImageView) {
        cropImageView->setImage(image);
        cropImageView->setStartRect(faceRect);
        const gfx::Color main = foundation::ColorUtilities::mainColor();
        cropImageView->setFrameColors(main, main);
    }
    // The button's closures hold the screen weakly, since the screen owns the button. Once the
    // screen is gone, the first answers false and the second does nothing.
    auto self = weakAs<AIAvatarCropViewController>();
    if (aspectRatioListView)
        aspectRatioListView->setDelegate(self);
    if (generateButton) {
        generateButton->updateTitles();
        generateButton->buttonShouldClick = [self] {
            auto screen = self.lock();
            return screen && screen->buttonShouldClick();
        };
        generateButton->startGenerate = [self] {
            if (auto screen = self.lock())
                screen->startGenerate();
        };
    }
    if (aspectRatioListView)
        aspectRatioListView->collectionView()->reloadData();
    refreshAdBanner();
}

void AIAvatarCropViewController::viewWillAppear(bool animated) {
    foundation::BaseController::viewWillAppear(animated);
    const std::string content = "CropPage";
    if (isHairStyle)
        foundation::EventAnalytics::track(foundation::HairPV{content});
    else
        foundation::EventAnalytics::track(foundation::AvatarPV{content});
}

void AIAvatarCropViewController::back() {
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

void AIAvatarCropViewController::didSelectAspectRatio(AIAvatarAspectRatioListView&, double ratio, int row) {
    aspectRatio = ratio;
    if (cropImageView)
        cropImageView->setAspectRatio(ratio);
    // The strip's rows count from 0 and the ratio codes from 1: 1:1 in row 0 becomes 1, 9:16 in
    // row 3 becomes 4.
    aspectRatioIndex = row + 1;
}

// Detection runs synchronously, so the caller waits for the answer. Without a face the alert is
// shown here, and callers only need to stop.
bool AIAvatarCropViewController::checkFace(const Image& crop) {
    if (cutout::CoreMLManager::detectFaceSync(crop))
        return true;
    foundation::AlertViewController::showNoFace(*this, {});
    return false;
}

// Answers whether a tap may go ahead. A missing crop also answers true, because there is nothing
// to check; generate() then stops on it without a message.
bool AIAvatarCropViewController::buttonShouldClick() {
    if (!needFace)
        return true;
    Image crop = cropImageView ? cropImageView->croppedImage() : nullptr;
    if (!crop)
        return true;
    return checkFace(crop);
}

void AIAvatarCropViewController::startGenerate() {
    using foundation::AvatarButtonClick;
    foundation::EventAnalytics::track(AvatarButtonClick(false, "Crop_Generate", isHairStyle));
    // An unset logReplace counts as false. When true, this event is sent in addition to the one
    // above, not in its place.
    if (logReplace.value_or(false))
        foundation::EventAnalytics::track(AvatarButtonClick(false, "Avatar_Replace", isHairStyle));
    generate();
}

void AIAvatarCropViewController::generate() {
    // Reachability comes first, so that an offline tap costs neither a crop nor a face detection.
    if (!foundation::AppConfig::shared().isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        return;
    }
    Image crop = cropImageView ? cropImageView->croppedImage() : nullptr;
    // The request needs the crop, the prompt and the style; if one is missing, nothing opens and
    // no message appears.
    if (!crop || !defaultPrompt || !avatarID)
        return;
    // Checked on the crop about to be sent, so the rule also holds when generate() is reached
    // without buttonShouldClick().
    if (needFace && !checkFace(crop))
        return;
    auto self = weakAs<AIAvatarCropViewController>();
    // Copied now so that the callback reports the ratio these images were requested with, even if
    // aspectRatioIndex has changed by the time they arrive.
    const int ratioAtTap = aspectRatioIndex;
    // The closure captures the crop itself, so generateComplete receives exactly the image that
    // was sent, not a new cut of a photo that may have been moved since. The screen is captured
    // weakly, and results arriving after it has gone are dropped.
    m_progress = AIAvatarProgressViewController::present(
        *this, crop, std::nullopt, std::nullopt, defaultPrompt, avatarID, isHairStyle, aspectRatioIndex,
        kResultCount,
        [self, crop, ratioAtTap](AIAvatarProgressViewController& progress, std::vector<std::string> urls,
                                 std::optional<std::string> originalImagePath) {
            auto screen = self.lock();
            if (!screen)
                return false;
            // Closing the progress screen is the business of the closure.
            if (screen->generateComplete)
                screen->generateComplete(progress, std::move(urls), crop, std::move(originalImagePath),
                                         ratioAtTap);
            return false;
        });
}

} // namespace avatar
