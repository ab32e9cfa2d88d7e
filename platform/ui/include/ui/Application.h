#pragma once

#include <ui/Forward.h>
#include <ui/Responder.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The running application: its windows, the key window (which receives
// typed text) and its life-cycle state. The host drives the state changes;
// each tells the delegate and then posts the matching notification on
// core::NotificationCenter::defaultCenter(). Main thread only.
class Application : public Responder {
public:
    enum class State { Inactive, Active, Background };

    static constexpr const char* didFinishLaunchingNotification = "ApplicationDidFinishLaunching";
    static constexpr const char* didBecomeActiveNotification = "ApplicationDidBecomeActive";
    static constexpr const char* willResignActiveNotification = "ApplicationWillResignActive";
    static constexpr const char* didEnterBackgroundNotification = "ApplicationDidEnterBackground";
    static constexpr const char* willEnterForegroundNotification = "ApplicationWillEnterForeground";
    static constexpr const char* willTerminateNotification = "ApplicationWillTerminate";

    // The one application of the process.
    static Application& shared();

    std::weak_ptr<ApplicationDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) { m_delegate = std::move(delegate); }

    // The windows that exist, in the order they were made.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return m_keyWindow.lock(); }

    State applicationState() const { return m_state; }

    // ---- Opening URLs -------------------------------------------------------
    // The app's own settings screen, opened through a scheme handler the app registers.
    static constexpr const char* openSettingsURLString = "app-settings:";

    // Opens `url`: a scheme with a registered handler goes to that handler (in the app); http, https and
    // mailto go to the URL opener (outside the app); anything else (file:, javascript:, unknown
    // schemes, text that is no URL) opens nothing. `completion` runs once, on the main queue, never
    // inside this call, with whether the URL was opened; refusals are logged.
    void openURL(std::string_view url, std::function<void(bool)> completion = {});
    // True when openURL() would hand `url` to somebody who can open it now.
    bool canOpenURL(std::string_view url) const;

    // Registers the in-app handler of a scheme (lower case, without ":"); it answers whether it opened
    // the URL. An empty handler removes the registration.
    void setSchemeHandler(const std::string& scheme, std::function<bool(const std::string& url)> handler);
    // The opener of web and mail URLs; without one they open nothing.
    void setURLOpener(std::shared_ptr<URLOpener> opener) { m_urlOpener = std::move(opener); }
    const std::shared_ptr<URLOpener>& urlOpener() const { return m_urlOpener; }

    // Life cycle, called by the host. Repeated calls for the state already
    // reached do nothing.
    void finishLaunching();
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    // Resigns active, tells the delegate and observers, then runs the
    // termination handler (the host ends its run loop there).
    void terminate();
    // A request to quit from the host: terminates when the delegate agrees
    // (applicationShouldTerminate), else leaves the decision to the app.
    void requestTermination();
    // What terminating ends; set by the host that runs the app (none: nothing).
    void setTerminationHandler(std::function<void()> handler) { m_terminationHandler = std::move(handler); }

private:
    friend class Window;
    void addWindow(const std::shared_ptr<Window>& window);
    void setKeyWindow(const std::shared_ptr<Window>& window);

    std::weak_ptr<ApplicationDelegate> m_delegate;
    std::vector<std::weak_ptr<Window>> m_windows;
    std::weak_ptr<Window> m_keyWindow;
    std::map<std::string, std::function<bool(const std::string&)>> m_schemeHandlers;
    std::shared_ptr<URLOpener> m_urlOpener;
    std::function<void()> m_terminationHandler;
    State m_state{State::Inactive};
    bool m_launched{false};
};

} // namespace ui
