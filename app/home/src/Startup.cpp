#include <home/FeatureScreens.h>
#include <home/Guide/GuidePageViewController.h>
#include <home/HomeRouteServices.h>
#include <home/HomeViewController.h>
#include <home/MoreTools/MoreToolsView.h>
#include <home/NewVersion/NewVersionViewController.h>
#include <home/OperationEntryRoutes.h>
#include <home/Settings/FeedbackMailViewController.h>
#include <home/Settings/SettingController.h>
#include <home/Startup.h>
#include <home/Template/TemplateListVC.h>

#include <ai/EnhancerViewController.h>
#include <ai/RemoveObjectsViewController.h>
#include <ai/Startup.h>
#include <ai/background/AIBackgroundResizeViewController.h>
#include <ai/background/AIBackgroundResultViewController.h>
#include <ai/expand/AIExpandViewController.h>

#include <avatar/AIAvatarCropViewController.h>
#include <avatar/AIAvatarResultPresent.h>
#include <avatar/AIGenerateResultViewController.h>
#include <avatar/Startup.h>

#include <cutout/CoreMLManager.h>

#include <help/AIExpandGuideViewController.h>
#include <help/EnhancerGuideViewController.h>
#include <help/RemoveObjectsGuideViewController.h>

#include <foundation/HomeServices.h>
#include <foundation/InstantiateViewController.h>
#include <foundation/ads/GADManager.h>

#include <materials/Managers/MaterialResourcesManager.h>

#include <gfx/Image.h>

