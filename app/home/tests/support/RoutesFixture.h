#pragma once

// The app's single navigation stack in a headless window, for the feature routes and the home actions: an
// application delegate whose window holds [home] in a navigation controller, the program's configuration
// over a manual reachability source, and FeatureScreens filled with plain test screens that record what
// they were given. Include it in one test program only: it defines the program's home folder.

#include "HomeFixture.h"

#include <home/FeatureScreens.h>
#include <home/FeatureUnavailable.h>
#include <home/HomeRouteServices.h>
#include <home/OperationEntryRoutes.h>

#include <photos/Interfaces.h>
#include <photos/PhotoPickerViewController.h>

#include <ai/Interfaces.h>
#include <cutout/AICutout.h>
#include <cutout/CoreMLManager.h>
#include <cutout/CutoutController.h>
#include <cutout/PortraitMaskSource.h>
#include <cutout/StepHistory.h>
#include <editor/Interfaces.h>
#include <text/Interfaces.h>

#include <foundation/AppConfig.h>
#include <foundation/AppDelegate.h>
#include <foundation/HomeServices.h>
#include <foundation/LanguageUtil.h>
#include <foundation/MoreToolsView.h>
#include <foundation/testing/ProgramConfig.h>

#include <ui/Application.h>
#include <ui/Constraint.h>
#include <ui/NavigationController.h>
#include <ui/ProgressHUD.h>

#include <net/ManualReachabilitySource.h>
#include <net/Reachability.h>

#include <core/NotificationCenter.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <gfx/Image.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hometest {

using home::FeatureScreens;
using home::OperationEntryRoutes;
using photos::PhotoPickerViewController;

// One home for the program: the standard defaults and the program's configuration keep the folder they
// first saw.
inline const testkit::TemporaryFolder& programHome() {
    static const testkit::TemporaryFolder folder = testkit::TemporaryFolder::asHome();
    return folder;
}

// The reachability source behind the program's AppConfig (reachable at start), made in the program's home.
inline net::ManualReachabilitySource& programReachability() {
    programHome();
    return foundation::testing::programReachability();
}

// The on-device segmentation of the cutout screen, answering at once that it found no person: the
// routes only need the screen, not its mask.
class NoPersonMasks final : public cutout::PortraitMaskSource {
public:
    void maskForImage(std::shared_ptr<const gfx::Image>, Completion complete) override {
        std::thread([complete = std::move(complete)] { complete(nullptr); }).join();
    }
};

// A plain screen standing for a feature screen of another area; it keeps what its maker was given.
class TestScreen : public ui::ViewController {
public:
    explicit TestScreen(std::string name) : name(std::move(name)) {}

    std::string name;
    std::shared_ptr<gfx::Image> photo;
    // The route's done handler, called as the feature screen would.
    std::function<void()> done;
    // Template gallery.
    std::optional<std::string> selectedID;
    std::vector<TemplateListModel> sections;
    // AI background.
    std::function<void(FeatureScreens::AIBackgroundGenerated)> backgroundDone;
    std::string aspect;
    std::vector<std::string> urls;
    // AI avatar.
    FeatureScreens::AvatarCrop crop;
    std::function<void(FeatureScreens::AvatarGenerated)> generateComplete;
    std::optional<TemplateListItemModel> item;
};

class TestTemplateList : public TestScreen {
public:
    using TestScreen::TestScreen;
};

