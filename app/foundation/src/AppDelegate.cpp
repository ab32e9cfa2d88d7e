/*
 * Runs the app's launch: logging, services, configuration, the first window, appearance and the
 * built-in shapes. The Launch value supplies the screens, service hooks and stores, and most of
 * its hooks may be left empty, in which case a default is used or the step is skipped.
 * didFinishLaunching fixes the order of the steps, several of which rely on earlier ones. State
 * that must last between launches is kept in the user defaults.
 */
#include <foundation/AppConfig.h>
#include <foundation/AppDelegate.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/EventAnalytics.h>
#include <foundation/FilePath.h>
#include <foundation/LeftoverFileCleaner.h>
#include <foundation/NewUser.h>
#include <foundation/StatusConfig.h>

#include <ui/Application.h>
#include <ui/Window.h>

#include <services/Analytics.h>
#include <services/CrashReporter.h>

#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <cstdint>
#include <memory>
#include <string>

namespace foundation {

namespace {

constexpr const char* kHasShowGuide = "kHasShowGuide";
constexpr const char* kShapeFlagPrefix = "cutout_shape_";
constexpr const char* kShapePrefix = "shape_basic_";

} // namespace

AppDelegate::AppDelegate(Launch launch, std::shared_ptr<ui::Window> window)
    : m_launch(std::move(launch)), m_window(std::move(window)) {}

AppDelegate::~AppDelegate() = default;

core::UserDefaults& AppDelegate::defaults() const {
    return m_launch.defaults ? *m_launch.defaults : core::UserDefaults::standard();
}

// A supplied function is called again on each use, so it should return the same object every time.
AppConfig& AppDelegate::configuration() const {
    return m_launch.configuration ? m_launch.configuration() : AppConfig::shared();
}

bool AppDelegate::didFinishLaunching() {
    // The log file is set first so that messages from the later steps reach it.
    core::Logger::setLogFile(FilePath::logPath());
    LeftoverFileCleaner::start(LeftoverFileCleaner::standardFolders());
    StatusConfig status(defaults());
    status.setOpenCount(status.openCount() + 1);
    setupServices();
    // Called for its effect: the shared configuration is created on first use, which records the
    // version and starts the remote fetch. It comes after setupServices, so the services are
    // configured by then.
    configuration();
    // As the launch found it: the guide notes itself seen as soon as it shows, inside setupWindow.
    const bool guideSeen = defaults().boolForKey(kHasShowGuide).value_or(false);
    setupWindow();
    applyAppearance(guideSeen);
    moveShapeSvg();
    EventAnalytics::track(NewUser{"Open"});
    startAfterFirstFrame();
    return true;
}

void AppDelegate::startAfterFirstFrame() {
    if (!m_launch.afterFirstFrame)
        return;
    // The host's display observer was added before launching, so it draws the frame before this runs.
    auto id = std::make_shared<std::uint64_t>(0);
    *id = core::RunLoop::main().addObserver(core::TurnPhase::Display, [id, work = m_launch.afterFirstFrame] {
        core::RunLoop::main().removeObserver(*id);
        work();
    });
}

void AppDelegate::setupServices() {
    // The WebP and SVG decoders are part of the image library here: nothing to register.
    if (m_launch.configureServices) {
        m_launch.configureServices();
    } else {
        services::Analytics::configure();
        services::CrashReporter::configure();
    }
    if (m_launch.startAds)
        m_launch.startAds();
}

void AppDelegate::setupWindow() {
    if (!m_window || !m_launch.homeScreen)
        return;
    auto home = m_launch.homeScreen();
    auto navigation = ui::make<BaseNavigationController>(home);
    navigation->setNavigationBarHidden(true, false);
    m_navigation = navigation;
    // Once the guide has been seen, the home navigation becomes the root directly. Otherwise the
    // navigation is already built but waits inside the guide's closure, which puts it in the
    // window when the guide finishes.
    if (defaults().boolForKey(kHasShowGuide).value_or(false)) {
        m_window->setRootViewController(navigation);
    } else {
        if (m_launch.guide) {
            std::weak_ptr<AppDelegate> weak = weak_from_this();
            auto guide = m_launch.guide([weak, navigation] {
                if (auto self = weak.lock())
                    self->m_window->setRootViewController(navigation);
            });
            m_window->setRootViewController(guide);
        } else {
            core::Logger::info("no first-launch guide is built: the home screen shows at once");
            m_window->setRootViewController(navigation);
        }
        // Requested whenever the guide has not been seen, whether or not a guide could be built.
        if (m_launch.downloadTemplateList)
            m_launch.downloadTemplateList();
    }
    m_window->makeKeyAndVisible();
    m_homeVC = home;
}

// Restores the saved look, where 1 is light, 2 is dark and any other number follows the system.
// The value is written back, so a choice made for an older installation persists: the next launch
// finds a stored version, skips that case and reads the saved 1.
void AppDelegate::applyAppearance(bool guideSeen) {
    AppConfig& config = configuration();
    const std::string& key = config.kAppearanceKey();
    auto appearance = int(defaults().integerForKey(key).value_or(0));
    // Builds that stored no version followed the light look; a first launch follows the system.
    if (!config.oldAppVersion() && guideSeen)
        appearance = 1;
    config.setAppearance(appearance);
    defaults().setInteger(key, appearance);
    auto style = gfx::UserInterfaceStyle::Unspecified;
    if (appearance == 1)
        style = gfx::UserInterfaceStyle::Light;
    else if (appearance == 2)
        style = gfx::UserInterfaceStyle::Dark;
    for (const auto& window : ui::Application::shared().windows())
        window->setOverrideUserInterfaceStyle(style);
    // Set separately, so the launch window gets the style whether or not the application's list
    // contains it.
    if (m_window)
        m_window->setOverrideUserInterfaceStyle(style);
}

// Copies the bundled shapes into the documents folder, one file at a time. For i = 3 the file is
// "shape_basic_3.svg" and the flag is "cutout_shape_shape_basic_3". Files already there are left
// alone, and a failed copy is logged and tried again at the next launch, since its target is still
// absent.
void AppDelegate::moveShapeSvg() {
    std::filesystem::path folder = core::FileManager::documentsDirectory() / "Cutout" / "Shape";
    if (!core::FileManager::isDirectory(folder) && !core::FileManager::createDirectory(folder))
        core::Logger::error("moveShapeSvg(): cannot create the shape folder " + folder.string());
    for (int i = 1; i <= kBuiltInShapeCount; ++i) {
        std::string name = kShapePrefix + std::to_string(i);
        std::filesystem::path target = folder / (name + ".svg");
        if (core::FileManager::fileExists(target))
            continue;
        std::optional<std::filesystem::path> source = m_launch.bundle.path(name, "svg", "Shape/Basic");
        // The flag marks the shape as present, so it is written only once the file is there.
        if (!source || !core::FileManager::copyItem(*source, target)) {
            core::Logger::error("moveShapeSvg(): cannot copy the built-in shape " + name);
            continue;
        }
        defaults().setBool(kShapeFlagPrefix + name, true);
        defaults().synchronize();
    }
}

// Without a window there is nowhere to ask, so quitting goes ahead. Otherwise the confirmation
// gives the answer and receives a way to terminate later.
bool AppDelegate::applicationShouldTerminate(ui::Application& application) {
    if (!m_window)
        return true;
    // The application lives as long as the process, so the confirmation may hold on to it.
    return m_quitConfirmation.shouldQuit(*m_window, [&application] { application.terminate(); });
}

} // namespace foundation