namespace home {

namespace {

std::shared_ptr<ui::ViewController> inNavigation(std::shared_ptr<ui::ViewController> screen) {
    return OperationEntryRoutes::wrap(std::move(screen));
}

} // namespace

void registerStartup() {
    // Screens that are not built yet have no entry: their routes say so when tapped.
    FeatureScreens screens;
    screens.enhancer = [](std::shared_ptr<gfx::Image> photo, FeatureScreens::PhotoScreenDone done) {
        auto screen = ui::make<ai::EnhancerViewController>();
        screen->image = photo;
        screen->originalImage = photo;
        if (done) {
            screen->doneHandle = [done](ai::EnhancerViewController& from, std::shared_ptr<gfx::Image> image) {
                done(from, std::move(image));
            };
        }
        return inNavigation(screen);
    };
    screens.removeObjects = [](std::shared_ptr<gfx::Image> photo, FeatureScreens::PhotoScreenDone done) {
        auto screen = ui::make<ai::RemoveObjectsViewController>();
        screen->image = photo;
        screen->originalImage = photo;
        if (done) {
            screen->doneHandle = [done](ai::RemoveObjectsViewController& from,
                                        std::shared_ptr<gfx::Image> image) { done(from, std::move(image)); };
        }
        return inNavigation(screen);
    };
    screens.aiExpand = [](std::shared_ptr<gfx::Image> photo, FeatureScreens::PhotoScreenDone done) {
        auto screen = ui::make<ai::AIExpandViewController>();
        screen->originalImage = std::move(photo);
        if (done) {
            screen->doneHandle = [done](ai::AIExpandViewController& from, std::shared_ptr<gfx::Image> image) {
                done(from, std::move(image));
            };
        }
        return inNavigation(screen);
    };
    screens.aiBackgroundResize = [](std::shared_ptr<gfx::Image> photo,
                                    std::function<void(FeatureScreens::AIBackgroundGenerated)> done) {
        auto screen = ui::make<ai::AIBackgroundResizeViewController>();
        screen->image = std::move(photo);
        if (done) {
            screen->doneHandler = [done](ui::ViewController&, std::optional<std::vector<std::string>> urls,
                                         std::optional<std::string> prompt, std::optional<std::string> path,
                                         std::shared_ptr<gfx::Image> image,
                                         std::optional<std::string> ratio) {
                done({std::move(urls), prompt.value_or(std::string()), path.value_or(std::string()),
                      std::move(image), std::move(ratio)});
            };
        }
        return screen;
    };
    screens.aiBackgroundResult = [](std::shared_ptr<gfx::Image> photo, std::string aspect,
                                    std::string originalImagePath, std::string prompt,
                                    std::vector<std::string> urls) {
        // No storage name means none: the page then uploads the rendering again rather than naming nothing.
        auto path = originalImagePath.empty() ? std::nullopt : std::optional(std::move(originalImagePath));
        return inNavigation(ai::AIBackgroundResultViewController::make(
            std::move(photo), std::move(aspect), std::move(path), std::move(prompt), std::move(urls)));
    };
    screens.aiAvatarCrop = [](FeatureScreens::AvatarCrop crop,
                              std::function<void(FeatureScreens::AvatarGenerated)> generateComplete) {
        auto screen = ui::make<avatar::AIAvatarCropViewController>();
        screen->image = std::move(crop.photo);
        screen->avatarID = std::move(crop.avatarID);
        screen->defaultPrompt = std::move(crop.defaultPrompt);
        screen->faceRect = crop.faceRect;
        screen->isHairStyle = crop.isHairStyle;
        screen->needFace = crop.needFace;
        if (generateComplete) {
            screen->generateComplete = [generateComplete](avatar::AIAvatarProgressViewController&,
                                                          std::vector<std::string> urls,
                                                          std::shared_ptr<gfx::Image> cropped,
                                                          std::optional<std::string> path, int ratioIndex) {
                generateComplete(
                    {std::move(urls), std::move(cropped), path.value_or(std::string()), ratioIndex});
            };
        }
        return screen;
    };
    screens.aiAvatarResult = [](const materials::TemplateListItemModel& item,
                                FeatureScreens::AvatarGenerated generated) {
        auto present = std::make_shared<avatar::AIAvatarResultPresent>(
            std::move(generated.photo), std::move(generated.originalImagePath), item.prompt,
            std::move(generated.urls), std::nullopt, item.styleID.value_or(std::string()), item.categoryID,
            generated.ratioIndex);
        return inNavigation(ui::make<avatar::AIGenerateResultViewController>(std::move(present)));
    };
    screens.templateList = [](std::optional<std::string> selectedID,
                              const std::vector<materials::TemplateListModel>& sections) {
        auto gallery = ui::make<TemplateListVC>();
        gallery->selectedID = std::move(selectedID);
        gallery->setDataArray(sections);
        return gallery;
    };
    screens.isTemplateList = [](const ui::ViewController& controller) {
        return dynamic_cast<const TemplateListVC*>(&controller) != nullptr;
    };
    screens.removeObjectsIntro = [](ui::ViewController& host, std::function<void()> tryIt) {
        return help::RemoveObjectsGuideViewController::showIfNeeded(host, std::move(tryIt));
    };
    screens.aiExpandIntro = [](ui::ViewController& host, std::function<void()> tryIt) {
        return help::AIExpandGuideViewController::showIfNeeded(host, std::move(tryIt));
    };
    screens.enhancerIntro = [](ui::ViewController& host, std::function<void()> tryIt) {
        return help::EnhancerGuideViewController::showIfNeeded(host, std::move(tryIt));
    };
    screens.settings = [] { return foundation::instantiateViewController<SettingController>(); };
    screens.feedbackMail = [](const std::shared_ptr<ui::ViewController>& presenter,
                              std::vector<std::string> recipients) {
        if (presenter)
            sendFeedbackMail(*presenter, std::move(recipients));
    };
    screens.versionCheck = [](HomeViewController& home) { home.downloadVersionList(); };
    screens.newVersionPage = [] { return ui::make<NewVersionViewController>(); };
    screens.moreToolsView = [] { return ui::make<MoreToolsView>(); };
    FeatureScreens::shared() = std::move(screens);
    foundation::HomeServices::setShared(std::make_shared<HomeRouteServices>());
    ai::registerStartup();
    avatar::registerStartup();
}

foundation::AppDelegate::Launch launch() {
    foundation::AppDelegate::Launch launch;
    launch.homeScreen = [] { return ui::make<HomeViewController>(); };
    launch.guide = [](std::function<void()> completion) {
        auto guide = ui::make<GuidePageViewController>();
        guide->complete = std::move(completion);
        return guide;
    };
    launch.startAds = [] { foundation::GADManager::start(false); };
    launch.downloadTemplateList = [] {
        materials::MaterialResourcesManager::shared().downloadTemplateList();
    };
    // The first cutout should not wait for the models: they load in the background from the start.
    launch.afterFirstFrame = [] { cutout::CoreMLManager::preloadSegmentation(); };
    return launch;
}

} // namespace home
