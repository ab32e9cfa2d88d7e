/*
 * Builds the preview's views: a root that stretches a single image view over its bounds. The
 * owner, if it is the preview controller, gets the same image view to put its picture in.
 */
#include "PhotosInterfaces.h"

#include <photos/ImagePreviewViewController.h>

#include <foundation/LayoutMetrics.h>

#include <ui/ImageView.h>

namespace photos {

namespace {

// The preview's root: the image fills it.
class PreviewView : public ui::View {
public:
    using ui::View::View;
    // Set before the root is returned, because layoutSubviews uses it without a check.
    std::shared_ptr<ui::ImageView> imageView;

protected:
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        imageView->setFrame(bounds());
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> imagePreviewViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<PreviewView>(foundation::kScreenCanvas);
    root->imageView = ui::make<ui::ImageView>();
    root->imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Aspect fill can reach past the frame; clipping cuts off the excess.
    root->imageView->setClipsToBounds(true);
    root->addSubview(root->imageView);
    if (auto* preview = dynamic_cast<ImagePreviewViewController*>(owner))
        preview->imageView = root->imageView;
    return {root};
}

} // namespace photos
