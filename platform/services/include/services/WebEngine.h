#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace services {

class WebEngine;

// One navigation the page wants to make.
struct NavigationAction {
    std::string url;
    // The link asks for a new window (it has no target frame in the page).
    bool targetsNewWindow{false};

    bool operator==(const NavigationAction& other) const = default;
};

enum class NavigationActionPolicy { Allow, Cancel };

// A document to load, with how long the engine waits for it before the navigation fails.
struct WebRequest {
    std::string url;
    double timeoutInterval{60};

    bool operator==(const WebRequest& other) const = default;
};

// Told what the engine does, and asked about every navigation. Main queue.
class WebEngineDelegate {
public:
    using DecisionHandler = std::function<void(NavigationActionPolicy)>;

    virtual ~WebEngineDelegate() = default;

    virtual void webEngineDidStartProvisionalNavigation(WebEngine&) {}
    virtual void webEngineDidFinishNavigation(WebEngine&) {}
    virtual void webEngineDidFailNavigation(WebEngine&, const std::string& /*error*/) {}
    // Call `decisionHandler` once, now or later (after waiting for something). Allows by default.
    virtual void decidePolicyForNavigationAction(WebEngine&, const NavigationAction&,
                                                 DecisionHandler decisionHandler) {
        decisionHandler(NavigationActionPolicy::Allow);
    }
};

// Shows web pages. Made through WebEngine::make() so tests can put a RecordingWebEngine in its place.
// Main thread only.
class WebEngine : public std::enable_shared_from_this<WebEngine> {
public:
    using Factory = std::function<std::shared_ptr<WebEngine>()>;

    virtual ~WebEngine() = default;

    // Loads the request's document (the delegate is asked first, as for any navigation).
    virtual void load(const WebRequest& request) = 0;
    void load(const std::string& url) { load(WebRequest{url}); }

    std::weak_ptr<WebEngineDelegate> navigationDelegate() const { return m_delegate; }
    void setNavigationDelegate(std::weak_ptr<WebEngineDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    // Appended to the user agent of the page's requests.
    const std::string& applicationNameForUserAgent() const { return m_applicationName; }
    void setApplicationNameForUserAgent(std::string name) { m_applicationName = std::move(name); }

    // A new engine: a DesktopWebEngine unless a factory was set.
    static std::shared_ptr<WebEngine> make();
    // Null brings back the desktop engine.
    static void setFactory(Factory factory);

protected:
    // Asks the delegate (or allows without one); `decided` runs once with the answer, later decisions
    // of the same question are ignored.
    void decide(const NavigationAction& action, std::function<void(NavigationActionPolicy)> decided);
    // Tell the delegate, in a later main-queue turn.
    void notifyStarted();
    void notifyFinished();
    void notifyFailed(std::string error);

private:
    std::weak_ptr<WebEngineDelegate> m_delegate;
    std::string m_applicationName;
};

// No web view exists here: the desktop engine hands the document to the user's browser through
// ui::Application::openURL, after the delegate allowed it. It reports started, then finished when the
// browser took the page, or failed when nothing opened it (file: or other schemes never leave the app).
// The browser keeps its own time-out and user agent.
class DesktopWebEngine final : public WebEngine {
public:
    using WebEngine::load;
    void load(const WebRequest& request) override;
};

// A fake engine for tests: it records the loads and the decisions, simulates the links the page follows
// (navigate()), and finishes or fails the current navigation on command.
class RecordingWebEngine final : public WebEngine {
public:
    struct Decision {
        NavigationAction action;
        NavigationActionPolicy policy;
        bool operator==(const Decision& other) const = default;
    };

    // What a load asked for, with the user agent's application name at that moment.
    struct Load {
        WebRequest request;
        std::string applicationNameForUserAgent;
        bool operator==(const Load& other) const = default;
    };

    using WebEngine::load;
    void load(const WebRequest& request) override;
    // The page follows a link: the delegate decides; an allowed navigation starts.
    void navigate(const NavigationAction& action);
    void finishNavigation() { notifyFinished(); }
    void failNavigation(std::string error) { notifyFailed(std::move(error)); }

    // The URLs loaded, and the loads in full.
    const std::vector<std::string>& loads() const { return m_loads; }
    const std::vector<Load>& loadRequests() const { return m_loadRequests; }
    const std::vector<Decision>& decisions() const { return m_decisions; }
    // URLs of the navigations that were allowed and started.
    const std::vector<std::string>& navigations() const { return m_navigations; }

private:
    std::vector<std::string> m_loads;
    std::vector<Load> m_loadRequests;
    std::vector<Decision> m_decisions;
    std::vector<std::string> m_navigations;
};

} // namespace services
