#pragma once

#include <ui/Forward.h>
#include <ui/Responder.h>

#include <memory>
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

    // Life cycle, called by the host. Repeated calls for the state already
    // reached do nothing.
    void finishLaunching();
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    void terminate();

private:
    friend class Window;
    void addWindow(const std::shared_ptr<Window>& window);
    void setKeyWindow(const std::shared_ptr<Window>& window);

    std::weak_ptr<ApplicationDelegate> m_delegate;
    std::vector<std::weak_ptr<Window>> m_windows;
    std::weak_ptr<Window> m_keyWindow;
    State m_state{State::Inactive};
    bool m_launched{false};
};

} // namespace ui
