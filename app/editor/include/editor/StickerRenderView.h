#pragma once

#include <editor/EditImageRenderView.h>

#include <memory>

namespace editor {

// The view of a sticker layer. Made with make<StickerRenderView>(frame), then given its model.
class StickerRenderView : public EditImageRenderView {
public:
    using EditImageRenderView::EditImageRenderView;

    // Same frame; a new model of the same class with this one's appearance.
    std::shared_ptr<StickerRenderView> copy() const;
};

} // namespace editor
