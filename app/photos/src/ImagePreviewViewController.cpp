/*
 * Shows one picture and derives the controller's preferred size from it. An image set beforehand
 * is used directly; otherwise the asset is requested without network access, and a second request
 * behind a progress HUD follows only when the photo is in the cloud and no image came. Both
 * requests end in showImage, and their callbacks hold the controller weakly, so a pending request
 * does not keep it alive.
 */
#include <photos/ImagePreviewViewController.h>

#include <media/ImageManager.h>
#include <media/ImageResultInfo.h>

#include <ui/ImageView.h>
#include <ui/ProgressHUD.h>

#include <gfx/Image.h>

namespace photos {

namespace {

media::ImageRequestOptions previewOptions(bool networkAccessAllowed) {
    media::ImageRequestOptions options;
    options.deliveryMode = media::ImageRequestOptions::DeliveryMode::HighQualityFormat;
    options.resizeMode = media::ImageRequestOptions::ResizeMode::Fast;
    options.networkAccessAllowed = networkAccessAllowed;
    return options;
}

} // namespace

ImagePreviewViewController::ImagePreviewViewController() : BaseController("ImagePreviewViewController") {}

void ImagePreviewViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    // A ready image wins over the asset: nothing is requested, and the preferred size is the
    // image's own, not scaled to the view.
    if (image) {
        setPreferredContentSize(image->size());
        if (imageView)
            imageView->setImage(image);
        return;
    }
    if (!asset)
        return;
    auto weak = weakAs<ImagePreviewViewController>();
    media::ImageManager::defaultManager()->requestImage(
        *asset, {kRequestSide, kRequestSide}, media::ImageContentMode::AspectFit, previewOptions(false),
        [weak](std::shared_ptr<const gfx::Image> result, const media::ImageResultInfo& info) {
            if (auto self = weak.lock())
                self->handleResult(std::move(result), info);
        });
}

void ImagePreviewViewController::handleResult(std::shared_ptr<const gfx::Image> result,
                                              const media::ImageResultInfo& info) {
    if (info.cancelled || info.error || !result) {
        // Without the cloud mark there is nowhere else to look, so the view stays as it is.
        if (!info.inCloud)
            return;
        if (!result)
            loadFromNetwork();
        return;
    }
    showImage(result);
}

void ImagePreviewViewController::loadFromNetwork() {
    // Defaults first, so that this HUD already blocks touches.
    ui::ProgressHUD::setDefaultStyle(ui::ProgressHUD::Style::Dark);
    ui::ProgressHUD::setMinimumDismissTimeInterval(0.5);
    ui::ProgressHUD::setDefaultMaskType(ui::ProgressHUD::MaskType::Clear);
    ui::ProgressHUD::show();
    auto weak = weakAs<ImagePreviewViewController>();
    media::ImageManager::defaultManager()->requestImage(
        *asset, {kRequestSide, kRequestSide}, media::ImageContentMode::AspectFit, previewOptions(true),
        [weak](std::shared_ptr<const gfx::Image> result, const media::ImageResultInfo&) {
            // Comes before the weak check, so the HUD goes away even when the controller is gone
            // or no image came.
            ui::ProgressHUD::dismiss();
            if (auto self = weak.lock(); self && result)
                self->showImage(result);
        });
}

void ImagePreviewViewController::showImage(const std::shared_ptr<const gfx::Image>& result) {
    const double width = view()->bounds().size.width;
    const gfx::Size size = result->size();
    // The height follows the view's width: a 4000 by 3000 image in a 400 wide view prefers 400 by
    // 300. The check keeps a zero width out of the division.
    if (size.width > 0)
        setPreferredContentSize({width, size.height / size.width * width});
    if (imageView)
        imageView->setImage(std::const_pointer_cast<gfx::Image>(result));
}

} // namespace photos
