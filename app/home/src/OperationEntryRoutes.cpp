/*
 * Opens the photo features from their entry points and moves between the root stack and the modal
 * screens above it. A photo route puts a picker on the root stack, checks the picked photo and
 * hands it to the feature's screen, which FeatureScreens supplies for features that may not be
 * built in. Later screens either replace the current modal one or are pushed above the picker, and
 * the pop helpers then clear the stack underneath. State that lasts through a route lives in the
 * picker's callbacks, which hold the stack weakly.
 */
#include <home/FeatureScreens.h>
#include <home/FeatureUnavailable.h>
#include <home/HomeViewController.h>
#include <home/OperationEntryRoutes.h>

#include <photos/PhotoPickerViewController.h>

#include <editor/EditViewController.h>

#include <cutout/CutoutController.h>
#include <cutout/CutoutStyleModel.h>

#include <foundation/AppConfig.h>
#include <foundation/AppDelegate.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/FeatureCounters.h>
#include <foundation/ToastUtil.h>

#include <materials/Template/TemplateListItemModel.h>

#include <ui/Application.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/NavigationController.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <core/DispatchQueue.h>
#include <core/NotificationCenter.h>
#include <core/UserDefaults.h>

#include <array>

namespace home {

namespace {

using foundation::OperationEntry;
using photos::PhotoPickerViewController;
using Controller = OperationEntryRoutes::Controller;
using Image = OperationEntryRoutes::Image;

constexpr const char* kReloadHomeCollectionView = "kReloadHomeCollectionView";
// Remove objects and enhance hand the picker 2.5 and AI background hands it 4.0; the other routes
// pass nullopt.
constexpr double kNarrowFeatureMaxRatio = 2.5;
constexpr double kAIBackgroundMaxRatio = 4.0;

void postReload() {
    core::NotificationCenter::defaultCenter().post(kReloadHomeCollectionView);
}

// Counts the first photo a route's picker delivers in one call of the route.
void countFirstPick(bool& firstPick, const std::string& key) {
    // The flag belongs to one call of a route, so picking three photos from the same picker adds
    // one use. The count rises before the reload is posted, so that a listener reading it then
    // finds the new value.
    if (!firstPick)
        return;
    foundation::increaseUsageCount(key);
    firstPick = false;
    postReload();
}

bool isReachable() {
    return foundation::AppConfig::shared().isReachable();
}

std::shared_ptr<PhotoPickerViewController> makePicker(photos::SampleType sampleType,
                                                      std::optional<double> maxRatio, OperationEntry from) {
    auto picker = ui::make<PhotoPickerViewController>();
    picker->sampleType = sampleType;
    picker->maxRatio = maxRatio;
    picker->from = from;
    return picker;
}

// Step 4 of every photo route: the picker replaces the stack above `keepUpTo`'s class, or is pushed.
void placePicker(const std::shared_ptr<PhotoPickerViewController>& picker, bool replaceStack, bool animated,
                 const OperationEntryRoutes::ClassTest& keepUpTo, ui::NavigationController& root) {
    if (replaceStack)
        OperationEntryRoutes::pushReplacingStack(keepUpTo, picker, animated, root);
    else
        root.pushViewController(picker, animated);
}

// The outermost container of `controller` (the one that is presented or pushed).
ui::ViewController& outermost(ui::ViewController& controller) {
    // A screen inside a navigation wrapper yields the wrapper, and a controller without a parent
    // yields itself. presentReplacingModal needs this because the wrapper, not the inner screen,
    // is what was presented.
    ui::ViewController* top = &controller;
    while (top->parent())
        top = top->parent();
    return *top;
}

// Presents a photo feature screen (remove objects, enhance) from `presenter`; then popToHome(pop).
void presentPhotoScreen(const FeatureScreens::PhotoScreen& make, Image photo, const Controller& presenter,
                        bool popAfterPresent, FeatureScreens::PhotoScreenDone done) {
    // The factory is called without a test, so it must be set; the routes rely on openPhotoRoute
    // having checked that before the picker opened. A null wrapper or presenter ends the step with
    // nothing shown.
    auto wrapper = make(std::move(photo), std::move(done));
    if (!wrapper || !presenter)
        return;
    presenter->present(wrapper, true,
                       [popAfterPresent] { OperationEntryRoutes::popToHome(popAfterPresent); });
}

// A done handler that pops the picker (the root stack's top) without animation.
FeatureScreens::PhotoScreenDone popPicker(std::weak_ptr<ui::NavigationController> weakRoot) {
    // The handler takes off exactly one controller, so it fits only while the picker is still on
    // top, as it is when the feature screen was presented modally. The weak pointer lets the
    // handler outlive the stack.
    return [weakRoot](ui::ViewController&, std::shared_ptr<gfx::Image>) {
        if (auto root = weakRoot.lock())
            root->popViewController(false);
    };
}

// What sets the photo routes apart up to the picked photo; everything else they share (openPhotoRoute).
struct PhotoRoute {
    // The feature's name when its screens are not built in.
    const char* feature;
    // Whether its screens are built in; null: always.
    bool (*available)(const FeatureScreens&);
    photos::SampleType sampleType;
    // With nullopt the picker gets no ratio limit from the route.
    std::optional<double> maxRatio;
    // The picker's completion with a face rectangle (avatarPickerComplete) rather than pickerComplete.
    bool avatarPicker;
    // A photo picked offline shows the network toast and goes no further.
    bool needsNetwork;
    // The first photo picked in one call of the route counts as a use of the feature (`key`).
    bool countsFirstPick;
    // The picker replacing the stack keeps it up to the first controller of this class.
    bool (*keepUpTo)(const ui::ViewController&);
};

// The values index the table in photoRoute, so a new kind needs its row at the same position:
// aiExpand is 3 and takes the fourth row.
enum class PhotoRouteKind { create, removeObjects, enhance, aiExpand, aiBackground, aiAvatar };

const PhotoRoute& photoRoute(PhotoRouteKind kind) {
    using photos::SampleType;
    // Static storage matters here: picker callbacks keep a reference to their row long after the
    // call that opened the route has returned.
    static const std::array<PhotoRoute, 6> kRoutes{{
        {"create", nullptr, SampleType::normal, std::nullopt, false, false, false,
         OperationEntryRoutes::isHome},
        {"remove objects", [](const FeatureScreens& s) { return bool(s.removeObjects); },
         SampleType::removeObjects, kNarrowFeatureMaxRatio, false, false, true, OperationEntryRoutes::isHome},
        {"enhance", [](const FeatureScreens& s) { return bool(s.enhancer); }, SampleType::AiEnhancer,
         kNarrowFeatureMaxRatio, false, true, true, OperationEntryRoutes::isHome},
        {"AI expand", [](const FeatureScreens& s) { return bool(s.aiExpand); }, SampleType::AiExpand,
         std::nullopt, false, true, false, OperationEntryRoutes::isHome},
        {"AI background",
         [](const FeatureScreens& s) { return s.aiBackgroundResize && s.aiBackgroundResult; },
         SampleType::AIBackground, kAIBackgroundMaxRatio, true, false, true,
         OperationEntryRoutes::isTemplateList},
        {"AI avatar", [](const FeatureScreens& s) { return s.aiAvatarCrop && s.aiAvatarResult; },
         SampleType::avatar, std::nullopt, true, false, true, OperationEntryRoutes::isTemplateList},
    }};
    return kRoutes[std::size_t(kind)];
}

// A photo the picker handed over.
struct Picked {
    // Valid only during the completion call that delivers the photo. A screen that needs a picker
    // setting later must copy it, as the avatar route does with needFace.
    PhotoPickerViewController& picker;
    Image photo;
    // Filled only through the avatar completion, and even there it may be empty.
    std::optional<gfx::Rect> face;
    // The avatar completion carries no such flag, so photos from those routes have false here.
    bool isSample;
};

// The steps every photo route takes: the root stack and the feature's screens must be there, a picker
// set up for the feature (then `prepare`d) goes on the stack, and a picked photo that passes the route's
// checks goes to `deliver` with the live stack. Nothing opens without a root stack.
void openPhotoRoute(PhotoRouteKind kind, OperationEntry from, std::optional<std::string> key,
                    bool replaceStack, bool animated,
                    std::function<void(Picked, const std::shared_ptr<ui::NavigationController>&)> deliver,
                    const std::function<void(PhotoPickerViewController&)>& prepare = {}) {
    const PhotoRoute& route = photoRoute(kind);
    auto root = OperationEntryRoutes::rootNavigationController();
    if (!root)
        return;
    // Checked before the picker opens, so that nobody chooses a photo for a screen that cannot
    // follow. A null test means the route needs no optional screen.
    if (route.available && !route.available(FeatureScreens::shared())) {
        reportFeatureUnavailable(route.feature);
        return;
    }
    auto picker = makePicker(route.sampleType, route.maxRatio, from);
    // Runs at once, before the picker is placed, so prepare may capture the caller's locals by
    // reference and its settings are in force when the picker appears.
    if (prepare)
        prepare(*picker);
    // The stack owns the picker and the picker owns this callback; a strong pointer here would
    // close that circle and keep them all alive.
    std::weak_ptr<ui::NavigationController> weakRoot = root;
    // Kept on the heap because the callback is copied into the picker: every copy must see the
    // same flag, and each call of the route starts with a fresh one.
    auto firstPick = std::make_shared<bool>(true);
    auto picked = [&route, weakRoot, firstPick, key, deliver = std::move(deliver)](Picked photo) {
        auto root = weakRoot.lock();
        if (!photo.photo || !root)
            return;
        // The network is tested at the pick, not at the opening, so the picker can be browsed
        // offline. The test comes before the counting, so a photo turned away here does not use up
        // the first pick.
        if (route.needsNetwork && !isReachable()) {
            foundation::ToastUtil::showNetworkUnavailable();
            return;
        }
        // Without a key there is no counter to raise, so the route goes on uncounted.
        if (route.countsFirstPick && key)
            countFirstPick(*firstPick, *key);
        deliver(std::move(photo), root);
    };
    // Only the completion that suits the route is set. Both end in the same checks, and the cutout
    // pair of the plain one is ignored.
    if (route.avatarPicker)
        picker->avatarPickerComplete = [picked](PhotoPickerViewController& from, Image photo,
                                                std::optional<gfx::Rect> face) {
            picked({from, std::move(photo), face, false});
        };
    else
        picker->pickerComplete = [picked](PhotoPickerViewController& from, Image photo,
                                          std::optional<PhotoPickerViewController::CutoutPair>,
                                          bool isSample) {
            picked({from, std::move(photo), std::nullopt, isSample});
        };
    placePicker(picker, replaceStack, animated, route.keepUpTo, *root);
}

// The controller on top of the root stack now, which a route's result screen returns to.
std::weak_ptr<ui::ViewController> topOfRootStack() {
    // Has to be asked before openPhotoRoute places the picker; afterwards the top would be the
    // picker itself. An absent or empty stack gives an empty pointer, which popTo later treats as
    // the root.
    auto root = OperationEntryRoutes::rootNavigationController();
    if (!root || root->viewControllers().empty())
        return {};
    return root->viewControllers().back();
}

// Presents a route's result over the root stack; closing it goes back to the screen the route began on.
void presentResultOverRoute(ui::NavigationController& root, std::shared_ptr<ui::ViewController> result,
                            std::weak_ptr<ui::NavigationController> weakRoot,
                            std::weak_ptr<ui::ViewController> remembered) {
    // The stack is popped once the result has been presented, so the picker and the screen pushed
    // above it vanish behind it. If the remembered screen is gone by then, lock gives null and the
    // stack falls back to its root.
    root.present(std::move(result), true,
                 [weakRoot = std::move(weakRoot), remembered = std::move(remembered)] {
                     if (auto stack = weakRoot.lock())
                         OperationEntryRoutes::popTo(remembered.lock().get(), *stack);
                 });
}

} // namespace

// ---- Navigation -------------------------------------------------------------------------------------------

std::shared_ptr<ui::NavigationController> OperationEntryRoutes::rootNavigationController() {
    // Looked up afresh on each call. The result is null when the application delegate is of
    // another class, has no window, or the window's root is not a navigation controller, and
    // callers must test for that.
    auto delegate =
        std::dynamic_pointer_cast<foundation::AppDelegate>(ui::Application::shared().delegate().lock());
    if (!delegate || !delegate->window())
        return nullptr;
    return std::dynamic_pointer_cast<ui::NavigationController>(delegate->window()->rootViewController());
}

bool OperationEntryRoutes::isHome(const ui::ViewController& controller) {
    return dynamic_cast<const HomeViewController*>(&controller) != nullptr;
}

// The gallery's class is known only through the test in FeatureScreens. Without that test no
// controller matches, and callers take their fallback.
bool OperationEntryRoutes::isTemplateList(const ui::ViewController& controller) {
    const auto& test = FeatureScreens::shared().isTemplateList;
    return test && test(controller);
}

// The bar is hidden without animation and the style set before anything is presented. The
// container becomes the modal screen, so replacing the inner screen later means dismissing this
// one.
Controller OperationEntryRoutes::wrap(Controller screen) {
    auto navigation = ui::make<foundation::BaseNavigationController>(std::move(screen));
    navigation->setNavigationBarHidden(true, false);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    return navigation;
}

// Keeps the stack from the bottom up to and including the first match, then adds the controller.
// With isHome, [home, gallery, detail] becomes [home, new]. The whole list is set in one step, so
// there is a single transition.
void OperationEntryRoutes::pushReplacingStack(const ClassTest& isClass, Controller controller, bool animated,
                                              ui::NavigationController& navigation) {
    std::vector<Controller> kept;
    bool found = false;
    for (const auto& candidate : navigation.viewControllers()) {
        kept.push_back(candidate);
        if (isClass && isClass(*candidate)) {
            found = true;
            break;
        }
    }
    // Without a match kept holds the entire stack, so it is cut back to the root: [a, b, c]
    // becomes [a, new]. An empty stack ends up with the new controller alone.
    if (!found && !kept.empty())
        kept.resize(1);
    kept.push_back(std::move(controller));
    navigation.setViewControllers(std::move(kept), animated);
}

// A presenter that is not in a modal screen simply presents the controller. Otherwise its modal
// screen is dismissed and the controller presented from the one beneath, so modal screens do not
// pile up. With a null presenter or controller nothing happens and the completion is not called.
void OperationEntryRoutes::presentReplacingModal(Controller controller, const Controller& presenter,
                                                 std::function<void()> completion) {
    if (!presenter || !controller)
        return;
    ui::ViewController& presented = outermost(*presenter);
    ui::ViewController* presenting = presented.presentingViewController();
    // The root stack takes this path when a picked photo opens the cutout, since nothing presented
    // the stack.
    if (!presenting) {
        presenter->present(std::move(controller), true, std::move(completion));
        return;
    }
    // Shared ownership carries the presenting controller through the dismissal, whose completion
    // still has to present from it.
    auto beneath = std::static_pointer_cast<ui::ViewController>(presenting->shared_from_this());
    ui::ViewController* top = beneath.get();
    // In a navigation controller the visible view is that of its top screen, so the cover goes
    // there; any other controller is covered directly.
    if (auto* navigation = dynamic_cast<ui::NavigationController*>(beneath.get());
        navigation && navigation->topViewController())
        top = navigation->topViewController();
    // A picture of the old screen covers the stack beneath while it goes, so that the user never sees
    // what lies between the two modal screens. Without a picture the screens still change, uncovered:
    // stopping there would drop what the new screen was given.
    std::shared_ptr<ui::View> cover;
    const auto& oldView = presented.view();
    // A view with empty bounds has nothing to picture, so cover stays null and the later steps do
    // without it.
    if (!oldView->bounds().isEmpty())
        cover = oldView->snapshotView();
    if (cover) {
        cover->setFrame(top->view()->frame());
        top->view()->addSubview(cover);
    }
    // The cover is already in place because this unanimated dismissal bares the stack beneath at
    // once. The new screen is presented only from the completion, when the old one no longer
    // occupies the presenting controller.
    presented.dismiss(false, [beneath, controller, cover, completion] {
        beneath->present(controller, true, [cover, completion] {
            // The cover comes off only when the new screen hides the stack; left on, it would show
            // the old picture once that screen closes. The caller's completion follows, so its
            // pops are hidden too.
            if (cover)
                cover->removeFromSuperview();
            if (completion)
                completion();
        });
    });
}

// Searches from the bottom of the stack, so the lowest match wins. It returns the controllers that
// were removed; nullopt means no match or that the pop removed nothing, and callers treat both
// alike.
std::optional<std::vector<Controller>>
OperationEntryRoutes::popToFirst(const ClassTest& isClass, ui::NavigationController& navigation) {
    for (const auto& candidate : navigation.viewControllers()) {
        if (!isClass || !isClass(*candidate))
            continue;
        // Popping changes the list being walked, so both paths below leave the function without
        // another turn of the loop.
        auto popped = navigation.popToViewController(*candidate, false);
        if (popped.empty())
            return std::nullopt;
        return popped;
    }
    return std::nullopt;
}

void OperationEntryRoutes::popTo(const ui::ViewController* controller, ui::NavigationController& navigation) {
    if (controller)
        navigation.popToViewController(*controller, false);
    else
        navigation.popToRootViewController(false);
}

// With a false flag this does nothing, which lets completions pass their popAfterPresent straight
// through. Home is looked for by class, and the stack's root is the fallback.
void OperationEntryRoutes::popToHome(bool flag) {
    if (!flag)
        return;
    auto root = rootNavigationController();
    if (!root)
        return;
    if (!popToFirst(isHome, *root))
        root->popToRootViewController(false);
}

void OperationEntryRoutes::popToTemplatesOrHome(bool flag) {
    if (!flag)
        return;
    auto root = rootNavigationController();
    if (!root)
        return;
    // The order sets the preference: the template list, then home, then whatever lies at the root.
    if (popToFirst(isTemplateList, *root))
        return;
    if (popToFirst(isHome, *root))
        return;
    root->popToRootViewController(false);
}

void OperationEntryRoutes::popToHomeAndReopenAIExpand(bool flag) {
    if (!flag || !rootNavigationController())
        return;
    popToHome(flag);
    // The opening waits for a later turn of the main queue, so the completion this runs in can
    // finish first. The picker then goes on top of the stack just popped, without animation and
    // without replacing it.
    core::DispatchQueue::main().async(
        [] { openAIExpand("kAIExpandRouter", OperationEntry::aiExpand, false, false); });
}

// ---- Editor and cutout ------------------------------------------------------------------------------------

void OperationEntryRoutes::openEditor(const Controller& presenter, editor::EditorInput input,
                                      OperationEntry from, bool shouldShowAd, bool popAfterPresent) {
    auto editor = ui::make<editor::EditViewController>();
    editor->defaultData = std::move(input);
    editor->from = from;
    editor->shouldShowAd = shouldShowAd;
    // The editor takes the place of the presenter's modal screen, and only then is the stack under
    // it popped to the templates or home.
    presentReplacingModal(wrap(editor), presenter,
                          [popAfterPresent] { popToTemplatesOrHome(popAfterPresent); });
}

void OperationEntryRoutes::openCutout(Image photo, const Controller& presenter, OperationEntry from,
                                      bool isSample, bool popAfterPresent) {
    cutout::CutoutStyleModel model(std::move(photo));
    model.isSample = isSample;
    auto screen = ui::make<cutout::CutoutController>();
    screen->setData(std::move(model));
    // The finished cutout screen passes itself as the presenter, so the editor replaces the
    // cutout's wrapper instead of stacking on it. The entry point is carried along, no ad is asked
    // for, and the true flag clears the picker from the stack beneath.
    screen->setDoneHandle([from](cutout::CutoutController& done, const cutout::CutoutStyleModel& finished) {
        openEditor(std::static_pointer_cast<ui::ViewController>(done.shared_from_this()), finished, from,
                   false, true);
    });
    presentReplacingModal(wrap(screen), presenter, [popAfterPresent] { popToHome(popAfterPresent); });
}

std::function<void(PhotoPickerViewController&, Image, bool)>
OperationEntryRoutes::openCutoutFromPicker(std::weak_ptr<ui::NavigationController> root,
                                           OperationEntry from) {
    return [root, from](PhotoPickerViewController&, Image photo, bool isSample) {
        if (!photo)
            return;
        // A stack that has gone yields a null presenter, at which presentReplacingModal stops
        // without showing anything.
        auto stack = root.lock();
        openCutout(std::move(photo), stack, from, isSample, false);
    };
}

void OperationEntryRoutes::openCreate(bool animated) {
    // No key is given, so creating is not counted. The false flag passed to openCutout leaves the
    // picker on the stack beneath the cutout.
    openPhotoRoute(PhotoRouteKind::create, OperationEntry::create, std::nullopt, false, animated,
                   [](Picked picked, const std::shared_ptr<ui::NavigationController>& root) {
                       openCutout(std::move(picked.photo), root, OperationEntry::create, picked.isSample,
                                  false);
                   });
}

// ---- Photo routes -----------------------------------------------------------------------------------------

void OperationEntryRoutes::openRemoveObjects(const std::string& key, OperationEntry from, bool replaceStack,
                                             bool animated) {
    openPhotoRoute(PhotoRouteKind::removeObjects, from, key, replaceStack, animated,
                   [](Picked picked, const std::shared_ptr<ui::NavigationController>& root) {
                       // The picker stays under the presented screen, and popPicker removes it
                       // when that screen reports that it is done.
                       presentPhotoScreen(FeatureScreens::shared().removeObjects, std::move(picked.photo),
                                          root, false, popPicker(root));
                   });
}

void OperationEntryRoutes::openEnhancer(const std::string& key, OperationEntry from, bool replaceStack,
                                        bool animated) {
    openPhotoRoute(PhotoRouteKind::enhance, from, key, replaceStack, animated,
                   [](Picked picked, const std::shared_ptr<ui::NavigationController>& root) {
                       presentPhotoScreen(FeatureScreens::shared().enhancer, std::move(picked.photo), root,
                                          false, popPicker(root));
                   });
}

void OperationEntryRoutes::openAIExpand(const std::string& key, OperationEntry from, bool replaceStack,
                                        bool animated) {
    // AI expand counts its clicks when the picker opens and a use when its screen is done.
    const auto countClick = [key](PhotoPickerViewController&) {
        // Read before the increase, so the reload is posted only when the stored count was zero or
        // absent; later clicks are counted without it.
        auto clicks = core::UserDefaults::standard().integerForKey(key + "_clickCount").value_or(0);
        foundation::increaseClickCount(key);
        if (clicks == 0)
            postReload();
    };
    openPhotoRoute(
        PhotoRouteKind::aiExpand, from, key, replaceStack, animated,
        [key](Picked picked, const std::shared_ptr<ui::NavigationController>& root) {
            std::weak_ptr<ui::NavigationController> weakRoot = root;
            // This counts each finished screen, not the pick, which is why the route's row leaves
            // countsFirstPick false: one use would otherwise be counted twice. The picker is
            // popped last, after the reload is posted.
            presentAIExpand(std::move(picked.photo), root, false, [weakRoot, key] {
                foundation::increaseUsageCount(key);
                postReload();
                if (auto root = weakRoot.lock())
                    root->popViewController(false);
            });
        },
        countClick);
}

void OperationEntryRoutes::presentAIExpand(Image photo, const Controller& presenter, bool popAfterPresent,
                                           std::function<void()> done) {
    const auto& make = FeatureScreens::shared().aiExpand;
    // Tested here as well as in openPhotoRoute, because this can be called with a photo that came
    // through no route.
    if (!make) {
        reportFeatureUnavailable("AI expand");
        return;
    }
    auto wrapper = make(std::move(photo), [done](ui::ViewController&, std::shared_ptr<gfx::Image>) {
        if (done)
            done();
    });
    if (!wrapper)
        return;
    // With popAfterPresent set, the stack goes back to home once the screen is up and a new AI
    // expand picker is opened there, ready beneath the screen.
    presentReplacingModal(wrapper, presenter,
                          [popAfterPresent] { popToHomeAndReopenAIExpand(popAfterPresent); });
}

void OperationEntryRoutes::openAIBackground(const std::string& key, OperationEntry from, bool replaceStack,
                                            bool animated) {
    std::weak_ptr<ui::ViewController> remembered;
    // Taken before the picker covers the stack. When the stack is replaced the pointer stays
    // empty, so the result's closing step pops to the root.
    if (!replaceStack)
        remembered = topOfRootStack();
    openPhotoRoute(PhotoRouteKind::aiBackground, from, key, replaceStack, animated,
                   [remembered](Picked picked, const std::shared_ptr<ui::NavigationController>& root) {
                       const auto& make = FeatureScreens::shared().aiBackgroundResize;
                       if (!make)
                           return;
                       std::weak_ptr<ui::NavigationController> weakRoot = root;
                       auto screen =
                           make(std::move(picked.photo),
                                [weakRoot, remembered](FeatureScreens::AIBackgroundGenerated result) {
                                    // The result is presented from the root stack in place at that
                                    // moment, while the popping goes to weakRoot, the stack on
                                    // which the route began.
                                    auto root = rootNavigationController();
                                    const auto& makeResult = FeatureScreens::shared().aiBackgroundResult;
                                    if (!root || !makeResult)
                                        return;
                                    // Gaps in the generated data are filled here: a missing aspect
                                    // becomes "Original" and missing urls an empty list.
                                    auto wrapper = makeResult(
                                        std::move(result.photo), result.aspect.value_or("Original"),
                                        std::move(result.originalImagePath), std::move(result.prompt),
                                        result.urls.value_or(std::vector<std::string>{}));
                                    if (!wrapper)
                                        return;
                                    presentResultOverRoute(*root, wrapper, weakRoot, remembered);
                                });
                       // The resize screen is pushed above the picker, and popTo removes the two
                       // together once the result is presented.
                       if (screen)
                           root->pushViewController(screen, true);
                   });
}

void OperationEntryRoutes::openAIAvatar(const materials::TemplateListItemModel& item, OperationEntry from,
                                        std::optional<std::string> key, bool replaceStack, bool animated) {
    // Both values are dereferenced after the pick, from a copy of this item, so this early test is
    // what makes that access valid.
    if (!item.styleID || !item.prompt)
        return;
    const auto remembered = topOfRootStack();
    // Capturing the item by reference is enough because prepare runs before openPhotoRoute
    // returns. The delivery callback below runs later and therefore copies it.
    const auto prepare = [&item](PhotoPickerViewController& picker) {
        picker.isAIAvatar = true;
        picker.needFace = item.needFace.value_or(false);
    };
    openPhotoRoute(
        PhotoRouteKind::aiAvatar, from, std::move(key), replaceStack, animated,
        [remembered, item](Picked picked, const std::shared_ptr<ui::NavigationController>& root) {
            const auto& make = FeatureScreens::shared().aiAvatarCrop;
            if (!make)
                return;
            // The need for a face is read from the picker, not the item, so the crop screen gets
            // the setting in force at the pick.
            FeatureScreens::AvatarCrop crop{
                std::move(picked.photo),          *item.styleID,         *item.prompt, picked.face,
                item.isHairStyle.value_or(false), picked.picker.needFace};
            std::weak_ptr<ui::NavigationController> weakRoot = root;
            auto screen = make(std::move(crop),
                               [weakRoot, remembered, item](FeatureScreens::AvatarGenerated generated) {
                                   auto root = rootNavigationController();
                                   const auto& makeResult = FeatureScreens::shared().aiAvatarResult;
                                   if (!root || !makeResult)
                                       return;
                                   auto wrapper = makeResult(item, std::move(generated));
                                   if (!wrapper)
                                       return;
                                   presentResultOverRoute(*root, wrapper, weakRoot, remembered);
                               });
            if (screen)
                root->pushViewController(screen, true);
        },
        prepare);
}

void OperationEntryRoutes::openTemplates(bool animated) {
    auto root = rootNavigationController();
    if (!root)
        return;
    // Keeps a second gallery from being pushed when one is already on top; one lower in the stack
    // does not count.
    if (!root->viewControllers().empty() && isTemplateList(*root->viewControllers().back()))
        return;
    // Comes before the built-in test, so an offline user sees the network toast even when the
    // gallery is absent.
    if (!isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        return;
    }
    auto delegate =
        std::dynamic_pointer_cast<foundation::AppDelegate>(ui::Application::shared().delegate().lock());
    // The gallery is built from the home screen's sections, so without a home controller there is
    // nothing to open.
    auto home = delegate ? std::dynamic_pointer_cast<HomeViewController>(delegate->homeVC()) : nullptr;
    if (!home)
        return;
    const auto& make = FeatureScreens::shared().templateList;
    if (!make) {
        reportFeatureUnavailable("template gallery");
        return;
    }
    if (auto gallery = make(std::nullopt, home->templateListSections()))
        root->pushViewController(gallery, animated);
}

} // namespace home
