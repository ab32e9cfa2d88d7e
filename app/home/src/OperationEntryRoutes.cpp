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

namespace home {

namespace {

using foundation::OperationEntry;
using photos::PhotoPickerViewController;
using Controller = OperationEntryRoutes::Controller;
using Image = OperationEntryRoutes::Image;

constexpr const char* kReloadHomeCollectionView = "kReloadHomeCollectionView";
constexpr double kNarrowFeatureMaxRatio = 2.5;
constexpr double kAIBackgroundMaxRatio = 4.0;

void postReload() {
    core::NotificationCenter::defaultCenter().post(kReloadHomeCollectionView);
}

// Counts the first photo a route's picker delivers in one call of the route.
void countFirstPick(bool& firstPick, const std::string& key) {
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
    ui::ViewController* top = &controller;
    while (top->parent())
        top = top->parent();
    return *top;
}

// Presents a photo feature screen (remove objects, enhance) from `presenter`; then popToHome(pop).
void presentPhotoScreen(const FeatureScreens::PhotoScreen& make, Image photo, const Controller& presenter,
                        bool popAfterPresent, FeatureScreens::PhotoScreenDone done) {
    auto wrapper = make(std::move(photo), std::move(done));
    if (!wrapper || !presenter)
        return;
    presenter->present(wrapper, true,
                       [popAfterPresent] { OperationEntryRoutes::popToHome(popAfterPresent); });
}

// A done handler that pops the picker (the root stack's top) without animation.
FeatureScreens::PhotoScreenDone popPicker(std::weak_ptr<ui::NavigationController> weakRoot) {
    return [weakRoot](ui::ViewController&, std::shared_ptr<gfx::Image>) {
        if (auto root = weakRoot.lock())
            root->popViewController(false);
    };
}

} // namespace

// ---- Navigation -------------------------------------------------------------------------------------------

std::shared_ptr<ui::NavigationController> OperationEntryRoutes::rootNavigationController() {
    auto delegate =
        std::dynamic_pointer_cast<foundation::AppDelegate>(ui::Application::shared().delegate().lock());
    if (!delegate || !delegate->window())
        return nullptr;
    return std::dynamic_pointer_cast<ui::NavigationController>(delegate->window()->rootViewController());
}

bool OperationEntryRoutes::isHome(const ui::ViewController& controller) {
    return dynamic_cast<const HomeViewController*>(&controller) != nullptr;
}

bool OperationEntryRoutes::isTemplateList(const ui::ViewController& controller) {
    const auto& test = FeatureScreens::shared().isTemplateList;
    return test && test(controller);
}

Controller OperationEntryRoutes::wrap(Controller screen) {
    auto navigation = ui::make<foundation::BaseNavigationController>(std::move(screen));
    navigation->setNavigationBarHidden(true, false);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    return navigation;
}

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
    if (!found && !kept.empty())
        kept.resize(1);
    kept.push_back(std::move(controller));
    navigation.setViewControllers(std::move(kept), animated);
}

void OperationEntryRoutes::presentReplacingModal(Controller controller, const Controller& presenter,
                                                 std::function<void()> completion) {
    if (!presenter || !controller)
        return;
    ui::ViewController& presented = outermost(*presenter);
    ui::ViewController* presenting = presented.presentingViewController();
    if (!presenting) {
        presenter->present(std::move(controller), true, std::move(completion));
        return;
    }
    auto beneath = std::static_pointer_cast<ui::ViewController>(presenting->shared_from_this());
    ui::ViewController* top = beneath.get();
    if (auto* navigation = dynamic_cast<ui::NavigationController*>(beneath.get());
        navigation && navigation->topViewController())
        top = navigation->topViewController();
    // A picture of the old screen covers the stack beneath while it goes, so that the user never sees
    // what lies between the two modal screens. Without a picture the screens still change, uncovered:
    // stopping there would drop what the new screen was given.
    std::shared_ptr<ui::View> cover;
    const auto& oldView = presented.view();
    if (!oldView->bounds().isEmpty())
        cover = oldView->snapshotView();
    if (cover) {
        cover->setFrame(top->view()->frame());
        top->view()->addSubview(cover);
    }
    presented.dismiss(false, [beneath, controller, cover, completion] {
        beneath->present(controller, true, [cover, completion] {
            if (cover)
                cover->removeFromSuperview();
            if (completion)
                completion();
        });
    });
}

std::optional<std::vector<Controller>>
OperationEntryRoutes::popToFirst(const ClassTest& isClass, ui::NavigationController& navigation) {
    for (const auto& candidate : navigation.viewControllers()) {
        if (!isClass || !isClass(*candidate))
            continue;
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
    presentReplacingModal(wrap(editor), presenter,
                          [popAfterPresent] { popToTemplatesOrHome(popAfterPresent); });
}

void OperationEntryRoutes::openCutout(Image photo, const Controller& presenter, OperationEntry from,
                                      bool isSample, bool popAfterPresent) {
    cutout::CutoutStyleModel model(std::move(photo));
    model.isSample = isSample;
    auto screen = ui::make<cutout::CutoutController>();
    screen->setData(std::move(model));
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
        auto stack = root.lock();
        openCutout(std::move(photo), stack, from, isSample, false);
    };
}

