#include <home/Settings/FeedbackFacts.h>
#include <home/Settings/FeedbackMailViewController.h>
#include <home/Settings/SettingScreenParts.h>
#include <home/Settings/WebController.h>

#include <foundation/AppConfig.h>
#include <foundation/AppSettings.h>
#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/InstantiateViewController.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenFonts.h>
#include <foundation/ScreenMetrics.h>

#include <ui/Application.h>
#include <ui/Label.h>
#include <ui/ProgressHUD.h>

#include <core/Bundle.h>
#include <core/PropertyValue.h>
#include <core/URL.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <algorithm>

namespace home {

namespace {

// The line stands in the web view's area, inset from its sides, centred in its height.
constexpr double kHandOffInset = 24;
constexpr double kHandOffFontSize = 15;

std::optional<std::string> infoString(const char* key) {
    const auto* value = core::Bundle::main().infoValue(key);
    const auto* text = value ? value->asString() : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

} // namespace

WebController::WebController() = default;

WebController::~WebController() = default;

foundation::BaseButton& WebController::backButton() {
    if (!m_backButton) {
        m_backButton = SettingScreenParts::makeBackButton();
        m_backButton->addTarget(*this, &WebController::backAction, ui::ControlEvent::TouchUpInside);
    }
    return *m_backButton;
}

foundation::BaseLabel& WebController::titleLabel() {
    if (!m_titleLabel)
        m_titleLabel = SettingScreenParts::makeTitleLabel();
    return *m_titleLabel;
}

void WebController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    view()->setBackgroundColor(foundation::ColorUtilities::background1());
    setupWebView();
}

void WebController::setupWebView() {
    std::optional<std::string> applicationName;
    auto displayName = infoString("CFBundleDisplayName");
    auto version = infoString("CFBundleShortVersionString");
    if (displayName && version)
        applicationName = *displayName + "/" + *version;

    if (m_url) {
        const double top = foundation::safeAreaTop() + foundation::navigationBarHeight;
        m_webView =
            ui::make<ui::View>(gfx::Rect{0, top, foundation::screenWidth(),
                                         foundation::screenHeight() - top - foundation::safeAreaBottom()});
        m_webView->setBackgroundColor(gfx::Color::clear());
        m_webEngine = services::WebEngine::make();
        if (applicationName)
            m_webEngine->setApplicationNameForUserAgent(*applicationName);
        m_webEngine->setNavigationDelegate(weakAs<WebController>());
        m_webEngine->load(services::WebRequest{*m_url, kTimeoutInterval});
        view()->addSubview(m_webView);

        ui::ProgressHUD::show();
        ui::ProgressHUD::setDefaultStyle(ui::ProgressHUD::Style::Dark);
        ui::ProgressHUD::setDefaultMaskType(ui::ProgressHUD::MaskType::Clear);
        ui::ProgressHUD::setMinimumDismissTimeInterval(0.5);
    }
    // A page without a document still gets its way back and its title: a full-screen page with no way
    // out would trap the user.
    view()->addSubview(backButton().sharedAs<ui::View>());
    view()->addSubview(titleLabel().sharedAs<ui::View>());
}

void WebController::viewWillDisappear(bool animated) {
    foundation::BaseController::viewWillDisappear(animated);
    ui::ProgressHUD::dismiss();
}

void WebController::backAction() {
    ui::ProgressHUD::dismiss();
    dismiss(true);
}

void WebController::webEngineDidStartProvisionalNavigation(services::WebEngine&) {
    ui::ProgressHUD::dismiss();
}

void WebController::webEngineDidFinishNavigation(services::WebEngine&) {
    ui::ProgressHUD::dismiss();
    showHandOff("web_page_opened_in_browser");
}

void WebController::webEngineDidFailNavigation(services::WebEngine&, const std::string&) {
    ui::ProgressHUD::dismiss();
    showHandOff("web_page_no_browser");
}

void WebController::showHandOff(std::string_view key) {
    // Only the desktop engine draws nothing here; an engine that shows the document keeps its body.
    if (!m_webView || !dynamic_cast<const services::DesktopWebEngine*>(m_webEngine.get()))
        return;
    if (!m_handOffLabel) {
        const gfx::Size area = m_webView->bounds().size;
        m_handOffLabel = ui::make<ui::Label>(
            gfx::Rect{kHandOffInset, 0, std::max(0.0, area.width - 2 * kHandOffInset), area.height});
        m_handOffLabel->setFont(foundation::ScreenFonts::regular(kHandOffFontSize));
        m_handOffLabel->setTextColor(foundation::ColorUtilities::text1());
        m_handOffLabel->setTextAlignment(gfx::TextAlignment::Center);
        m_handOffLabel->setNumberOfLines(0);
        m_webView->addSubview(m_handOffLabel);
    }
    m_handOffLabel->setText(foundation::LanguageUtil::stringWithKey(key));
}

void WebController::decidePolicyForNavigationAction(services::WebEngine&,
                                                    const services::NavigationAction& action,
                                                    DecisionHandler decisionHandler) {
    if (action.url.rfind("mailto:", 0) == 0) {
        if (auto link = core::URL::parse(action.url)) {
            const std::string address = link->path();
            // The log goes only to the app's own address: a document from a host that a user default can
            // change could otherwise address the log to anyone.
            const bool toSupport = address == foundation::AppSettings::current().supportEmail;
            sendFeedbackMail(*this, {address}, FeedbackFacts::current(), toSupport);
            decisionHandler(services::NavigationActionPolicy::Cancel);
            return;
        }
    }
    if (action.targetsNewWindow && !action.url.empty()) {
        // The page stays on its document; the answer waits until the system has taken the link (it
        // opens only web and mail addresses).
        ui::Application::shared().openURL(action.url, [decisionHandler](bool) {
            decisionHandler(services::NavigationActionPolicy::Cancel);
        });
        return;
    }
    // The desktop engine now hands the document to the browser, whose answer can take seconds: the page
    // says so at once rather than stay blank until then.
    showHandOff("web_page_opening_in_browser");
    decisionHandler(services::NavigationActionPolicy::Allow);
}

std::shared_ptr<WebController> presentWebPage(ui::ViewController& from, const foundation::AppConfig& config,
                                              const WebPageURLProvider& urlProvider,
                                              std::string_view titleKey) {
    auto page = foundation::instantiateViewController<WebController>(false);
    const std::string text = urlProvider ? urlProvider(config) : std::string();
    if (core::URL::parse(text))
        page->setUrl(text);
    page->setTitleString(foundation::LanguageUtil::stringWithKey(titleKey));
    page->titleLabel().setText(*page->titleString());
    from.present(page, true);
    return page;
}

std::shared_ptr<WebController> presentWebPage(ui::ViewController& from, const WebPageURLProvider& urlProvider,
                                              std::string_view titleKey) {
    return presentWebPage(from, foundation::AppConfig::shared(), urlProvider, titleKey);
}

} // namespace home
