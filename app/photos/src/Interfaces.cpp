#include <photos/Interfaces.h>

#include "CustomAspectViewControllerInterface.h"
#include "ImageCropViewControllerInterface.h"
#include "PhotosInterfaces.h"
#include "PreviewResultInterfaces.h"
#include "SaveInterfaces.h"

#include <ui/InterfaceRegistry.h>

namespace photos {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("CustomAspectViewController", customAspectViewControllerInterface);
    registry.registerInterface("ImageCropViewController", imageCropViewControllerInterface);
    registry.registerInterface("PreviewResultView", previewResultViewInterface);
    registry.registerInterface("PreviewResultItemView", previewResultItemViewInterface);
    registry.registerInterface("PreviewResultImageView", previewResultImageViewInterface);
    registry.registerInterface("PhotoPickerViewController", photoPickerViewControllerInterface);
    registry.registerInterface("PhotoPickerViewCell", photoPickerViewCellInterface);
    registry.registerInterface("PhotosAccessTipView", photosAccessTipViewInterface);
    registry.registerInterface("PhotoAlbumCell", photoAlbumCellInterface);
    registry.registerInterface("ImagePreviewViewController", imagePreviewViewControllerInterface);
    registry.registerInterface("SaveResultViewController", saveResultViewControllerInterface);
    registry.registerInterface("ResolutionOptionItemView", resolutionOptionItemViewInterface);
}

} // namespace photos
