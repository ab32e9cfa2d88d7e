#include <home/FeatureScreens.h>
#include <home/HomeViewController.h>
#include <home/Startup.h>

#include <ai/EnhancerViewController.h>
#include <ai/RemoveObjectsViewController.h>
#include <ai/Startup.h>

#include <foundation/BaseNavigationController.h>
#include <foundation/ads/GADManager.h>

#include <ui/ModalPresentationStyle.h>

#include <materials/Managers/MaterialResourcesManager.h>

namespace home {

namespace {

std::shared_ptr<ui::ViewController> inNavigation(std::shared_ptr<ui::ViewController> screen) {
    auto navigation = ui::make<foundation::BaseNavigationController>(std::move(screen));
    navigation->setNavigationBarHidden(true, false);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    return navigation;
}

} // namespace

void registerStartup() {
    // The version check and the template gallery come with their own areas.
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
    FeatureScreens::shared() = std::move(screens);
    ai::registerStartup();
}

foundation::AppDelegate::Launch launch() {
    foundation::AppDelegate::Launch launch;
    launch.homeScreen = [] { return ui::make<HomeViewController>(); };
    launch.startAds = [] { foundation::GADManager::start(false); };
    launch.downloadTemplateList = [] {
        materials::MaterialResourcesManager::shared().downloadTemplateList();
    };
    return launch;
}

} // namespace home
