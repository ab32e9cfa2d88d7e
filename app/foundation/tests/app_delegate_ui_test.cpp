/*
 * Runs `AppDelegate::didFinishLaunching` with injected callbacks and checks what a launch does, in
 * which order, and what it leaves behind. The callbacks append their names to `steps` and take
 * snapshots of files, defaults and the root screen at the moment they are called, because the
 * final state alone would not show the order. Repeated launches in one test share the window, the
 * user defaults and the documents folder, while the delegate and the configuration are made anew.
 * The tests cover the guide, the copying of built-in shapes, the choice of appearance, the start
 * of the template download and the work after the first frame.
 */
#include <foundation/AppConfig.h>
#include <foundation/AppDelegate.h>
#include <foundation/EventAnalytics.h>
#include <foundation/FilePath.h>
#include <foundation/StatusConfig.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/NavigationController.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using foundation::AppDelegate;
namespace fs = std::filesystem;

// The same name forms the bundle resource, the copied file and the flag key, so it has to match
// what the delegate uses. The number is not padded: 1 gives "shape_basic_1".
std::string shapeName(int i) {
    return "shape_basic_" + std::to_string(i);
}

// Launches of the app in one process: each launch gets a fresh delegate and configuration over the same
// user defaults and documents folder, as a new process would.
class AppDelegateTest : public testkit::ScreenTest {
protected:
    // Members are initialized before this body runs, so `defaults` already exists when its pointer
    // is handed to the process-wide analytics.
    AppDelegateTest() {
        foundation::EventAnalytics::setUserDefaults(defaults.get());
        foundation::EventAnalytics::removeAllFlows();
    }
    // This body runs before the members are destroyed, so the analytics lets go of `defaults`
    // while the object is still alive.
    ~AppDelegateTest() override {
        core::Logger::closeLogFile();
        foundation::EventAnalytics::setUserDefaults(nullptr);
    }

    // The makers record when they run; the guide keeps its completion for the test to call.
    AppDelegate::Launch launchWithGuide(bool guide = true) {
        AppDelegate::Launch launch;
        launch.defaults = defaults.get();
        launch.homeScreen = [this] {
            steps.push_back("home");
            return ui::make<ui::ViewController>();
        };
        if (guide) {
            launch.guide = [this](std::function<void()> completion) {
                steps.push_back("guide");
                guideDone = std::move(completion);
                guideScreen = ui::make<ui::ViewController>();
                return guideScreen;
            };
        }
        // The log file and the open count are sampled here because both must be ready before the
        // services are configured; reading them after the launch would prove nothing about that.
        launch.configureServices = [this] {
            steps.push_back("services");
            logExistedAtServices = core::FileManager::fileExists(foundation::FilePath::logPath());
            openCountAtServices = foundation::StatusConfig(*defaults).openCount();
        };
        launch.startAds = [this] { steps.push_back("ads"); };
        // The configuration is created on the first request and reused afterwards, so
        // "configuration" is recorded once per launch however often the delegate asks.
        launch.configuration = [this]() -> foundation::AppConfig& {
            if (!config) {
                steps.push_back("configuration");
                config = foundation::AppConfig::create(
                    {defaults.get(), core::Bundle::main(), nullptr, nullptr, {}});
            }
            return *config;
        };
        // Looks at the shapes, the appearance and the root screen as the download starts, which
        // lets a test place that call among the other steps.
        launch.downloadTemplateList = [this] {
            steps.push_back("download");
            shapesAtDownload = core::FileManager::fileExists(shapeFile(1));
            appearanceStoredAtDownload = defaults->integerForKey("kAppearanceKey").has_value();
            rootAtDownload = window().rootViewController();
        };
        return launch;
    }

    // Everything a real restart would lose is dropped first. Resetting `config` matters most:
    // otherwise the callback would return the old configuration, and the version stored by the
    // earlier launch would not be read.
    std::shared_ptr<AppDelegate> launch(AppDelegate::Launch launch) {
        steps.clear();
        config.reset();
        foundation::EventAnalytics::removeAllFlows();
        auto delegate = std::make_shared<AppDelegate>(std::move(launch), host().windowPointer());
        // A fatal assertion cannot be used in a function that returns a value, so a failure is
        // only recorded here and the launch goes on.
        EXPECT_TRUE(delegate->didFinishLaunching());
        settle();
        return delegate;
    }

