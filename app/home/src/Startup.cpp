#include <home/FeatureScreens.h>
#include <home/HomeViewController.h>
#include <home/Startup.h>

#include <foundation/ads/GADManager.h>

#include <materials/Managers/MaterialResourcesManager.h>

namespace home {

void registerStartup() {
    // Nothing the home reaches is built yet: the version check and the template gallery come with
    // their own areas.
    FeatureScreens::shared() = FeatureScreens{};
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