void OperationEntryRoutes::openCreate(bool animated) {
    auto root = rootNavigationController();
    if (!root)
        return;
    auto picker = makePicker(photos::SampleType::normal, std::nullopt, OperationEntry::create);
    auto complete = openCutoutFromPicker(root, OperationEntry::create);
    picker->pickerComplete = [complete](PhotoPickerViewController& from, Image photo,
                                        std::optional<PhotoPickerViewController::CutoutPair>,
                                        bool isSample) { complete(from, std::move(photo), isSample); };
    root->pushViewController(picker, animated);
}

// ---- Photo routes -----------------------------------------------------------------------------------------

void OperationEntryRoutes::openRemoveObjects(const std::string& key, OperationEntry from, bool replaceStack,
                                             bool animated) {
    auto root = rootNavigationController();
    if (!root)
        return;
    if (!FeatureScreens::shared().removeObjects) {
        reportFeatureUnavailable("remove objects");
        return;
    }
    auto picker = makePicker(photos::SampleType::removeObjects, kNarrowFeatureMaxRatio, from);
    std::weak_ptr<ui::NavigationController> weakRoot = root;
    auto firstPick = std::make_shared<bool>(true);
    picker->pickerComplete = [weakRoot, firstPick, key](PhotoPickerViewController&, Image photo,
                                                        std::optional<PhotoPickerViewController::CutoutPair>,
                                                        bool) {
        auto root = weakRoot.lock();
        if (!photo || !root)
            return;
        countFirstPick(*firstPick, key);
        presentPhotoScreen(FeatureScreens::shared().removeObjects, std::move(photo), root, false,
                           popPicker(weakRoot));
    };
    placePicker(picker, replaceStack, animated, isHome, *root);
}

void OperationEntryRoutes::openEnhancer(const std::string& key, OperationEntry from, bool replaceStack,
                                        bool animated) {
    auto root = rootNavigationController();
    if (!root)
        return;
    if (!FeatureScreens::shared().enhancer) {
        reportFeatureUnavailable("enhance");
        return;
    }
    auto picker = makePicker(photos::SampleType::AiEnhancer, kNarrowFeatureMaxRatio, from);
    std::weak_ptr<ui::NavigationController> weakRoot = root;
    auto firstPick = std::make_shared<bool>(true);
    picker->pickerComplete = [weakRoot, firstPick, key](PhotoPickerViewController&, Image photo,
                                                        std::optional<PhotoPickerViewController::CutoutPair>,
                                                        bool) {
        auto root = weakRoot.lock();
        if (!photo || !root)
            return;
        if (!isReachable()) {
            foundation::ToastUtil::showNetworkUnavailable();
            return;
        }
        countFirstPick(*firstPick, key);
        presentPhotoScreen(FeatureScreens::shared().enhancer, std::move(photo), root, false,
                           popPicker(weakRoot));
    };
    placePicker(picker, replaceStack, animated, isHome, *root);
}

void OperationEntryRoutes::openAIExpand(const std::string& key, OperationEntry from, bool replaceStack,
                                        bool animated) {
    auto root = rootNavigationController();
    if (!root)
        return;
    if (!FeatureScreens::shared().aiExpand) {
        reportFeatureUnavailable("AI expand");
        return;
    }
    auto clicks = core::UserDefaults::standard().integerForKey(key + "_clickCount").value_or(0);
    foundation::increaseClickCount(key);
    if (clicks == 0)
        postReload();
    auto picker = makePicker(photos::SampleType::AiExpand, std::nullopt, from);
    std::weak_ptr<ui::NavigationController> weakRoot = root;
    picker->pickerComplete = [weakRoot, key](PhotoPickerViewController&, Image photo,
                                             std::optional<PhotoPickerViewController::CutoutPair>, bool) {
        auto root = weakRoot.lock();
        if (!photo || !root)
            return;
        if (!isReachable()) {
            foundation::ToastUtil::showNetworkUnavailable();
            return;
        }
        presentAIExpand(std::move(photo), root, false, [weakRoot, key] {
            foundation::increaseUsageCount(key);
            postReload();
            if (auto root = weakRoot.lock())
                root->popViewController(false);
        });
    };
    placePicker(picker, replaceStack, animated, isHome, *root);
}

void OperationEntryRoutes::presentAIExpand(Image photo, const Controller& presenter, bool popAfterPresent,
                                           std::function<void()> done) {
    const auto& make = FeatureScreens::shared().aiExpand;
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
    presentReplacingModal(wrapper, presenter,
                          [popAfterPresent] { popToHomeAndReopenAIExpand(popAfterPresent); });
}

