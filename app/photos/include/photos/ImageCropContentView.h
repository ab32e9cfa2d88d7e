#pragma once

#include <ui/View.h>

#include <memory>

namespace photos {

// The crop screen's container: touches that land on it outside its subviews go to `responderView`
// (the zoomable area), so the photo can be moved from anywhere around the crop rectangle.
class ImageCropContentView : public ui::View {
public:
    using ui::View::View;

    std::weak_ptr<ui::View> responderView;

    ui::View* hitTest(gfx::Point point, const ui::Event* event) override;
};

} // namespace photos
