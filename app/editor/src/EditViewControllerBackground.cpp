// The background sheet on the editor: each choice previews on the canvas background at once, photos
// come through the photo picker and the crop screen, and confirm keeps what the canvas shows as one
// undo step while cancel puts the document's background, aspect and layers back.
#include <editor/EditViewController.h>

#include <editor/CutoutImageRenderView.h>
#include <editor/EditOperationView.h>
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

// Gives the sheet its minimum height and, once it has slid up, its distance from the bottom of the
// screen, so the two stay in step.
constexpr double kBackgroundSheetHeight = 269;
constexpr double kBackgroundSheetSlide = 0.25;
constexpr double kListTopInset = 12;

} // namespace

// The sheet starts just below the screen and slides up to rest on the bottom edge: on a view 844
// high it goes from y 844, set in makeBackgroundSettingsView, to y 575. Panel mode and the hidden
// replace buttons are undone in closeBackgroundSettings, which both cancel and confirm reach, so a
// change on one side needs its match on the other.
void EditViewController::showBackgroundSettings() {
    if (sortView)
        sortView->collapseMenu();
    auto panel = makeBackgroundSettingsView(kBackgroundSheetHeight);
    backgroundSettingsView = panel;
    enterPanelMode();
    modelReplaceButtonView->setHidden(true);
    view()->addSubview(panel);

    const gfx::Rect screen = view()->bounds();
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    std::weak_ptr<panels::BackgroundSettingsView> weakPanel = panel;
    ui::View::animate(
        kBackgroundSheetSlide, 0, {ui::View::AnimationCurve::EaseOut}, [weak, weakPanel, screen] {
            auto self = weak.lock();
            auto panel = weakPanel.lock();
            if (!self || !panel)
                return;
            panel->setFrame({0, screen.height() - kBackgroundSheetHeight, panel->frame().width(),
                             kBackgroundSheetHeight});
            // The defaults are applied within the slide's block, where changes would animate along
            // with it; this way the sheet rises with its selection already in place.
            ui::View::performWithoutAnimation([&] { self->applyBackgroundPanelDefaults(*panel); });
        });
}

// Builds the sheet off screen and wires its callbacks; adding it to the view and showing it is
// left to the caller. The sheet keeps the callbacks, so they capture the controller weakly and do
// nothing once it is gone.
std::shared_ptr<panels::BackgroundSettingsView>
EditViewController::makeBackgroundSettingsView(double minHeight) {
    auto panel = ui::make<panels::BackgroundSettingsView>();
    // The bottom inset lets the end of the list scroll clear of the safe area.
    if (panel->collectionView)
        panel->collectionView->setContentInset({kListTopInset, 0, view()->safeAreaInsets().bottom, 0});
    panel->minHeight = minHeight;
    const gfx::Rect screen = view()->bounds();
    panel->setFrame({0, screen.height(), screen.width(), minHeight});

    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    panel->cancel = [weak](panels::BackgroundSettingsView& sheet) {
        if (auto self = weak.lock())
            self->cancelBackgroundSettings(sheet.sharedAs<panels::BackgroundSettingsView>());
    };
    // The image and colour handed over here stay unnamed and unused, because commitBackground
    // reads the canvas instead. The sheet contributes the index path and the aspect of its last
    // crop.
    panel->confirm = [weak](panels::BackgroundSettingsView& sheet, std::shared_ptr<gfx::Image>,
                            std::optional<panels::ColorModel>, std::optional<ui::IndexPath> indexPath) {
        auto self = weak.lock();
        if (!self)
            return;
        // Committing comes first, so the canvas is read before panel mode and colour picking end.
        self->commitBackground(indexPath, sheet.imageCropAspect);
        self->closeBackgroundSettings(sheet.sharedAs<panels::BackgroundSettingsView>());
    };
    panel->backgroundChanged = [weak](panels::BackgroundSettingsView&, std::shared_ptr<gfx::Image> image,
                                      std::optional<panels::ColorModel> color) {
        if (auto self = weak.lock())
            self->previewBackground(std::move(image), color);
    };
    panel->selectPhoto = [weak](panels::BackgroundSettingsView& sheet) {
        if (auto self = weak.lock())
            self->openBackgroundPhotoPicker(sheet.sharedAs<panels::BackgroundSettingsView>());
    };
    panel->showColorPicker = [weak](panels::BackgroundSettingsView& sheet) {
        if (auto self = weak.lock())
            self->startColorPicking(sheet.sharedAs<panels::BackgroundSettingsView>(),
                                    [weak](const gfx::Color& color) {
                                        // Colours can arrive after the outer callback has
                                        // returned, so the controller is locked again for each
                                        // one.
                                        if (auto self = weak.lock())
                                            self->applyPickedBackgroundColor(color);
                                    });
    };
    panel->removeColorPicker = [weak](panels::BackgroundSettingsView&) {
        if (auto self = weak.lock())
            self->endColorPicking();
    };
    panel->shouldEditImage = [weak](panels::BackgroundSettingsView& sheet,
                                    std::shared_ptr<gfx::Image> image) {
        auto self = weak.lock();
        if (!self)
            return;
        // The crop can come back after this callback has returned. A strong capture would keep a
        // closed sheet alive for as long as the crop callback exists.
        std::weak_ptr<panels::BackgroundSettingsView> weakSheet =
            sheet.weakAs<panels::BackgroundSettingsView>();
        self->openBackgroundImageCrop(std::move(image), sheet.sharedAs<panels::BackgroundSettingsView>(),
                                      [weakSheet](std::shared_ptr<gfx::Image> crop) {
                                          // Editing the present picture just replaces
                                          // selectedImage, whereas a newly picked photo goes
                                          // through markPhotoSelected.
                                          if (auto sheet = weakSheet.lock())
                                              sheet->selectedImage = std::move(crop);
                                      });
    };
    return panel;
}

