/*
 * Enters this module's view builders in the shared interface registry, each under a name, so that
 * views can be built from the name alone. It has to run before such a name is looked up.
 */
#include <photos/Interfaces.h>

#include "CustomAspectViewControllerInterface.h"
#include "PhotosInterfaces.h"
#include "SaveInterfaces.h"

#include <ui/InterfaceRegistry.h>

namespace photos {

void registerInterfaces() {
    auto& registry = ui::InterfaceRegistry::shared();
    registry.registerInterface("CustomAspectViewController", customAspectViewControllerInterface);
    registry.registerInterface("PhotoPickerViewController", photoPickerViewControllerInterface);
    registry.registerInterface("PhotoPickerViewCell", photoPickerViewCellInterface);
    registry.registerInterface("PhotosAccessTipView", photosAccessTipViewInterface);
    // PhotoAlbumView registers its table cell under this same string, so the two must change
    // together.
    registry.registerInterface("PhotoAlbumCell", photoAlbumCellInterface);
    registry.registerInterface("ImagePreviewViewController", imagePreviewViewControllerInterface);
    registry.registerInterface("SaveResultViewController", saveResultViewControllerInterface);
    registry.registerInterface("ResolutionOptionItemView", resolutionOptionItemViewInterface);
}

} // namespace photos
