#pragma once

#include <foundation/BaseController.h>

#include <services/WebEngine.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui {
class Label;
} // namespace ui

namespace foundation {
class AppConfig;
class BaseButton;
class BaseLabel;
} // namespace foundation

namespace home {

// A full-screen page showing one web document (the privacy policy or the terms of use) under a title bar
// with a back button. It keeps the user inside the document: mail links write the feedback mail, links
// that ask for a new window go to ui::Application::openURL (which opens only web and mail addresses), and
// the rest navigate in place. A progress HUD shows from the load until the first navigation callback.
// The document is shown by services::WebEngine; the desktop engine hands it to the browser, so the page's
// own body shows one line instead: from the navigation's start that the page is opening in the browser,
// then that the browser took it, or that no browser could open it. The page stays either way (no alert, no
// retry). Main thread only.
class WebController : public foundation::BaseController, public services::WebEngineDelegate {
public:
    static constexpr double kTimeoutInterval = 60;

    WebController();
    ~WebController() override;

    // The document; set by the opener before the view loads.
    const std::optional<std::string>& url() const { return m_url; }
    virtual void setUrl(std::optional<std::string> url) { m_url = std::move(url); }
    // The localised title; set by the opener.
    const std::optional<std::string>& titleString() const { return m_titleString; }
    virtual void setTitleString(std::optional<std::string> title) { m_titleString = std::move(title); }

    virtual foundation::BaseButton& backButton();
    virtual foundation::BaseLabel& titleLabel();

    // The engine and the area it draws in; null until a page with a URL has loaded its view.
    const std::shared_ptr<services::WebEngine>& webEngine() const { return m_webEngine; }
    const std::shared_ptr<ui::View>& webView() const { return m_webView; }
    // The line in the web view's area saying where the desktop engine takes the document; null until the
    // page allowed its first navigation.
    const std::shared_ptr<ui::Label>& handOffLabel() const { return m_handOffLabel; }

    // services::WebEngineDelegate
    void webEngineDidStartProvisionalNavigation(services::WebEngine&) override;
    void webEngineDidFinishNavigation(services::WebEngine&) override;
    void webEngineDidFailNavigation(services::WebEngine&, const std::string& error) override;
    void decidePolicyForNavigationAction(services::WebEngine&, const services::NavigationAction& action,
                                         DecisionHandler decisionHandler) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    virtual void setupWebView();

private:
    void backAction();
    // Shows the localised `key` as the page's line when the engine hands documents to the browser.
    void showHandOff(std::string_view key);

    std::optional<std::string> m_url;
    std::optional<std::string> m_titleString;
    std::shared_ptr<foundation::BaseButton> m_backButton;
    std::shared_ptr<foundation::BaseLabel> m_titleLabel;
    std::shared_ptr<services::WebEngine> m_webEngine;
    std::shared_ptr<ui::View> m_webView;
    std::shared_ptr<ui::Label> m_handOffLabel;
};

// One of AppConfig's web addresses (AppConfig::policyURL, AppConfig::termsURL).
using WebPageURLProvider = std::function<std::string(const foundation::AppConfig&)>;

// Opens a WebController full screen over `from`, animated, on the address `urlProvider` gives for
// `config` now (none when the text is no URL), titled with the localised `titleKey`.
std::shared_ptr<WebController> presentWebPage(ui::ViewController& from, const foundation::AppConfig& config,
                                              const WebPageURLProvider& urlProvider,
                                              std::string_view titleKey);
// The same over the program's configuration.
std::shared_ptr<WebController> presentWebPage(ui::ViewController& from, const WebPageURLProvider& urlProvider,
                                              std::string_view titleKey);

} // namespace home
