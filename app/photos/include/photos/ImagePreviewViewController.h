#pragma once

#include <foundation/BaseController.h>

#include <media/PhotoAsset.h>

#include <memory>
#include <optional>

namespace gfx {
class Image;
}
namespace media {
struct ImageResultInfo;
}
namespace ui {
class ImageView;
}

namespace photos {

// The preview of the picker's long-press menu: a sample photo or a library photo, sized to the photo's
// proportions. A library photo only in the cloud is loaded over the network behind the blocking HUD.
// Loaded from the interface "ImagePreviewViewController". Main thread only.
class ImagePreviewViewController : public foundation::BaseController {
public:
    ImagePreviewViewController();

    // Shown at once when set (samples).
    std::shared_ptr<gfx::Image> image;
    // Loaded from the library when there is no image.
    std::optional<media::PhotoAsset> asset;

    // Outlet, connected by the interface.
    std::shared_ptr<ui::ImageView> imageView;

    static constexpr double kRequestSide = 2048;

protected:
    void viewDidLoad() override;

private:
    void handleResult(std::shared_ptr<const gfx::Image> result, const media::ImageResultInfo& info);
    void loadFromNetwork();
    void showImage(const std::shared_ptr<const gfx::Image>& result);
};

} // namespace photos
