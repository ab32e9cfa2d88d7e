/*
 * Duplicates a sticker view at the same frame, passing its model through copyRenderModel() when
 * set.
 */
#include <editor/StickerRenderView.h>

namespace editor {

std::shared_ptr<StickerRenderView> StickerRenderView::copy() const {
    auto view = ui::make<StickerRenderView>(frame());
    if (m_editRenderModel)
        view->setRenderModel(copyRenderModel(*m_editRenderModel));
    return view;
}

} // namespace editor
