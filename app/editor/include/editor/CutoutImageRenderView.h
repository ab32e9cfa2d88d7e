#pragma once

#include <editor/CutoutEditRenderModel.h>
#include <editor/EditImageRenderView.h>

#include <memory>
#include <string>

namespace editor {

// The view of a cut-out layer: an id of its own, the replace bubble the editor attaches (shown only for
// a replaceable layer, following the layer's position but not its scale or turn) and the automatic
// cut-out flag. Made with make<CutoutImageRenderView>(model, frame). Main thread.
class CutoutImageRenderView : public EditImageRenderView {
public:
    CutoutImageRenderView(std::shared_ptr<CutoutEditRenderModel> model, const gfx::Rect& frame);

    const std::string& id() const { return m_id; }
    bool shouldAICutout() const { return m_shouldAICutout; }
    void setShouldAICutout(bool value) { m_shouldAICutout = value; }
    std::shared_ptr<ui::View> replaceIndicatorView() const { return m_replaceIndicatorView.lock(); }
    void setReplaceIndicatorView(std::weak_ptr<ui::View> view);

    void setRenderModel(std::shared_ptr<EditRenderModel> model) override;
    void updateRenderFrame() override;
    // Shows another cut-out result on the layer; answers the attached bubble.
    std::shared_ptr<ui::View> replaceCutout(cutout::CutoutStyleModel model, bool canReplace);
    // Same frame, id and flag; a new model (new id) with this one's appearance.
    std::shared_ptr<CutoutImageRenderView> copy() const;

protected:
    void initialize() override;

private:
    void applyIndicatorRule();

    std::string m_id;
    std::weak_ptr<ui::View> m_replaceIndicatorView;
    bool m_shouldAICutout{false};
    std::shared_ptr<CutoutEditRenderModel> m_initialModel;
};

} // namespace editor
