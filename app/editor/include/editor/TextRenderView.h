#pragma once

#include <editor/EditRenderView.h>
#include <editor/TextRenderModel.h>

#include <text/TextModel.h>

#include <memory>

namespace editor {

// The view of a text layer: draws its text centred in the view under `trans`. Made with
// make<TextRenderView>(canvas frame). Main thread.
class TextRenderView : public EditRenderView {
public:
    using EditRenderView::EditRenderView;

    // Shows `model`'s text (in the held text model, else in a new one).
    void update(const text::TextModel& model);
    void updateRenderFrame();

    void setTrans(const gfx::AffineTransform& trans) override;
    void setRenderModel(std::shared_ptr<EditRenderModel> model) override;
    void drawIn(gfx::Context& context) const override;
    // A new view with the same frame and a new model of the same text.
    std::shared_ptr<TextRenderView> copy() const;

protected:
    void initialize() override;
    void layoutSubviews() override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    std::shared_ptr<TextRenderModel> textModel() const;
};

} // namespace editor