class RoutesTest : public testkit::ScreenTest {
protected:
    RoutesTest() {
        programReachability();
        setReachable(true);
        foundation::registerInterfaces();
        photos::registerInterfaces();
        text::registerInterfaces();
        ai::registerInterfaces();
        editor::registerInterfaces();
        home::registerInterfaces();
        cutout::AICutout::setCoreMLManagerFactory(
            [] { return std::make_shared<cutout::CoreMLManager>(std::make_shared<NoPersonMasks>()); });
        for (const char* key :
             {"RemoveObjects", "AIEnhancer", "kAIExpandRouter", "AIBackground", "kHomeKitsFilterID"}) {
            standard().removeObject(std::string(key) + "_usageCount");
            standard().removeObject(std::string(key) + "_clickCount");
        }
        standard().setBool("kHasShowGuide", true);
        // Lists and thumbnails go to a closed loopback port: refused at once, never a name lookup.
        standard().setString("kResourceHost", "http://127.0.0.1:9/");
        installScreens();
        foundation::HomeServices::setShared(std::make_shared<home::HomeRouteServices>());
        m_reloads = core::NotificationCenter::defaultCenter().addObserver(
            "kReloadHomeCollectionView", [this](const core::Notification&) { ++reloads; });

        foundation::AppDelegate::Launch launch;
        launch.homeScreen = [this] {
            home = ui::make<TestHome>(home::HomeViewController::Dependencies{},
                                      programHome() / "configure" / "template.json", std::nullopt);
            return home;
        };
        delegate = std::make_shared<foundation::AppDelegate>(std::move(launch), host().windowPointer());
        ui::Application::shared().setDelegate(delegate);
        delegate->setupWindow();
        settle();
        // The home's start-up prompts (consent, then tracking, then the button's lift and its banner) take
        // turns of their own: let them end here, or their banner request lands in the test.
        EXPECT_TRUE(runUntil([this] {
            return home && home->bottomButtonBottomConstraint &&
                   home->bottomButtonBottomConstraint->constant() ==
                       -home::HomeViewController::kBottomButtonLift;
        }));
    }

    ~RoutesTest() override {
        ui::ProgressHUD::dismiss();
        cutout::AICutout::setCoreMLManagerFactory({});
        FeatureScreens::shared() = {};
        foundation::HomeServices::setShared(nullptr);
        ui::Application::shared().setDelegate({});
    }

    static core::UserDefaults& standard() { return core::UserDefaults::standard(); }
    std::int64_t counter(const std::string& name) { return standard().integerForKey(name).value_or(0); }

    void setReachable(bool reachable) {
        programReachability().setReachable(reachable);
        EXPECT_TRUE(runUntil([&] { return foundation::AppConfig::shared().isReachable() == reachable; }));
    }

    ui::NavigationController& root() { return *delegate->navigationController(); }

    // Moves the clock until the screen's automatic cut-out is drawn and its step written (the loading
    // view goes on the screen's clock); false when it does not finish within 20 clock seconds.
    bool untilCutOut(cutout::CutoutController& screen) {
        auto cutOut = [&] {
            return !screen.aiCutout().aiLoadingView() && screen.canvas().history().pendingWrites() == 0;
        };
        for (int i = 0; i < 400 && !cutOut(); ++i) {
            runUntil(cutOut, 0.05);
            advance(0.05);
        }
        return cutOut();
    }

    // The root stack by names: "home", "picker", a test screen's name, else the class name.
    std::vector<std::string> stack() {
        std::vector<std::string> names;
        for (const auto& controller : root().viewControllers())
            names.push_back(nameOf(*controller));
        return names;
    }
    static std::string nameOf(const ui::ViewController& controller) {
        if (dynamic_cast<const home::HomeViewController*>(&controller))
            return "home";
        if (dynamic_cast<const PhotoPickerViewController*>(&controller))
            return "picker";
        if (const auto* screen = dynamic_cast<const TestScreen*>(&controller))
            return screen->name;
        return controller.className();
    }

    std::shared_ptr<PhotoPickerViewController> picker() {
        if (root().viewControllers().empty())
            return nullptr;
        return std::dynamic_pointer_cast<PhotoPickerViewController>(root().viewControllers().back());
    }

    // What the root stack presents: the root screen of the presented navigation controller (or itself).
    ui::ViewController* presented() {
        ui::ViewController* top = root().presentedViewController();
        if (auto* navigation = dynamic_cast<ui::NavigationController*>(top);
            navigation && !navigation->viewControllers().empty())
            return navigation->viewControllers().front().get();
        return top;
    }
    std::string presentedName() { return presented() ? nameOf(*presented()) : std::string(); }

    // The status of the toast on screen, or empty.
    static std::string toast() {
        auto hud = ui::ProgressHUD::current();
        return hud && ui::ProgressHUD::isVisible() ? hud->status() : std::string();
    }
    static std::string unavailableText() {
        return foundation::LanguageUtil::stringWithKey("feature_not_available");
    }
    static std::string offlineText() {
        return foundation::LanguageUtil::stringWithKey("network_unavailable_topic");
    }

