/*
 * Puts each page load before a delegate's decision and reports progress to that delegate on the
 * main queue. load() goes through decide(); on Allow, DesktopWebEngine passes the address to the
 * application's openURL, while RecordingWebEngine writes it down. Callbacks hold the engine
 * weakly, so it must be owned by a shared_ptr, and an answer that comes after it is gone does
 * nothing. make() prefers a factory that was set over the desktop engine.
 */
#include <services/WebEngine.h>

#include <ui/Application.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>

namespace services {

namespace {

WebEngine::Factory& factory() {
    static WebEngine::Factory factory;
    return factory;
}

} // namespace

std::shared_ptr<WebEngine> WebEngine::make() {
    if (factory())
        return factory()();
    return std::make_shared<DesktopWebEngine>();
}

void WebEngine::setFactory(Factory newFactory) {
    factory() = std::move(newFactory);
}

void WebEngine::decide(const NavigationAction& action, std::function<void(NavigationActionPolicy)> decided) {
    // The handler is a std::function and may be copied, so the flag is shared: whichever copy
    // answers first settles it for the others.
    auto once = std::make_shared<bool>(false);
    WebEngineDelegate::DecisionHandler handler =
        [once, decided = std::move(decided)](NavigationActionPolicy policy) {
            if (*once) {
                core::Logger::error("a navigation was decided twice; the first answer holds");
                return;
            }
            *once = true;
            decided(policy);
        };
    // With no living delegate the navigation is allowed at once, inside this call.
    if (auto delegate = m_delegate.lock())
        delegate->decidePolicyForNavigationAction(*this, action, std::move(handler));
    else
        handler(NavigationActionPolicy::Allow);
}

void WebEngine::notifyStarted() {
    core::DispatchQueue::main().async([weak = weak_from_this()] {
        // Engine and delegate are both looked up when the block runs, so a delegate that was
        // replaced in between does not get the event, and one that is gone is skipped.
        auto self = weak.lock();
        if (auto delegate = self ? self->m_delegate.lock() : nullptr)
            delegate->webEngineDidStartProvisionalNavigation(*self);
    });
}

void WebEngine::notifyFinished() {
    core::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (auto delegate = self ? self->m_delegate.lock() : nullptr)
            delegate->webEngineDidFinishNavigation(*self);
    });
}

void WebEngine::notifyFailed(std::string error) {
    core::DispatchQueue::main().async([weak = weak_from_this(), error = std::move(error)] {
        auto self = weak.lock();
        if (auto delegate = self ? self->m_delegate.lock() : nullptr)
            delegate->webEngineDidFailNavigation(*self, error);
    });
}

void DesktopWebEngine::load(const WebRequest& request) {
    const std::string& url = request.url;
    decide(NavigationAction{url, false}, [weak = weak_from_this(), url](NavigationActionPolicy policy) {
        auto self = weak.lock();
        // A refusal ends the load here, with no started, finished or failed event.
        if (!self || policy != NavigationActionPolicy::Allow)
            return;
        auto engine = std::static_pointer_cast<DesktopWebEngine>(self);
        engine->notifyStarted();
        ui::Application::shared().openURL(url, [weak = engine->weak_from_this()](bool opened) {
            auto engine = std::static_pointer_cast<DesktopWebEngine>(weak.lock());
            if (!engine)
                return;
            // Finished means that the address was handed over, not that the page has loaded.
            if (opened)
                engine->notifyFinished();
            else
                engine->notifyFailed("the page could not be handed to the browser");
        });
    });
}

void RecordingWebEngine::load(const WebRequest& request) {
    // Noted before the decision, so m_loads also holds addresses that are then refused, while
    // m_navigations gets only the allowed ones.
    m_loads.push_back(request.url);
    m_loadRequests.push_back({request, applicationNameForUserAgent()});
    navigate(NavigationAction{request.url, false});
}

void RecordingWebEngine::navigate(const NavigationAction& action) {
    decide(action, [weak = weak_from_this(), action](NavigationActionPolicy policy) {
        auto self = std::static_pointer_cast<RecordingWebEngine>(weak.lock());
        if (!self)
            return;
        self->m_decisions.push_back({action, policy});
        if (policy == NavigationActionPolicy::Allow) {
            self->m_navigations.push_back(action.url);
            // Only the start is reported here; a finish or a failure needs its own call to
            // notifyFinished or notifyFailed.
            self->notifyStarted();
        }
    });
}

} // namespace services