// Takes its values from the document, not from the canvas. The picker's colour is set just for a
// background marked as palette that has at least one colour, and the first one is used; otherwise
// the picker is left alone.
void EditViewController::applyBackgroundPanelDefaults(panels::BackgroundSettingsView& panel) {
    const auto& background = m_document.model().background;
    panel.setDefaultSelectedIndexPath(background.selectedIndexPath);
    if (background.isPalette && background.colors && !background.colors->empty())
        panel.setDefaultPickerColor(foundation::ColorUtilities::fromHex(background.colors->front()));
}

// An image wins over a colour, and with neither the canvas stays as it is. The document is not
// written here, which is why cancel can go back by applying the document's background again.
void EditViewController::previewBackground(std::shared_ptr<gfx::Image> image,
                                           const std::optional<panels::ColorModel>& colorModel) {
    ui::Transaction::withoutActions([&] {
        if (image) {
            backgroundView->setBackground(std::move(image), std::nullopt, std::nullopt);
        } else if (colorModel) {
            // Clears the flag that an earlier pick may have set; commitBackground would otherwise
            // store these colours as palette ones. A picture needs no reset, since the flag is
            // read there for colours alone.
            if (colorModel->hexs)
                isPaletteBackgroundColor = false;
            backgroundView->setBackground(nullptr, colorModel->hexs, colorModel->gradientPoints());
        }
    });
}

void EditViewController::openBackgroundPhotoPicker(
    const std::shared_ptr<panels::BackgroundSettingsView>& panel) {
    // The route may be unset; the attempt is then reported and no screen opens.
    auto& route = EditorRoutes::shared().photoPicker;
    if (!route) {
        EditorRoutes::reportEmpty("photo picker");
        return;
    }
    EditorRoutes::PhotoPickerRequest request;
    request.from = from;
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    std::weak_ptr<panels::BackgroundSettingsView> weakPanel = panel;
    // Of the picker's results the first image is used and the rest are ignored. A null image, or
    // an editor or sheet that has gone in the meantime, ends the flow here with nothing changed.
    route(sharedAs<EditViewController>(), request,
          [weak, weakPanel](std::shared_ptr<gfx::Image> image, std::shared_ptr<gfx::Image>,
                            std::shared_ptr<gfx::Image>, bool) {
              auto self = weak.lock();
              auto panel = weakPanel.lock();
              if (!self || !panel || !image)
                  return;
              self->openBackgroundImageCrop(std::move(image), panel,
                                            [weakPanel](std::shared_ptr<gfx::Image> crop) {
                                                // Runs once there is a crop, so the sheet's earlier
                                                // choice stands until then.
                                                if (auto panel = weakPanel.lock())
                                                    panel->markPhotoSelected(crop);
                                            });
          });
}

