#pragma once

#include <editor/EditorInput.h>

#include <foundation/OperationEntry.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Image;
}
namespace materials {
struct TemplateListItemModel;
}
namespace photos {
class PhotoPickerViewController;
}
namespace ui {
class NavigationController;
class ViewController;
} // namespace ui

namespace home {

// The routes that open a feature on the app's one navigation stack: a photo route pushes the photo
// picker set up for its feature, takes the picked photo from the picker's completion, opens the feature
// screen (pushed, or presented as the root of a navigation controller of its own) and tidies the stack
// behind a presented screen so that closing it returns to where the flow began. The routes keep the
// features' click and usage counters and post "kReloadHomeCollectionView" when one changes; they send no
// analytics events and show no guides (their callers do). Screens of later areas come from
// FeatureScreens; a route whose screen is missing opens nothing and says so (reportFeatureUnavailable).
// Static operations, no state between calls. Main thread only.
class OperationEntryRoutes {
public:
    OperationEntryRoutes() = delete;

    using Image = std::shared_ptr<gfx::Image>;
    using Controller = std::shared_ptr<ui::ViewController>;
    // Whether a controller is of a class (or a subclass of it).
    using ClassTest = std::function<bool(const ui::ViewController&)>;

    // ---- Navigation ---------------------------------------------------------------------------------
    // The application delegate's window's root controller when it is a navigation controller.
    static std::shared_ptr<ui::NavigationController> rootNavigationController();
    // Keeps the stack up to and including its first controller of the class (only the bottom one when
    // there is none), then appends `controller`.
    static void pushReplacingStack(const ClassTest& isClass, Controller controller, bool animated,
                                   ui::NavigationController& navigation);
    // Presents `controller` from `presenter`; when the presenter is itself presented it gives way first
    // (dismissed without animation behind a picture of itself), and the screen beneath presents.
    // `completion` runs once, when the new screen is up.
    static void presentReplacingModal(Controller controller, const Controller& presenter,
                                      std::function<void()> completion);
    // Pops, without animation, to the first controller of the class; what was popped, none when the
    // stack holds no such controller or nothing was popped.
    static std::optional<std::vector<Controller>> popToFirst(const ClassTest& isClass,
                                                             ui::NavigationController& navigation);
    // Pops, without animation, to `controller`, or to the root when it is null.
    static void popTo(const ui::ViewController* controller, ui::NavigationController& navigation);
    // Clean-ups of the root stack, each only when `flag` is set.
    static void popToHome(bool flag);
    static void popToTemplatesOrHome(bool flag);
    // popToHome, then (on a later main-queue turn) the AI expand picker again, under the AI expand
    // screen that was just presented.
    static void popToHomeAndReopenAIExpand(bool flag);

    // ---- Editor and cutout --------------------------------------------------------------------------
    static void openEditor(const Controller& presenter, editor::EditorInput input,
                           foundation::OperationEntry from, bool shouldShowAd, bool popAfterPresent);
    static void openCutout(Image photo, const Controller& presenter, foundation::OperationEntry from,
                           bool isSample, bool popAfterPresent);
    // The create flow's picker completion: a picked photo opens the cutout screen from `root`.
    static std::function<void(photos::PhotoPickerViewController&, Image, bool isSample)>
    openCutoutFromPicker(std::weak_ptr<ui::NavigationController> root, foundation::OperationEntry from);
    // The create flow: a picker (`from` create) whose photo opens the cutout screen, pushed on the root
    // stack. Nothing without a root stack.
    static void openCreate(bool animated);

    // ---- Photo routes -------------------------------------------------------------------------------
    static void openRemoveObjects(const std::string& key, foundation::OperationEntry from, bool replaceStack,
                                  bool animated);
    static void openEnhancer(const std::string& key, foundation::OperationEntry from, bool replaceStack,
                             bool animated);
    static void openAIExpand(const std::string& key, foundation::OperationEntry from, bool replaceStack,
                             bool animated);
    static void presentAIExpand(Image photo, const Controller& presenter, bool popAfterPresent,
                                std::function<void()> done);
    static void openAIBackground(const std::string& key, foundation::OperationEntry from, bool replaceStack,
                                 bool animated);
    // Nothing opens when the item has no `styleID` or no `prompt`; no key: nothing is counted.
    static void openAIAvatar(const materials::TemplateListItemModel& item, foundation::OperationEntry from,
                             std::optional<std::string> key, bool replaceStack, bool animated);
    // The template gallery with the home's lists, unless one is on top already; offline: the toast.
    static void openTemplates(bool animated);

    // Whether `controller` is the home screen (or a subclass of it).
    static bool isHome(const ui::ViewController& controller);
    // Whether `controller` is a template gallery (FeatureScreens decides; none without a gallery).
    static bool isTemplateList(const ui::ViewController& controller);
    // `screen` as the root of a full-screen navigation controller with a hidden bar.
    static Controller wrap(Controller screen);
};

} // namespace home