void OperationEntryRoutes::openAIBackground(const std::string& key, OperationEntry from, bool replaceStack,
                                            bool animated) {
    auto root = rootNavigationController();
    if (!root)
        return;
    const auto& screens = FeatureScreens::shared();
    if (!screens.aiBackgroundResize || !screens.aiBackgroundResult) {
        reportFeatureUnavailable("AI background");
        return;
    }
    std::weak_ptr<ui::ViewController> remembered;
    if (!replaceStack && !root->viewControllers().empty())
        remembered = root->viewControllers().back();
    auto picker = makePicker(photos::SampleType::AIBackground, kAIBackgroundMaxRatio, from);
    std::weak_ptr<ui::NavigationController> weakRoot = root;
    auto firstPick = std::make_shared<bool>(true);
    picker->avatarPickerComplete = [weakRoot, firstPick, key, remembered](
                                       PhotoPickerViewController&, Image photo, std::optional<gfx::Rect>) {
        if (!photo)
            return;
        countFirstPick(*firstPick, key);
        auto root = rootNavigationController();
        const auto& make = FeatureScreens::shared().aiBackgroundResize;
        if (!root || !make)
            return;
        auto screen =
            make(std::move(photo), [weakRoot, remembered](FeatureScreens::AIBackgroundGenerated result) {
                auto root = rootNavigationController();
                const auto& makeResult = FeatureScreens::shared().aiBackgroundResult;
                if (!root || !makeResult)
                    return;
                auto wrapper = makeResult(std::move(result.photo), result.aspect.value_or("Original"),
                                          std::move(result.originalImagePath), std::move(result.prompt),
                                          result.urls.value_or(std::vector<std::string>{}));
                if (!wrapper)
                    return;
                root->present(wrapper, true, [weakRoot, remembered] {
                    if (auto stack = weakRoot.lock())
                        popTo(remembered.lock().get(), *stack);
                });
            });
        if (screen)
            root->pushViewController(screen, true);
    };
    placePicker(picker, replaceStack, animated, isTemplateList, *root);
}

void OperationEntryRoutes::openAIAvatar(const materials::TemplateListItemModel& item, OperationEntry from,
                                        std::optional<std::string> key, bool replaceStack, bool animated) {
    auto root = rootNavigationController();
    if (!root)
        return;
    if (!item.styleID || !item.prompt)
        return;
    const auto& screens = FeatureScreens::shared();
    if (!screens.aiAvatarCrop || !screens.aiAvatarResult) {
        reportFeatureUnavailable("AI avatar");
        return;
    }
    std::weak_ptr<ui::ViewController> remembered;
    if (!root->viewControllers().empty())
        remembered = root->viewControllers().back();
    auto picker = makePicker(photos::SampleType::avatar, std::nullopt, from);
    picker->isAIAvatar = true;
    picker->needFace = item.needFace.value_or(false);
    std::weak_ptr<ui::NavigationController> weakRoot = root;
    auto firstPick = std::make_shared<bool>(true);
    picker->avatarPickerComplete = [weakRoot, firstPick, key, remembered,
                                    item](PhotoPickerViewController& from, Image photo,
                                          std::optional<gfx::Rect> face) {
        auto root = weakRoot.lock();
        const auto& make = FeatureScreens::shared().aiAvatarCrop;
        if (!photo || !root || !make)
            return;
        if (key)
            countFirstPick(*firstPick, *key);
        FeatureScreens::AvatarCrop crop{
            std::move(photo), *item.styleID, *item.prompt, face, item.isHairStyle.value_or(false),
            from.needFace};
        auto screen =
            make(std::move(crop), [weakRoot, remembered, item](FeatureScreens::AvatarGenerated generated) {
                auto root = rootNavigationController();
                const auto& makeResult = FeatureScreens::shared().aiAvatarResult;
                if (!root || !makeResult)
                    return;
                auto wrapper = makeResult(item, std::move(generated));
                if (!wrapper)
                    return;
                root->present(wrapper, true, [weakRoot, remembered] {
                    if (auto stack = weakRoot.lock())
                        popTo(remembered.lock().get(), *stack);
                });
            });
        if (screen)
            root->pushViewController(screen, true);
    };
    placePicker(picker, replaceStack, animated, isTemplateList, *root);
}

void OperationEntryRoutes::openTemplates(bool animated) {
    auto root = rootNavigationController();
    if (!root)
        return;
    if (!root->viewControllers().empty() && isTemplateList(*root->viewControllers().back()))
        return;
    if (!isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        return;
    }
    auto delegate =
        std::dynamic_pointer_cast<foundation::AppDelegate>(ui::Application::shared().delegate().lock());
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