    static fs::path shapeFile(int i) {
        return core::FileManager::documentsDirectory() / "Cutout" / "Shape" / (shapeName(i) + ".svg");
    }
    // A missing flag and a stored false both read as false.
    bool flag(int i) const { return defaults->boolForKey("cutout_shape_" + shapeName(i)).value_or(false); }

    // Declared before `defaults`, whose file lies inside this folder, so the folder is there first
    // and goes last.
    testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    std::unique_ptr<core::UserDefaults> defaults =
        std::make_unique<core::UserDefaults>(home / "defaults.json");
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<foundation::AppConfig> config;
    std::vector<std::string> steps;
    std::function<void()> guideDone;
    std::shared_ptr<ui::ViewController> guideScreen;
    // The snapshots start with the value their test does not expect, so a callback that never ran
    // fails the check instead of passing by accident.
    bool logExistedAtServices{false};
    std::int64_t openCountAtServices{0};
    bool shapesAtDownload{true};
    bool appearanceStoredAtDownload{true};
    std::shared_ptr<ui::ViewController> rootAtDownload;
};

TEST_F(AppDelegateTest, FirstLaunchRunsEveryStepInOrder) {
    auto delegate = launch(launchWithGuide());

    // The home screen is made before the guide, even though the guide is what is shown first.
    EXPECT_EQ(steps,
              (std::vector<std::string>{"services", "ads", "configuration", "home", "guide", "download"}));
    EXPECT_TRUE(logExistedAtServices);
    // The launch has already been counted when the services are configured, so the first launch
    // reads 1, not 0.
    EXPECT_EQ(openCountAtServices, 1);
    // The guide is the root while the download starts; appearance and shapes come after it.
    EXPECT_EQ(rootAtDownload, guideScreen);
    EXPECT_FALSE(shapesAtDownload);
    EXPECT_FALSE(appearanceStoredAtDownload);
    // Appearance 0 is stored explicitly and leaves the window following the system style.
    EXPECT_EQ(defaults->integerForKey("kAppearanceKey"), 0);
    EXPECT_EQ(window().overrideUserInterfaceStyle(), gfx::UserInterfaceStyle::Unspecified);
    for (int i = 1; i <= AppDelegate::kBuiltInShapeCount; ++i) {
        EXPECT_TRUE(core::FileManager::fileExists(shapeFile(i))) << i;
        EXPECT_TRUE(flag(i)) << i;
    }
    // A literal number, unlike the loop above that follows the constant, so a 33rd copied shape
    // would be noticed.
    EXPECT_FALSE(core::FileManager::fileExists(shapeFile(33)));
    auto names = analytics.names();
    // Stops the test on an empty list, since `back()` needs at least one element.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "NewUser");
    EXPECT_EQ(analytics.events().back().parameters.at("Content"), "Open");

    // The guide's completion puts the home in place.
    ASSERT_TRUE(guideDone);
    // Until this call the guide is the root; the completion replaces it with the navigation
    // controller that holds the home screen.
    guideDone();
    EXPECT_EQ(window().rootViewController(), delegate->navigationController());
    ASSERT_TRUE(delegate->navigationController());
    EXPECT_EQ(delegate->navigationController()->viewControllers().front(), delegate->homeVC());
    EXPECT_TRUE(delegate->navigationController()->isNavigationBarHidden());
}