// Serves both a newly picked photo and the sheet's edit request, which differ in onCropped. That
// callback runs with a non-null crop before the canvas changes; then the crop is shown, its
// setting is kept on the sheet, the canvas takes its aspect and the editor comes back on top. The
// document learns of it at confirm, through commitBackground.
void EditViewController::openBackgroundImageCrop(std::shared_ptr<gfx::Image> image,
                                                 const std::shared_ptr<panels::BackgroundSettingsView>& panel,
                                                 std::function<void(std::shared_ptr<gfx::Image>)> onCropped) {
    auto& route = EditorRoutes::shared().imageCrop;
    if (!route) {
        EditorRoutes::reportEmpty("image crop screen");
        return;
    }
    EditorRoutes::ImageCropRequest request;
    request.image = std::move(image);
    request.originalAspect = m_document.model().resize.originalAspect;
    // A repeated crop starts from the setting of the last one made in this sheet. The first crop,
    // or one that follows a crop without a setting, starts from the document's.
    request.selectedAspectSetting =
        panel && panel->imageCropAspect ? *panel->imageCropAspect : m_document.model().resize.aspectSetting;
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    std::weak_ptr<panels::BackgroundSettingsView> weakPanel = panel;
    route(sharedAs<EditViewController>(), std::move(request),
          [weak, weakPanel, onCropped = std::move(onCropped)](
              std::shared_ptr<gfx::Image> crop, std::optional<foundation::CanvasSetting> setting) {
              auto self = weak.lock();
              // A crop without pixels is no crop: the sheet and the canvas stay as they are.
              if (!self || !crop)
                  return;
              if (onCropped)
                  onCropped(crop);
              ui::Transaction::withoutActions(
                  [&] { self->backgroundView->setBackground(crop, std::nullopt, std::nullopt); });
              // Overwritten even when there is no setting, so that confirm does not pass on the
              // aspect of an earlier crop.
              if (auto panel = weakPanel.lock())
                  panel->imageCropAspect = setting;
              if (setting) {
                  // A value setting brings its own ratio; the other types follow the crop's size,
                  // so a crop of 1200 by 800 gives 1.5.
                  const double aspect = setting->type == foundation::CanvasSettingType::value
                                            ? setting->layoutAspect
                                            : crop->size().width / crop->size().height;
                  self->updateCanvasAspect(true, aspect);
              }
              // Popping to the editor, not one level back, takes away whatever was stacked above
              // it in one go.
              if (auto* navigation = self->navigationController())
                  navigation->popToViewController(*self, true);
          });
}

// Shows a single colour without gradient points. The flag makes commitBackground store it as a
// palette colour, which applyBackgroundPanelDefaults needs to hand it back to the picker when the
// sheet opens again.
void EditViewController::applyPickedBackgroundColor(const gfx::Color& color) {
    ui::Transaction::withoutActions([&] {
        isPaletteBackgroundColor = true;
        backgroundView->setBackground(
            nullptr, std::vector<std::string>{foundation::ColorUtilities::toHexString(color, true)},
            std::nullopt);
    });
}

