/*
 * Keeps the application's windows, its lifecycle state and the routing of URLs. Lifecycle calls
 * move between active, inactive and background, passing through the steps between, and announce
 * tells the delegate before it posts the notification. openURL checks the text, then tries a
 * registered scheme handler and last the opener for outside schemes; canOpenURL asks in the same
 * order without opening.
 */
#include <ui/Application.h>
#include <ui/ApplicationDelegate.h>
#include <ui/Window.h>

#include <ui/URLOpener.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/NotificationCenter.h>
#include <core/URL.h>

#include <cctype>
#include <optional>

namespace ui {

// The pointer is not freed, so no destructor runs at exit while other statics may still use the
// application.
Application& Application::shared() {
    // Lives for the whole process, like the run loop.
    static std::shared_ptr<Application>* application = new std::shared_ptr<Application>(make<Application>());
    return **application;
}

// Windows are held weakly; those already gone are skipped here and removed from the list at the
// next addWindow.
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
    // The locked pointer keeps the delegate alive during the call. Without a delegate the
    // notification is still posted.
    if (auto delegate = app.delegate().lock())
        (delegate.get()->*method)(app);
    core::NotificationCenter::defaultCenter().post(name);
}

} // namespace

namespace {

// The scheme of `url` in lower case, or nothing when the text does not start with one.
std::optional<std::string> schemeOf(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return std::nullopt;
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
        scheme.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    }
    return scheme;
}

// Any other scheme can be opened only through a registered handler.
bool isOutsideScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

// No spaces or control characters, and web addresses need a host.
bool isWellFormed(std::string_view url, const std::string& scheme) {
    for (char c : url) {
        // The cast keeps bytes above 0x7f from comparing as negative, so UTF-8 text passes.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false;
    }
    if (scheme == "http" || scheme == "https") {
        auto parsed = core::URL::parse(url);
        return parsed && !parsed->host().empty();
    }
    return true;
}

// Queued rather than called, so the caller's completion does not run inside openURL. An empty
// completion is allowed.
void completeLater(std::function<void(bool)> completion, bool opened) {
    core::DispatchQueue::main().async([completion = std::move(completion), opened] {
        if (completion)
            completion(opened);
    });
}

} // namespace

// An empty handler removes the registration. Lookups use the lower-case scheme, so it must be
// given in lower case.
void Application::setSchemeHandler(const std::string& scheme,
                                   std::function<bool(const std::string& url)> handler) {
    if (handler)
        m_schemeHandlers[scheme] = std::move(handler);
    else
        m_schemeHandlers.erase(scheme);
}

bool Application::canOpenURL(std::string_view url) const {
    auto scheme = schemeOf(url);
    if (!scheme || !isWellFormed(url, *scheme))
        return false;
    // A registration is enough for a yes, even for http; the handler itself is not asked and may
    // still return false in openURL.
    if (m_schemeHandlers.contains(*scheme))
        return true;
    return isOutsideScheme(*scheme) && m_urlOpener && m_urlOpener->canOpen(std::string(url));
}

// A failure found here is logged and reported as false. A scheme handler runs at once, before this
// returns, and its result becomes the completion's argument.
void Application::openURL(std::string_view url, std::function<void(bool)> completion) {
    auto scheme = schemeOf(url);
    if (!scheme || !isWellFormed(url, *scheme)) {
        core::Logger::error("not opened: not a URL");
        completeLater(std::move(completion), false);
        return;
    }
    if (auto handler = m_schemeHandlers.find(*scheme); handler != m_schemeHandlers.end()) {
        // Copied: the handler may change the registrations.
        auto open = handler->second;
        completeLater(std::move(completion), open(std::string(url)));
        return;
    }
    if (!isOutsideScheme(*scheme)) {
        core::Logger::error("not opened: the scheme \"" + *scheme + "\" is not handed to other programs");
        completeLater(std::move(completion), false);
        return;
    }
    if (!m_urlOpener) {
        core::Logger::error("not opened: nothing opens " + *scheme + " URLs here");
        completeLater(std::move(completion), false);
        return;
    }
    // The opener takes over the completion and reports the outcome itself.
    m_urlOpener->open(std::string(url), std::move(completion));
}

void Application::finishLaunching() {
    if (m_launched)
        return;
    // Set before the announcement, so a delegate that calls back in does not launch twice.
    m_launched = true;
    announce(*this, &ApplicationDelegate::applicationDidFinishLaunching, didFinishLaunchingNotification);
}

void Application::becomeActive() {
    if (m_state == State::Active)
        return;
    // From the background, the foreground announcement comes first and leaves the state inactive.
    if (m_state == State::Background)
        enterForeground();
    m_state = State::Active;
    announce(*this, &ApplicationDelegate::applicationDidBecomeActive, didBecomeActiveNotification);
}

void Application::resignActive() {
    if (m_state != State::Active)
        return;
    // Announcements of what will happen go out before the state changes, so observers still see
    // the old state; those of what did happen follow the change.
    announce(*this, &ApplicationDelegate::applicationWillResignActive, willResignActiveNotification);
    m_state = State::Inactive;
}

void Application::enterBackground() {
    if (m_state == State::Background)
        return;
    // An active application announces that it resigns and then that it is in the background; an
    // inactive one announces just the latter.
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

// Does not ask the delegate; requestTermination does that first, and takes a missing delegate as
// consent.
void Application::terminate() {
    resignActive();
    announce(*this, &ApplicationDelegate::applicationWillTerminate, willTerminateNotification);
    // A copy: the handler may replace itself.
    if (auto handler = m_terminationHandler)
        handler();
}

void Application::requestTermination() {
    auto delegate = m_delegate.lock();
    if (!delegate || delegate->applicationShouldTerminate(*this))
        terminate();
}

} // namespace ui