TEST_F(AppDelegateTest, TheWorkAfterTheFirstFrameRunsOnceInTheFirstDisplayPhase) {
    // Which phases of the turn had run when the work ran: only the display phase comes after the layout.
    std::vector<core::TurnPhase> phasesSeen, phasesAtWork;
    int runs = 0;
    auto withWork = launchWithGuide();
    // Copies the phases seen so far. Work done in the input or layout phase could not yet have
    // seen both of them.
    withWork.afterFirstFrame = [&] {
        ++runs;
        phasesAtWork = phasesSeen;
    };
    std::vector<std::uint64_t> observers;
    for (auto phase : {core::TurnPhase::Input, core::TurnPhase::Layout})
        observers.push_back(
            core::RunLoop::main().addObserver(phase, [&, phase] { phasesSeen.push_back(phase); }));
    // The `launch` helper is not used here because it settles the run loop, which would run the
    // work before the check that it has not run yet.
    steps.clear();
    auto delegate = std::make_shared<AppDelegate>(std::move(withWork), host().windowPointer());
    ASSERT_TRUE(delegate->didFinishLaunching());
    EXPECT_EQ(runs, 0);

    runTurns(1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(phasesAtWork, (std::vector<core::TurnPhase>{core::TurnPhase::Input, core::TurnPhase::Layout}));
    // Further turns have display phases too, and the work must not be repeated in them.
    runTurns(3);
    EXPECT_EQ(runs, 1);
    // The observers refer to local variables of this test, so they must be gone from the shared
    // run loop before it returns.
    for (auto id : observers)
        core::RunLoop::main().removeObserver(id);
}

TEST_F(AppDelegateTest, SecondLaunchCopiesNothingShowsHomeAndDownloadsNothing) {
    launch(launchWithGuide());
    // The guide made by the fixture does not record that it was seen, so the test sets the flag
    // itself; with it set, both the guide and the download are left out.
    defaults->setBool("kHasShowGuide", true);
    // A flag removed while its file stays shows that nothing is written for present shapes.
    defaults->removeObject("cutout_shape_" + shapeName(7));
    // The write time is the evidence that the file is not copied a second time.
    auto before = fs::last_write_time(shapeFile(3));

    auto delegate = launch(launchWithGuide());

    EXPECT_EQ(steps, (std::vector<std::string>{"services", "ads", "configuration", "home"}));
    EXPECT_EQ(openCountAtServices, 2);
    EXPECT_EQ(window().rootViewController(), delegate->navigationController());
    // The presence of the file decides whether a shape is copied, not its flag: shape 7 still has
    // its file, so its missing flag is not restored.
    EXPECT_FALSE(flag(7));
    EXPECT_EQ(fs::last_write_time(shapeFile(3)), before);
}

// Shape 5 loses its file and its flag, shape 6 only its flag. Just the missing file leads to a
// copy, and a flag is set only along with a copy, so 5 gets its flag back and 6 does not.
TEST_F(AppDelegateTest, ADeletedShapeIsCopiedAgainAlone) {
    launch(launchWithGuide());
    fs::remove(shapeFile(5));
    defaults->removeObject("cutout_shape_" + shapeName(5));
    defaults->removeObject("cutout_shape_" + shapeName(6));

    launch(launchWithGuide());

    EXPECT_TRUE(core::FileManager::fileExists(shapeFile(5)));
    EXPECT_TRUE(flag(5));
    EXPECT_FALSE(flag(6));
}

TEST_F(AppDelegateTest, AFailedCopyLeavesItsFlagUnsetAndTheLaunchGoesOn) {
    // A bundle holding only the first shape.
    testkit::TemporaryFolder bundleFolder;
    auto source = core::Bundle::main().path(shapeName(1), "svg", "Shape/Basic");
    ASSERT_TRUE(source);
    fs::create_directories(bundleFolder / "Shape" / "Basic");
    fs::copy_file(*source, bundleFolder / "Shape" / "Basic" / (shapeName(1) + ".svg"));
    auto withOneShape = launchWithGuide();
    // Only the bundle the delegate copies from is replaced; the configuration callback still uses
    // the main bundle.
    withOneShape.bundle = core::Bundle(bundleFolder.path());

    launch(std::move(withOneShape));

    EXPECT_TRUE(flag(1));
    EXPECT_TRUE(core::FileManager::fileExists(shapeFile(1)));
    for (int i = 2; i <= AppDelegate::kBuiltInShapeCount; ++i) {
        EXPECT_FALSE(flag(i)) << i;
        EXPECT_FALSE(core::FileManager::fileExists(shapeFile(i))) << i;
    }
    // "NewUser" is the last event of a complete first launch as well, so finding it here shows
    // that the failed copies did not cut the launch short.
    ASSERT_FALSE(analytics.names().empty());
    EXPECT_EQ(analytics.names().back(), "NewUser");
}

TEST_F(AppDelegateTest, AnUpdateWithoutAStoredVersionAfterTheGuideForcesLightOnEveryWindow) {
    // The guide is marked as seen while no version is stored. In that state the launch replaces
    // the stored appearance 2 with 1, the light style.
    defaults->setBool("kHasShowGuide", true);
    defaults->setInteger("kAppearanceKey", 2);
    // The window exists before the launch, so it shows that the style reaches more than the
    // delegate's own window.
    auto second = ui::make<ui::Window>(gfx::Rect{0, 0, 100, 100});

    launch(launchWithGuide());

    ASSERT_TRUE(config);
    EXPECT_EQ(config->appearance(), 1);
    EXPECT_EQ(defaults->integerForKey("kAppearanceKey"), 1);
    EXPECT_EQ(window().overrideUserInterfaceStyle(), gfx::UserInterfaceStyle::Light);
    EXPECT_EQ(second->overrideUserInterfaceStyle(), gfx::UserInterfaceStyle::Light);

    // Once a version is stored, the stored appearance holds.
    defaults->setInteger("kAppearanceKey", 2);
    // The launch before this one stored a version, so the stored 2 is kept this time and gives the
    // dark style.
    launch(launchWithGuide());
    EXPECT_EQ(config->appearance(), 2);
    EXPECT_EQ(window().overrideUserInterfaceStyle(), gfx::UserInterfaceStyle::Dark);
}

// The guide notes itself seen as it appears, within the launch: a first launch still follows the system.
TEST_F(AppDelegateTest, AFirstLaunchFollowsTheSystemThoughItsGuideIsSeenAtOnce) {
    // Sets the seen flag as soon as the guide appears, which happens inside the launch and not
    // after it.
    class NotingGuide : public ui::ViewController {
    public:
        explicit NotingGuide(core::UserDefaults& defaults) : m_defaults(defaults) {}
        void viewDidAppear(bool animated) override {
            ui::ViewController::viewDidAppear(animated);
            m_defaults.setBool("kHasShowGuide", true);
        }

    private:
        core::UserDefaults& m_defaults;
    };
    auto launching = launchWithGuide();
    launching.guide = [this](std::function<void()> completion) {
        guideDone = std::move(completion);
        guideScreen = ui::make<NotingGuide>(*defaults);
        return guideScreen;
    };
    launch(std::move(launching));
    // Confirms that the flag really was set during the launch; without that the checks below would
    // prove nothing.
    ASSERT_EQ(defaults->boolForKey("kHasShowGuide"), true) << "the guide showed";
    // The flag is now set and the launch began without a stored version, the pair that forced
    // light in the test before. The result is still 0, so a flag set during the launch must not
    // count.
    EXPECT_EQ(config->appearance(), 0);
    EXPECT_EQ(defaults->integerForKey("kAppearanceKey"), 0);
    EXPECT_EQ(window().overrideUserInterfaceStyle(), gfx::UserInterfaceStyle::Unspecified);

    // The next launch has a stored version: the stored choice holds.
    launch(launchWithGuide());
    EXPECT_EQ(config->appearance(), 0);
    EXPECT_EQ(window().overrideUserInterfaceStyle(), gfx::UserInterfaceStyle::Unspecified);
}

// With no guide to show, home becomes the root at once. The download still starts, so it does not
// depend on a guide being supplied.
TEST_F(AppDelegateTest, WithoutAGuideAFirstLaunchShowsHomeAndStillDownloads) {
    auto delegate = launch(launchWithGuide(false));

    EXPECT_EQ(steps, (std::vector<std::string>{"services", "ads", "configuration", "home", "download"}));
    EXPECT_EQ(window().rootViewController(), delegate->navigationController());
    // Showing home directly does not mark the guide as seen; the flag stays absent rather than
    // false.
    EXPECT_FALSE(defaults->boolForKey("kHasShowGuide").has_value());
}

} // namespace
