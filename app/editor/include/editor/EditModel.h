#pragma once

#include <editor/EditAspectSetting.h>
#include <editor/EditBackgroundSetting.h>
#include <editor/EditRenderModel.h>

#include <memory>
#include <vector>

namespace editor {

// The composition being edited. A value, except that its layers are shared objects: a copy shares them
// until each is copied.
struct EditModel {
    EditBackgroundSetting background;
    EditAspectSetting resize;
    // Bottom layer first.
    std::vector<std::shared_ptr<EditRenderModel>> renderData;
    // Export height in pixels.
    double resolution{1920};
    // Layers are fitted into the canvas when the document is put on it.
    bool shouldScaleToFit{true};

    // Background, aspect and the layers pairwise by their own equality; resolution and
    // shouldScaleToFit do not count.
    bool operator==(const EditModel& other) const;
};

} // namespace editor
