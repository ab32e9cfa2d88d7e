#pragma once

#include <foundation/QuitConfirmation.h>

#include <ui/ApplicationDelegate.h>

#include <core/Bundle.h>
#include <core/Forward.h>

#include <functional>
#include <memory>

namespace ui {
class NavigationController;
class ViewController;
class Window;
} // namespace ui

namespace foundation {

class AppConfig;

// The application's delegate: brings the process up in a fixed order when launching finishes, then
// holds the window and the home screen for the life of the process.
//
// The launch order: the log file, today's open counter + 1, the hosted services (analytics and crash
// reporting, then the ads), the configuration, the window with its first screen (the home screen in a
// navigation controller with a hidden bar, or the first-launch guide while "kHasShowGuide" is not set,
// which puts the home in place when it completes; on that first launch the template list download
// starts at once), the stored appearance on every window, the 32 built-in shapes copied into
// "Cutout/Shape/", and the "NewUser" "Open" event.
//
// What lies above the foundation comes in a Launch of makers that the program fills. The window is the
// host's. Main thread only.
class AppDelegate : public ui::ApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
public:
    struct Launch {
        // The home screen; required.
        std::function<std::shared_ptr<ui::ViewController>()> homeScreen;
        // The first-launch guide, given the completion it runs when done. Empty: a first launch shows
        // the home at once (logged), leaving "kHasShowGuide" alone.
        std::function<std::shared_ptr<ui::ViewController>(std::function<void()> completion)> guide;
        // Starts the ads service and the ad manager.
        std::function<void()> startAds;
        // The first-launch template list download.
        std::function<void()> downloadTemplateList;
        // Run once, in the display phase of the first turn after launching (after the first frame was
        // drawn): work that would slow the first screen, such as loading the segmentation models.
        std::function<void()> afterFirstFrame;
        // The analytics and crash-reporting set-up; empty: the platform's services.
        std::function<void()> configureServices;
        // The configuration, created on first call; empty: AppConfig::shared().
        std::function<AppConfig&()> configuration;
        // Null: the standard user defaults.
        core::UserDefaults* defaults{nullptr};
        // Where the built-in shapes are read from.
        core::Bundle bundle{core::Bundle::main()};
    };

    static constexpr int kBuiltInShapeCount = 32;

    AppDelegate(Launch launch, std::shared_ptr<ui::Window> window);
    ~AppDelegate() override;

    // Runs the launch sequence; always true.
    bool didFinishLaunching();
    void applicationDidFinishLaunching(ui::Application&) override { didFinishLaunching(); }
    // Closing the window: at once with nothing to lose, else after the screen's discard confirmation.
    bool applicationShouldTerminate(ui::Application& application) override;

    void setupServices();
    void setupWindow();
    void moveShapeSvg();

    const std::shared_ptr<ui::Window>& window() const { return m_window; }
    const std::shared_ptr<ui::ViewController>& homeVC() const { return m_homeVC; }
    const std::shared_ptr<ui::NavigationController>& navigationController() const { return m_navigation; }

private:
    core::UserDefaults& defaults() const;
    AppConfig& configuration() const;
    // `guideSeen`: the first-launch guide had been shown before this launch.
    void applyAppearance(bool guideSeen);
    void startAfterFirstFrame();

    Launch m_launch;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ui::ViewController> m_homeVC;
    std::shared_ptr<ui::NavigationController> m_navigation;
    QuitConfirmation m_quitConfirmation;
};

} // namespace foundation
