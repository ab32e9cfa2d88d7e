#pragma once

#include <memory>
#include <vector>

namespace materials {
class TemplateDownloadView;
}
namespace panels {
class EditBackgroundView;
class EditBarView;
} // namespace panels
namespace ui {
class Button;
class Constraint;
class PanGestureRecognizer;
class View;
} // namespace ui

namespace editor {

class EditOperationView;
class EditRenderView;

// The editor screen's views as its components reach them: the canvas with its layer views, the selection
// frame, the bars around them and the template cover. A view the screen has not connected is empty. Main
// thread.
class EditorViews {
public:
    virtual ~EditorViews() = default;

    // The screen's root view.
    virtual const std::shared_ptr<ui::View>& rootView() = 0;
    // The canvas: the background view and one layer view per layer, bottom first.
    virtual const std::shared_ptr<ui::View>& centerView() const = 0;
    virtual std::vector<std::shared_ptr<EditRenderView>> renderViews() const = 0;
    // Canvas width = multiplier × canvas height; replaced (not changed) when the aspect changes.
    virtual std::shared_ptr<ui::Constraint>& centerViewAspect() = 0;
    virtual const std::shared_ptr<panels::EditBackgroundView>& backgroundView() const = 0;
    // The selection frame over the canvas.
    virtual const std::shared_ptr<EditOperationView>& editOperationView() const = 0;
    // Holds the template subjects' replace bubbles.
    virtual const std::shared_ptr<ui::View>& modelReplaceButtonView() const = 0;
    // What the eyedropper samples.
    virtual const std::shared_ptr<ui::View>& mainContentView() const = 0;
    // The canvas's eyedropper pan.
    virtual const std::shared_ptr<ui::PanGestureRecognizer>& pickerPanGestureRecognizer() const = 0;

    virtual const std::shared_ptr<ui::View>& topBar() const = 0;
    virtual const std::shared_ptr<ui::Button>& resolutionMenuView() const = 0;
    virtual const std::shared_ptr<ui::Button>& previewThumbnailButton() const = 0;
    // The bottom area: the main tool bar (its last item the add-photo tool) and the strip behind it.
    virtual const std::shared_ptr<ui::View>& bottomView() const = 0;
    virtual const std::shared_ptr<ui::View>& bottomInsertView() const = 0;
    virtual const std::shared_ptr<panels::EditBarView>& editBarView() const = 0;
    // Sheets and lists go directly below the banner.
    virtual const std::shared_ptr<ui::View>& adBannerView() const = 0;
    // The template cover with its download progress, and its cancel button's container.
    virtual const std::shared_ptr<materials::TemplateDownloadView>& downloadProgress() const = 0;
    virtual const std::shared_ptr<ui::View>& cancelButtonContainer() const = 0;
};

} // namespace editor
