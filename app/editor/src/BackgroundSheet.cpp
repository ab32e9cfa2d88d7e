// The background sheet on the editor: each choice previews on the canvas background at once, photos
// come through the photo picker and the crop screen, and confirm keeps what the canvas shows as one
// undo step while cancel puts the document's background, aspect and layers back.
#include <editor/BackgroundSheet.h>

#include <editor/CanvasLayers.h>
#include <editor/EditDocument.h>
#include <editor/EditorScreen.h>
#include <editor/EditorViews.h>
#include <editor/Eyedropper.h>
#include <editor/LayerList.h>
#include <editor/LayerSelection.h>

#include <editor/EditRenderModel.h>
#include <editor/EditRenderView.h>
#include <editor/EditSortView.h>
#include <editor/EditorRoutes.h>

#include <panels/BackgroundSettingsView.h>
#include <panels/ColorModel.h>
#include <panels/EditBackgroundView.h>

#include <foundation/ColorUtilities.h>

#include <core/UUID.h>
#include <gfx/Image.h>
#include <ui/CollectionView.h>
#include <ui/GradientLayer.h>
#include <ui/ImageView.h>
#include <ui/NavigationController.h>
#include <ui/Transaction.h>

namespace editor {

namespace {

constexpr double kBackgroundSheetHeight = 269;
constexpr double kBackgroundSheetSlide = 0.25;
constexpr double kListTopInset = 12;

} // namespace

// Adds the sheet just below the screen's edge and slides it up by its own height: in a root view
// 800 points high its top goes from 800 to 800 - 269 = 531.
void BackgroundSheet::showBackgroundSettings() {
    m_uses.layerList.collapseLayerList();
    auto panel = makeBackgroundSettingsView(kBackgroundSheetHeight);
    backgroundSettingsView = panel;
    m_uses.screen.enterPanelMode();
    m_uses.views.modelReplaceButtonView()->setHidden(true);
    m_uses.views.rootView()->addSubview(panel);

    const gfx::Rect screen = m_uses.views.rootView()->bounds();
    // The lifetime token is held weakly and locked before `this` is touched, so a callback that
    // runs after the screen has gone does nothing. The other callbacks in this class follow the
    // same pattern.
    auto alive = m_uses.screen.lifetime();
    std::weak_ptr<panels::BackgroundSettingsView> weakPanel = panel;
    ui::View::animate(kBackgroundSheetSlide, 0, {ui::View::AnimationCurve::EaseOut},
                      [alive, this, weakPanel, screen] {
                          auto keep = alive.lock();
                          auto panel = weakPanel.lock();
                          if (!keep || !panel)
                              return;
                          panel->setFrame({0, screen.height() - kBackgroundSheetHeight,
                                           panel->frame().width(), kBackgroundSheetHeight});
                          // The defaults are set after the panel has its final frame. This runs
                          // inside the animation block, so without the wrapper the selection
                          // changes would animate along with the slide.
                          ui::View::performWithoutAnimation([&] { applyBackgroundPanelDefaults(*panel); });
                      });
}

std::shared_ptr<panels::BackgroundSettingsView>
BackgroundSheet::makeBackgroundSettingsView(double minHeight) {
    auto panel = ui::make<panels::BackgroundSettingsView>();
    // The bottom inset lets the last row scroll clear of the safe area, since the sheet reaches
    // down to the screen's edge.
    if (panel->collectionView)
        panel->collectionView->setContentInset(
            {kListTopInset, 0, m_uses.views.rootView()->safeAreaInsets().bottom, 0});
    panel->minHeight = minHeight;
    const gfx::Rect screen = m_uses.views.rootView()->bounds();
    panel->setFrame({0, screen.height(), screen.width(), minHeight});

    auto alive = m_uses.screen.lifetime();
    panel->cancel = [alive, this](panels::BackgroundSettingsView& sheet) {
        if (auto keep = alive.lock())
            cancelBackgroundSettings(sheet.sharedAs<panels::BackgroundSettingsView>());
    };
    // The image and colour the sheet passes are ignored, because commitBackground reads them back
    // from the canvas. Only the index path and the crop aspect are taken from the sheet.
    panel->confirm = [alive, this](panels::BackgroundSettingsView& sheet, std::shared_ptr<gfx::Image>,
                                   std::optional<panels::ColorModel>,
                                   std::optional<ui::IndexPath> indexPath) {
        auto keep = alive.lock();
        if (!keep)
            return;
        commitBackground(indexPath, sheet.imageCropAspect);
        closeBackgroundSettings(sheet.sharedAs<panels::BackgroundSettingsView>());
    };
    panel->backgroundChanged = [alive, this](panels::BackgroundSettingsView&,
                                             std::shared_ptr<gfx::Image> image,
                                             std::optional<panels::ColorModel> color) {
        if (auto keep = alive.lock())
            previewBackground(std::move(image), color);
    };
    panel->selectPhoto = [alive, this](panels::BackgroundSettingsView& sheet) {
        if (auto keep = alive.lock())
            openBackgroundPhotoPicker(sheet.sharedAs<panels::BackgroundSettingsView>());
    };
    // Sampled colours come back through the inner callback and go to the canvas, which checks the
    // token again because it can run long after this one has returned.
    panel->showColorPicker = [alive, this](panels::BackgroundSettingsView& sheet) {
        if (auto keep = alive.lock())
            m_uses.eyedropper.startColorPicking(sheet.sharedAs<panels::BackgroundSettingsView>(),
                                                [alive, this](const gfx::Color& color) {
                                                    if (auto keep = alive.lock())
                                                        applyPickedBackgroundColor(color);
                                                });
    };
    panel->removeColorPicker = [alive, this](panels::BackgroundSettingsView&) {
        if (auto keep = alive.lock())
            m_uses.eyedropper.endColorPicking();
    };
    panel->shouldEditImage = [alive, this](panels::BackgroundSettingsView& sheet,
                                           std::shared_ptr<gfx::Image> image) {
        auto keep = alive.lock();
        if (!keep)
            return;
        // The crop callback holds the sheet weakly, so a crop screen that is still open does not
        // keep a closed sheet alive. Here the crop only replaces the sheet's selected image; a
        // newly picked photo goes through markPhotoSelected instead.
        std::weak_ptr<panels::BackgroundSettingsView> weakSheet =
            sheet.weakAs<panels::BackgroundSettingsView>();
        openBackgroundImageCrop(std::move(image), sheet.sharedAs<panels::BackgroundSettingsView>(),
                                [weakSheet](std::shared_ptr<gfx::Image> crop) {
                                    if (auto sheet = weakSheet.lock())
                                        sheet->selectedImage = std::move(crop);
                                });
    };
    return panel;
}

// Makes the sheet open on the document's current choice. The picker colour is filled in only when
// the document's colours came from the picker, and then from the first of them.
void BackgroundSheet::applyBackgroundPanelDefaults(panels::BackgroundSettingsView& panel) {
    const auto& background = m_uses.document.model().background;
    panel.setDefaultSelectedIndexPath(background.selectedIndexPath);
    if (background.isPalette && background.colors && !background.colors->empty())
        panel.setDefaultPickerColor(foundation::ColorUtilities::fromHex(background.colors->front()));
}

// An image wins over a colour model, and with neither the canvas stays as it is. Nothing is
// written to the document, so cancel can go back to it. Actions are off so that the change shows
// at once instead of fading in.
void BackgroundSheet::previewBackground(std::shared_ptr<gfx::Image> image,
                                        const std::optional<panels::ColorModel>& colorModel) {
    ui::Transaction::withoutActions([&] {
        if (image) {
            m_uses.views.backgroundView()->setBackground(std::move(image), std::nullopt, std::nullopt);
        } else if (colorModel) {
            // A colour chosen from the sheet's list is not a picked one. commitBackground stores
            // this flag with the colours, and it decides whether the picker colour is restored at
            // the next opening.
            if (colorModel->hexs)
                isPaletteBackgroundColor = false;
            m_uses.views.backgroundView()->setBackground(nullptr, colorModel->hexs,
                                                         colorModel->gradientPoints());
        }
    });
}

// First step for a new photo: the picker's image goes on to the crop screen, and only a finished
// crop is marked as selected in the sheet. Leaving either screen without an image changes nothing.
void BackgroundSheet::openBackgroundPhotoPicker(
    const std::shared_ptr<panels::BackgroundSettingsView>& panel) {
    auto& route = EditorRoutes::shared().photoPicker;
    if (!route) {
        EditorRoutes::reportEmpty("photo picker");
        return;
    }
    EditorRoutes::PhotoPickerRequest request;
    request.from = m_uses.screen.entry();
    auto alive = m_uses.screen.lifetime();
    std::weak_ptr<panels::BackgroundSettingsView> weakPanel = panel;
    // Just the first image of the result is used; the other two and the flag are left unnamed.
    route(m_uses.screen.presenter(), request,
          [alive, this, weakPanel](std::shared_ptr<gfx::Image> image, std::shared_ptr<gfx::Image>,
                                   std::shared_ptr<gfx::Image>, bool) {
              auto keep = alive.lock();
              auto panel = weakPanel.lock();
              if (!keep || !panel || !image)
                  return;
              openBackgroundImageCrop(std::move(image), panel, [weakPanel](std::shared_ptr<gfx::Image> crop) {
                  if (auto panel = weakPanel.lock())
                      panel->markPhotoSelected(crop);
              });
          });
}

// Shared by new photos and by edits of the selected one; `onCropped` is where the two differ. The
// finished crop goes to the sheet, then to the canvas, then its aspect is applied, and last the
// editor is brought back.
void BackgroundSheet::openBackgroundImageCrop(std::shared_ptr<gfx::Image> image,
                                              const std::shared_ptr<panels::BackgroundSettingsView>& panel,
                                              std::function<void(std::shared_ptr<gfx::Image>)> onCropped) {
    auto& route = EditorRoutes::shared().imageCrop;
    if (!route) {
        EditorRoutes::reportEmpty("image crop screen");
        return;
    }
    EditorRoutes::ImageCropRequest request;
    request.image = std::move(image);
    const auto& resize = m_uses.document.model().resize;
    request.originalAspect = resize.originalAspect;
    // A crop made earlier in this sheet sets the starting aspect, even though it is not committed
    // yet; otherwise the document's setting does.
    request.selectedAspectSetting =
        panel && panel->imageCropAspect ? *panel->imageCropAspect : resize.aspectSetting;
    auto alive = m_uses.screen.lifetime();
    std::weak_ptr<panels::BackgroundSettingsView> weakPanel = panel;
    route(m_uses.screen.presenter(), std::move(request),
          [alive, this, weakPanel, onCropped = std::move(onCropped)](
              std::shared_ptr<gfx::Image> crop, std::optional<foundation::CanvasSetting> setting) {
              auto keep = alive.lock();
              // A crop without pixels is no crop: the sheet and the canvas stay as they are.
              if (!keep || !crop)
                  return;
              if (onCropped)
                  onCropped(crop);
              ui::Transaction::withoutActions(
                  [&] { m_uses.views.backgroundView()->setBackground(crop, std::nullopt, std::nullopt); });
              // Kept on the sheet until confirm passes it to commitBackground. An empty setting
              // replaces an earlier one too, so confirm then commits no crop aspect.
              if (auto panel = weakPanel.lock())
                  panel->imageCropAspect = setting;
              if (setting) {
                  // Only a fixed-value setting brings its own aspect. For the other types it comes
                  // from the crop's size: 1200 by 800 gives 1.5.
                  const double aspect = setting->type == foundation::CanvasSettingType::value
                                            ? setting->layoutAspect
                                            : crop->size().width / crop->size().height;
                  m_uses.canvas.updateCanvasAspect(true, aspect);
              }
              m_uses.screen.popToEditor();
          });
}

// Shows the picked colour as a list of one, without gradient ends, and sets the flag so that a
// commit records the colour as picked.
void BackgroundSheet::applyPickedBackgroundColor(const gfx::Color& color) {
    ui::Transaction::withoutActions([&] {
        isPaletteBackgroundColor = true;
        m_uses.views.backgroundView()->setBackground(
            nullptr, std::vector<std::string>{foundation::ColorUtilities::toHexString(color, true)},
            std::nullopt);
    });
}

// Rebuilds the setting from the background view, so whatever was previewed last is what gets
// stored, whether it came from the list, the eyedropper or the crop screen. The layer transforms
// are reset only if the document reports true.
void BackgroundSheet::commitBackground(std::optional<ui::IndexPath> selectedIndexPath,
                                       std::optional<foundation::CanvasSetting> cropAspect) {
    // The document takes what the canvas shows, not the sheet's idea of the choice.
    auto& document = m_uses.document;
    const auto& gradient = *m_uses.views.backgroundView()->gradientLayer();
    const auto& shown = m_uses.views.backgroundView()->imageView()->image();
    // With neither colours nor an image on the canvas this stays as constructed and is committed
    // like that.
    EditBackgroundSetting setting;
    // Colours are checked before the image, so an image is stored only when the gradient layer has
    // none.
    if (!gradient.colors().empty()) {
        std::vector<std::string> hexes;
        for (const auto& color : gradient.colors())
            hexes.push_back(foundation::ColorUtilities::toHexString(color, true));
        setting = EditBackgroundSetting::fromColors(
            hexes, EditBackgroundSetting::Locations{gradient.startPoint(), gradient.endPoint()},
            isPaletteBackgroundColor, selectedIndexPath);
    } else if (shown) {
        // The comparison is by pointer, not by pixels: a new crop of the same photo is another
        // object and gets a new id.
        const auto& current = document.model().background;
        // The same picture object keeps its id (and so its file).
        setting.id = current.image == shown && current.id ? *current.id : core::UUID().uuidString();
        setting.image = shown;
        setting.selectedIndexPath = selectedIndexPath;
    }
    if (document.commitBackground(std::move(setting), cropAspect)) {
        // The canvas took the new aspect when the crop finished; the layers stay where the document has them.
        for (const auto& layerView : m_uses.views.renderViews()) {
            const auto& model = layerView->editRenderModel();
            // A view without a model gets a default-constructed transform.
            layerView->setTrans(model ? model->transform : gfx::AffineTransform{});
        }
    }
}

// Undoes the previews in three steps: the canvas aspect, the background, then the layers. The
// layers come last because an aspect change rescales them, which would spoil a restore done
// earlier.
void BackgroundSheet::cancelBackgroundSettings(const std::shared_ptr<panels::BackgroundSettingsView>& panel) {
    closeBackgroundSettings(panel);
    // The sheet is still on screen while it slides out. Without its callback, a late change in it
    // can no longer paint over the restored background.
    if (panel)
        panel->backgroundChanged = nullptr;
    m_uses.canvas.updateCanvasAspect(true, m_uses.document.model().resize.aspect());
    applyDocumentBackground();
    m_uses.canvas.restoreCurrentRecord();
}

// Shows the document's background again and drops any preview.
void BackgroundSheet::applyDocumentBackground() {
    const auto& background = m_uses.document.model().background;
    ui::Transaction::withoutActions([&] {
        // The flag is read only when colours are committed, so a document without colours leaves
        // it alone.
        if (background.colors)
            isPaletteBackgroundColor = background.isPalette;
        m_uses.views.backgroundView()->setBackground(background.image, background.colors,
                                                     background.locations);
    });
}

// Common end of confirm and cancel. It touches neither the document nor the background, so the
// callers do that themselves. A null panel skips the slide but still leaves panel mode.
void BackgroundSheet::closeBackgroundSettings(const std::shared_ptr<panels::BackgroundSettingsView>& panel) {
    m_uses.screen.exitPanelMode();
    m_uses.views.modelReplaceButtonView()->setHidden(false);
    // Picking must not go on after the sheet that asked for it has closed.
    m_uses.eyedropper.endColorPicking();
    if (panel) {
        std::weak_ptr<panels::BackgroundSettingsView> weakPanel = panel;
        gfx::Rect below = panel->frame();
        // Moves down by the sheet's own height: a top at 531 with height 269 goes to 800, where it
        // started.
        below.origin.y = below.maxY();
        ui::View::animate(
            kBackgroundSheetSlide, 0, {ui::View::AnimationCurve::EaseOut},
            [weakPanel, below] {
                if (auto panel = weakPanel.lock())
                    panel->setFrame(below);
            },
            [weakPanel](bool) {
                // The superview keeps the sheet alive during the slide, and it is removed only
                // once that ends.
                if (auto panel = weakPanel.lock())
                    panel->removeFromSuperview();
            });
    }
    // Called at once, while the sheet may still be sliding out.
    m_uses.selection.panelDidClose();
}

} // namespace editor
