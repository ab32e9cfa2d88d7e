#include <ui/Application.h>
#include <ui/ApplicationDelegate.h>
#include <ui/Window.h>

#include <core/NotificationCenter.h>

namespace ui {

Application& Application::shared() {
    // Lives for the whole process, like the run loop.
    static std::shared_ptr<Application>* application = new std::shared_ptr<Application>(make<Application>());
    return **application;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> alive;
    for (const auto& weak : m_windows) {
        if (auto window = weak.lock())
            alive.push_back(std::move(window));
    }
    return alive;
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
    std::erase_if(m_windows, [](const std::weak_ptr<Window>& w) { return w.expired(); });
    m_windows.push_back(window);
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
    m_keyWindow = window;
}

namespace {

void announce(Application& app, void (ApplicationDelegate::*method)(Application&), const char* name) {
    if (auto delegate = app.delegate().lock())
        (delegate.get()->*method)(app);
    core::NotificationCenter::defaultCenter().post(name);
}

} // namespace

void Application::finishLaunching() {
    if (m_launched)
        return;
    m_launched = true;
    announce(*this, &ApplicationDelegate::applicationDidFinishLaunching, didFinishLaunchingNotification);
}

void Application::becomeActive() {
    if (m_state == State::Active)
        return;
    if (m_state == State::Background)
        enterForeground();
    m_state = State::Active;
    announce(*this, &ApplicationDelegate::applicationDidBecomeActive, didBecomeActiveNotification);
}

void Application::resignActive() {
    if (m_state != State::Active)
        return;
    announce(*this, &ApplicationDelegate::applicationWillResignActive, willResignActiveNotification);
    m_state = State::Inactive;
}

void Application::enterBackground() {
    if (m_state == State::Background)
        return;
    resignActive();
    m_state = State::Background;
    announce(*this, &ApplicationDelegate::applicationDidEnterBackground, didEnterBackgroundNotification);
}

void Application::enterForeground() {
    if (m_state != State::Background)
        return;
    announce(*this, &ApplicationDelegate::applicationWillEnterForeground, willEnterForegroundNotification);
    m_state = State::Inactive;
}

void Application::terminate() {
    resignActive();
    announce(*this, &ApplicationDelegate::applicationWillTerminate, willTerminateNotification);
}

} // namespace ui
