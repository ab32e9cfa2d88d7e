#pragma once

#include <editor/EditorInput.h>
#include <editor/StickerImageModel.h>

#include <cutout/CutoutStyleModel.h>
#include <foundation/CanvasSetting.h>
#include <foundation/OperationEntry.h>
#include <text/TextModel.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace gfx {
class Image;
}
namespace ui {
class View;
class ViewController;
} // namespace ui

namespace editor {

// The screens the editor opens in other areas, one slot each. Areas after the editor fill them at
// start-up; tests install recording fakes. An empty slot makes its step do nothing (logged once per
// slot). Main thread.
struct EditorRoutes {
    using Presenter = std::shared_ptr<ui::ViewController>;

    // What the save page is given.
    struct SaveRequest {
        std::shared_ptr<gfx::Image> image;
        std::optional<foundation::OperationEntry> from;
        bool isCartoon{false};
        // What the editor was opened with.
        EditorInput input;
    };
    // What the photo picker is asked for.
    struct PhotoPickerRequest {
        std::optional<foundation::OperationEntry> from;
        // A cartoon style the picked photo is turned into.
        std::optional<std::string> cartoon;
        // The picked photo's subject is cut out before it comes back.
        bool aiCutout{false};
        // The picker's sample set, by its raw value (0 none).
        int sampleType{0};
    };
    // What the image crop screen is given: the photo, the canvas's own aspect and the aspect choice to
    // start on.
    struct ImageCropRequest {
        std::shared_ptr<gfx::Image> image;
        double originalAspect{1};
        std::optional<foundation::CanvasSetting> selectedAspectSetting;
    };
    // The cropped photo and the aspect choice in force when it was confirmed.
    using ImageCropped = std::function<void(std::shared_ptr<gfx::Image> crop,
                                            std::optional<foundation::CanvasSetting> setting)>;
    // The picked photo, its cut-out and mask, and whether it is a built-in sample.
    using PhotoPicked =
        std::function<void(std::shared_ptr<gfx::Image> image, std::shared_ptr<gfx::Image> cutout,
                           std::shared_ptr<gfx::Image> mask, bool isSample)>;

    // Pushes the photo picker on the editor's navigation stack; `picked` runs once per pick.
    std::function<void(const Presenter& editor, const PhotoPickerRequest& request, PhotoPicked picked)>
        photoPicker;
    // Pushes the image crop screen on the editor's navigation stack; `cropped` runs when the user confirms
    // a crop (never when they go back). The editor pops the screen.
    std::function<void(const Presenter& editor, ImageCropRequest request, ImageCropped cropped)> imageCrop;
    // Pushes the save page on the editor's navigation stack.
    std::function<void(const Presenter& editor, SaveRequest request)> savePage;
    // Shows the export-size menu under `anchor`; `finished` gets the chosen height in pixels.
    std::function<void(const std::shared_ptr<ui::View>& anchor, const Presenter& editor,
                       std::function<void(double height)> finished)>
        resolutionMenu;
    // Presents the custom-ratio dialog; `finished` gets width ÷ height (0.5 to 2), or cancelled.
    std::function<void(const Presenter& editor, std::function<void(double ratio, bool cancelled)> finished)>
        customRatioDialog;
    // Presents the text screen on `model` (none: a new text) at `renderWidth` points (the text's width on
    // the canvas, 0 for a new text); `done` gets the edited text.
    std::function<void(const Presenter& editor, std::optional<text::TextModel> model, double renderWidth,
                       std::function<void(text::TextModel model)> done)>
        textScreen;
    // Presents the sticker picker at `section`; `picked` gets the sticker and the section last used.
    std::function<void(const Presenter& editor, int section,
                       std::function<void(StickerImageModel sticker, int section)> picked)>
        stickerPicker;
    // Presents the help page on ordering layers.
    std::function<void(const Presenter& editor)> sortHelpPage;
    // Presents the cutout screen on `model`; `done` gets the cutout screen (which does not dismiss
    // itself) and the finished result, on the main queue.
    std::function<void(const Presenter& editor, cutout::CutoutStyleModel model,
                       std::function<void(Presenter cutoutScreen, cutout::CutoutStyleModel result)> done)>
        cutoutScreen;

    // The program's routes.
    static EditorRoutes& shared();
    // Puts the defaults back: the sort help page, the cutout screen, the sticker picker and the text screen;
    // the rest empty.
    static void reset();
    // Logs once per slot name that a step found its slot empty; answers false. For the editor's steps.
    static bool reportEmpty(std::string_view slot);
};

} // namespace editor