    static std::shared_ptr<gfx::Image> photo(int width = 40, int height = 30) {
        return gfx::Image::fromPixels(
            gfx::Image::Format::RGBA8, width, height,
            std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 4, 180), 0, true);
    }

    // Hands `image` to the picker on top of the stack as a pick of the user, and lets it arrive.
    void pick(std::shared_ptr<gfx::Image> image = photo()) {
        auto top = picker();
        ASSERT_TRUE(top);
        top->handlePickedImage(std::move(image), false);
        // The picker hands the photo over on a later turn; then the screen it opens comes up.
        runTurns(2);
        settle();
    }

    // The test screen made last under `name`.
    std::shared_ptr<TestScreen> made(const std::string& name) {
        for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
            if ((*it)->name == name)
                return *it;
        }
        return nullptr;
    }

    void installScreens() {
        FeatureScreens table;
        auto photoScreen = [this](std::string name) {
            return [this, name](std::shared_ptr<gfx::Image> image, FeatureScreens::PhotoScreenDone done) {
                auto screen = keep(ui::make<TestScreen>(name));
                screen->photo = image;
                std::weak_ptr<TestScreen> weak = screen;
                screen->done = [weak, done, image] {
                    if (auto self = weak.lock())
                        done(*self, image);
                };
                return OperationEntryRoutes::wrap(screen);
            };
        };
        table.removeObjects = photoScreen("remove");
        table.enhancer = photoScreen("enhance");
        table.aiExpand = photoScreen("expand");
        table.aiBackgroundResize = [this](std::shared_ptr<gfx::Image> image,
                                          std::function<void(FeatureScreens::AIBackgroundGenerated)> done) {
            auto screen = keep(ui::make<TestScreen>("resize"));
            screen->photo = image;
            screen->backgroundDone = std::move(done);
            return screen;
        };
        table.aiBackgroundResult = [this](std::shared_ptr<gfx::Image> image, std::string aspect, std::string,
                                          std::string, std::vector<std::string> urls) {
            auto screen = keep(ui::make<TestScreen>("background result"));
            screen->photo = image;
            screen->aspect = std::move(aspect);
            screen->urls = std::move(urls);
            return OperationEntryRoutes::wrap(screen);
        };
        table.aiAvatarCrop = [this](FeatureScreens::AvatarCrop crop,
                                    std::function<void(FeatureScreens::AvatarGenerated)> complete) {
            auto screen = keep(ui::make<TestScreen>("crop"));
            screen->crop = std::move(crop);
            screen->generateComplete = std::move(complete);
            return screen;
        };
        table.aiAvatarResult = [this](const TemplateListItemModel& item,
                                      FeatureScreens::AvatarGenerated generated) {
            auto screen = keep(ui::make<TestScreen>("avatar result"));
            screen->item = item;
            screen->urls = generated.urls;
            return OperationEntryRoutes::wrap(screen);
        };
        table.templateList = [this](std::optional<std::string> selectedID,
                                    const std::vector<TemplateListModel>& sections) {
            auto screen = ui::make<TestTemplateList>("list");
            keep(screen);
            screen->selectedID = std::move(selectedID);
            screen->sections = sections;
            return screen;
        };
        table.isTemplateList = [](const ui::ViewController& controller) {
            return dynamic_cast<const TestTemplateList*>(&controller) != nullptr;
        };
        table.settings = [this] { return keep(ui::make<TestScreen>("settings")); };
        table.newVersionPage = [this] { return keep(ui::make<TestScreen>("new version")); };
        auto popup = [this](std::string name) {
            return [this, name](ui::ViewController&, std::function<void()> tryIt) {
                if (shownPopups.count(name))
                    return false;
                shownPopups[name] = std::move(tryIt);
                return true;
            };
        };
        table.removeObjectsIntro = popup("remove");
        table.aiExpandIntro = popup("expand");
        table.enhancerIntro = popup("enhance");
        table.feedbackMail = [this](const std::shared_ptr<ui::ViewController>&, std::vector<std::string> to) {
            mails.push_back(std::move(to));
        };
        FeatureScreens::shared() = std::move(table);
    }

    template <typename Screen> std::shared_ptr<Screen> keep(std::shared_ptr<Screen> screen) {
        screens.push_back(screen);
        return screen;
    }

    std::shared_ptr<foundation::AppDelegate> delegate;
    std::shared_ptr<TestHome> home;
    std::vector<std::shared_ptr<TestScreen>> screens;
    // The popups that showed, with their try actions.
    std::map<std::string, std::function<void()>> shownPopups;
    std::vector<std::vector<std::string>> mails;
    int reloads{0};
    testkit::RecordedAnalytics analytics;

private:
    core::NotificationCenter::Token m_reloads;
};

} // namespace hometest