// Gradient colours are looked at first and win over a picture; with neither on the canvas, an
// empty setting is committed. The index path is stored with both kinds so that the sheet can
// reopen on the same item.
void EditViewController::commitBackground(std::optional<ui::IndexPath> selectedIndexPath,
                                          std::optional<foundation::CanvasSetting> cropAspect) {
    // The document takes what the canvas shows, not the sheet's idea of the choice.
    const auto& gradient = *backgroundView->gradientLayer();
    const auto& shown = backgroundView->imageView()->image();
    EditBackgroundSetting setting;
    if (!gradient.colors().empty()) {
        std::vector<std::string> hexes;
        for (const auto& color : gradient.colors())
            hexes.push_back(foundation::ColorUtilities::toHexString(color, true));
        // The end points are read from the layer as well, so a gradient is stored the way it is
        // drawn.
        setting = EditBackgroundSetting::fromColors(
            hexes, EditBackgroundSetting::Locations{gradient.startPoint(), gradient.endPoint()},
            isPaletteBackgroundColor, selectedIndexPath);
    } else if (shown) {
        // The comparison is by object, not by content: a new crop that looks the same still gets a
        // new id, and so does a matching picture that has none yet.
        const auto& current = m_document.model().background;
        // The same picture object keeps its id (and so its file).
        setting.id = current.image == shown && current.id ? *current.id : core::UUID().uuidString();
        setting.image = shown;
        setting.selectedIndexPath = selectedIndexPath;
    }
    if (m_document.commitBackground(std::move(setting), cropAspect)) {
        // The canvas took the new aspect when the crop finished; the layers stay where the document has them.
        for (const auto& layerView : renderViews()) {
            // A layer without a render model gets a default-constructed transform.
            const auto& model = layerView->editRenderModel();
            layerView->setTrans(model ? model->transform : gfx::AffineTransform{});
        }
    }
}

// Closes the sheet, then puts the document's aspect and background on the canvas and the current
// undo record back. The document itself needs no repair, because previews and crops do not write
// to it.
void EditViewController::cancelBackgroundSettings(
    const std::shared_ptr<panels::BackgroundSettingsView>& panel) {
    closeBackgroundSettings(panel);
    // The sheet stays around until its slide ends. With this callback cleared, a late change from
    // it cannot repaint the canvas over the restored background.
    if (panel)
        panel->backgroundChanged = nullptr;
    updateCanvasAspect(true, m_document.model().resize.aspect());
    applyDocumentBackground();
    restoreCurrentRecord();
}

// Brings the palette flag back in line with the document's colours, so a later commit of those
// colours stores them as the same kind. A background without colours leaves the flag alone.
void EditViewController::applyDocumentBackground() {
    const auto& background = m_document.model().background;
    ui::Transaction::withoutActions([&] {
        if (background.colors)
            isPaletteBackgroundColor = background.isPalette;
        backgroundView->setBackground(background.image, background.colors, background.locations);
    });
}

// The common ending of cancel and confirm. A null panel still leaves panel mode, shows the replace
// buttons and ends colour picking; there is just no sheet to slide away. Panel mode must end
// before the operation buttons are made further down.
void EditViewController::closeBackgroundSettings(
    const std::shared_ptr<panels::BackgroundSettingsView>& panel) {
    exitPanelMode();
    modelReplaceButtonView->setHidden(false);
    endColorPicking();
    if (panel) {
        std::weak_ptr<panels::BackgroundSettingsView> weakPanel = panel;
        gfx::Rect below = panel->frame();
        // The sheet moves down by its own height: at y 575 and 269 high it ends at y 844.
        below.origin.y = below.maxY();
        ui::View::animate(
            kBackgroundSheetSlide, 0, {ui::View::AnimationCurve::EaseOut},
            [weakPanel, below] {
                if (auto panel = weakPanel.lock())
                    panel->setFrame(below);
            },
            [weakPanel](bool) {
                // Removal waits for the end of the slide; done at once, the sheet would vanish
                // without one.
                if (auto panel = weakPanel.lock())
                    panel->removeFromSuperview();
            });
    }
    // The corner buttons of a photo depend on panel mode: they are made anew.
    if (auto target = std::dynamic_pointer_cast<CutoutImageRenderView>(editOperationView->targetView()))
        editOperationView->setTargetView(target, makeOperationButtons(target), false);
    else
        editOperationView->updateTransform();
}

} // namespace editor
