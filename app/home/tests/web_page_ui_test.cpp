/*
 * Tests the page that shows the policy and the terms: how it is presented, when the progress HUD
 * comes and goes, how a navigation is answered, and what the body says when a browser takes the
 * document instead. All but the last test use a fixture whose opener holds back its answers, so
 * the page can be checked both before and after the outcome is known. Work is queued on turns, so
 * a test acts, lets turns run or settles, and then checks. The last test reaches the pages through
 * the settings rows with the base fixture alone.
 */
#include "support/SettingsFixture.h"

#include <home/Settings/WebController.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/FilePath.h>
#include <foundation/LanguageUtil.h>
#include <foundation/testing/Contrast.h>

#include <ui/Application.h>
#include <ui/Label.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/URLOpener.h>
#include <ui/Window.h>

#include <testkit/MissingGlyphs.h>

#include <gfx/UserInterfaceStyle.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace settingstest {
namespace {

using services::NavigationAction;
using Policy = services::NavigationActionPolicy;

// Keeps the URLs it is asked to open; each answer waits until the test releases it.
class HeldOpener : public ui::URLOpener {
public:
    // Agrees to every address, so one that does not reach `open` was held back by the code under
    // test and not by this opener.
    bool canOpen(const std::string&) const override { return true; }
    void open(const std::string& url, std::function<void(bool)> completion) override {
        opened.push_back(url);
        // Kept instead of called, so the asker goes on waiting until `release`.
        pending.push_back(std::move(completion));
    }
    // Answers every open asked so far: `opened` when somebody took the address.
    void release(bool opened = true) {
        // The list is moved out before the answers run: a completion that opens another address
        // then adds to the emptied `pending` and not to the vector being walked. Such a new
        // request waits for the next release.
        auto answers = std::move(pending);
        pending.clear();
        for (auto& answer : answers)
            answer(opened);
    }
    // `release` leaves this list alone, so tests that go through several rounds clear it before
    // each one.
    std::vector<std::string> opened;
    std::vector<std::function<void(bool)>> pending;
};

class WebPageTest : public SettingsTest {
protected:
    // `opener` is already set here, because member initialisers run before the constructor body.
    WebPageTest() {
        ui::Application::shared().setURLOpener(opener);
        auto log = std::filesystem::path(foundation::FilePath::logPath());
        std::filesystem::create_directories(log.parent_path());
        // Gives the support mail a log to attach. The temporary stream closes at the end of the
        // statement, so the text is in the file before a test starts.
        std::ofstream(log) << "log\n";
    }
    // The application object is shared between tests, so the opener is taken out again and does
    // not reach the next one.
    ~WebPageTest() override { ui::Application::shared().setURLOpener(nullptr); }

    // Opens the policy page from a fresh presenter and settles before returning, so callers see
    // the page after its load has begun. A test that needs the state before that calls
    // `presentWebPage` itself.
    std::shared_ptr<home::WebController> openPolicy() {
        presenter = ui::make<ui::ViewController>();
        present(presenter);
        settle();
        auto page = home::presentWebPage(
            *presenter, *config, [](const foundation::AppConfig& c) { return c.policyURL(); },
            "setting_privacypolicy_title");
        settle();
        return page;
    }

    // The page's body shows the localised `key` as its one line, centred in the web view's area, drawn
    // and readable.
    void expectLine(home::WebController& page, const char* key) {
        // An ASSERT leaves only this helper, not the test that called it; a caller that must stop
        // asks `HasFatalFailure` afterwards.
        const auto& line = page.handOffLabel();
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text(), foundation::LanguageUtil::stringWithKey(key));
        EXPECT_TRUE(line->isDescendant(*page.webView()));
        EXPECT_FALSE(line->isHidden());
        const gfx::Rect area = page.webView()->frame();
        // The label's bounds are in its own coordinates, so they are converted to the page view's
        // before being compared with the web view's frame.
        const gfx::Rect drawn = line->convert(line->bounds(), page.view().get());
        EXPECT_TRUE(area.contains(drawn)) << "within the web view's area";
        EXPECT_NEAR(drawn.midY(), area.midY(), 0.5) << "centred in its height";
        // A label can have the right text and place and still paint nothing, or paint in a colour
        // too close to its background, so the drawn pixels are measured as well.
        const auto ink = foundation::testing::inkOf(host(), *line);
        EXPECT_GE(ink.pixels, 60) << "the line draws";
        EXPECT_GE(ink.strokeContrast, 4.5);
    }

    std::shared_ptr<HeldOpener> opener = std::make_shared<HeldOpener>();
    // A member, so that the presenter outlives `openPolicy` and a test can ask what it still
    // presents.
    std::shared_ptr<ui::ViewController> presenter;
};

TEST_F(WebPageTest, PresentingLoadsThePolicyFullScreenWithItsTitle) {
    presenter = ui::make<ui::ViewController>();
    present(presenter);
    settle();
    // Called directly because `openPolicy` would settle first, and the title has to be checked
    // before that.
    auto page = home::presentWebPage(
        *presenter, *config, [](const foundation::AppConfig& c) { return c.policyURL(); },
        "setting_privacypolicy_title");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleLabel().text(), "Privacy Policy") << "titled before the view loads";
    EXPECT_EQ(page->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    EXPECT_EQ(presenter->presentedViewController(), page.get());
    settle();
    // One engine with one request: presenting and settling must not load the page twice.
    ASSERT_EQ(engines.size(), 1u);
    ASSERT_EQ(engines[0]->loadRequests().size(), 1u);
    EXPECT_EQ(engines[0]->loadRequests()[0].request.url, config->policyURL());
    EXPECT_EQ(engines[0]->loadRequests()[0].request.timeoutInterval, 60);
    EXPECT_EQ(engines[0]->loadRequests()[0].applicationNameForUserAgent, "Corvane/1.0.0");

    // Frames on a 375 × 812 screen with insets 44 / 34.
    ASSERT_TRUE(page->webView());
    // The title bar starts at the top inset, 44, and is 44 high, so the web view starts at 88 and
    // ends at the bottom inset: 812 - 88 - 34 = 690 high. The back button's middle, 54 + 12 = 66,
    // is also the bar's, 44 + 22.
    EXPECT_EQ(page->webView()->frame(), (gfx::Rect{0, 88, 375, 812 - 88 - 34}));
    EXPECT_EQ(page->backButton().frame(), (gfx::Rect{16, 54, 24, 24}));
    EXPECT_EQ(page->titleLabel().frame(), (gfx::Rect{0, 44, 375, 44}));
    // Points are in the button's own coordinates. The first lies 9 points outside its corner and
    // counts; the second is 11 points to the left at half height, so only its horizontal distance
    // rules it out.
    EXPECT_TRUE(page->backButton().pointInside({-9, -9}, nullptr)) << "taps 10 points outside count";
    EXPECT_FALSE(page->backButton().pointInside({-11, 12}, nullptr));

    tap(page->backButton());
    settle();
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

TEST_F(WebPageTest, TheHudShowsAtLoadAndGoesAtTheFirstCallbackOrOnLeaving) {
    struct Case {
        const char* name;
        std::function<void(home::WebController&, services::RecordingWebEngine&)> step;
    };
    // Each step is one way for the HUD to go: the engine's start callback, the back button, or a
    // dismissal from code.
    const std::vector<Case> cases{
        {"start", [](home::WebController&, services::RecordingWebEngine&) {}}, // the load itself starts
        {"back",
         [this](home::WebController& page, services::RecordingWebEngine&) { tap(page.backButton()); }},
        {"disappear", [](home::WebController& page, services::RecordingWebEngine&) { page.dismiss(false); }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Emptied so that `engines.back()` below is the engine of this round's page.
        engines.clear();
        auto page = ui::make<home::WebController>();
        page->setUrl("https://res.corvane.example/policy.html");
        // Loading the view shows the HUD before the engine's first callback, which comes a turn later.
        page->loadViewIfNeeded();
        EXPECT_TRUE(ui::ProgressHUD::isVisible());
        EXPECT_EQ(ui::ProgressHUD::defaultStyle(), ui::ProgressHUD::Style::Dark);
        EXPECT_EQ(ui::ProgressHUD::defaultMaskType(), ui::ProgressHUD::MaskType::Clear);
        EXPECT_EQ(ui::ProgressHUD::minimumDismissTimeInterval(), 0.5);
        if (std::string(item.name) != "start") {
            // Hold the start back: the page itself must take the HUD away.
            engines.back()->setNavigationDelegate({});
        }
        presenter = ui::make<ui::ViewController>();
        present(presenter);
        presenter->present(page, false);
        // Lets the load's start come due; in the rounds without a delegate it passes unheard, and
        // the HUD stays for the step to remove.
        runTurns(2);
        item.step(*page, *engines.back());
        settle();
        EXPECT_FALSE(ui::ProgressHUD::isVisible());
    }
    // The page is not presented here, so leaving it cannot hide the HUD; only the finish or the
    // failure can.
    for (auto finish : {true, false}) {
        auto page = ui::make<home::WebController>();
        page->setUrl("https://res.corvane.example/terms.html");
        page->loadViewIfNeeded();
        auto engine = engines.back();
        engine->setNavigationDelegate({}); // the start is not reported
        runTurns(2);
        // Connected again only after the start has passed, which makes the next callback the first
        // one the page hears.
        engine->setNavigationDelegate(page);
        ASSERT_TRUE(ui::ProgressHUD::isVisible());
        if (finish)
            engine->finishNavigation();
        else
            engine->failNavigation("offline");
        settle();
        EXPECT_FALSE(ui::ProgressHUD::isVisible()) << (finish ? "finish" : "fail");
    }
}

TEST_F(WebPageTest, EveryNavigationIsAnsweredOnceByThePolicy) {
    const std::string support = foundation::AppSettings::current().supportEmail;
    // What one navigation must lead to: the policy answered, the recipients of the one mail
    // composed (none means no mail), whether that mail carries the log, and the addresses handed
    // to the opener.
    struct Case {
        NavigationAction action;
        Policy policy;
        std::vector<std::string> mailedTo;
        bool withLog;
        std::vector<std::string> opened;
    };
    // Only the support address gets the log. A new window is always cancelled, and its address
    // goes to the opener or to a mail, but the `file:` and `custom-app:` addresses go to neither,
    // although the opener would agree to them.
    const std::vector<Case> cases{
        {{"https://res.corvane.example/next.html", false}, Policy::Allow, {}, false, {}},
        {{"mailto:" + support, false}, Policy::Cancel, {support}, true, {}},
        {{"mailto:" + support, true}, Policy::Cancel, {support}, true, {}},
        {{"mailto:someone@elsewhere.example", false},
         Policy::Cancel,
         {"someone@elsewhere.example"},
         false,
         {}},
        {{"mailto:%zz", false}, Policy::Allow, {}, false, {}},
        {{"mailto:%zz", true}, Policy::Cancel, {}, false, {"mailto:%zz"}}, // the system's to read
        {{"https://partner.example/", true}, Policy::Cancel, {}, false, {"https://partner.example/"}},
        {{"file:///etc/passwd", true}, Policy::Cancel, {}, false, {}},
        {{"custom-app://open", true}, Policy::Cancel, {}, false, {}},
    };
    auto page = openPolicy();
    ASSERT_EQ(engines.size(), 1u);
    auto& engine = *engines[0];
    for (const auto& item : cases) {
        SCOPED_TRACE(item.action.url + (item.action.targetsNewWindow ? " (new window)" : ""));
        // One page and one engine serve all cases and their lists keep growing, so each case is
        // measured from the counts before it.
        const auto decisionsBefore = engine.decisions().size();
        const auto mailsBefore = mail->messages().size();
        opener->opened.clear();
        engine.navigate(item.action);
        runTurns(3);
        // A navigation that goes to the opener is decided only after the opener has answered. For
        // the partner address the count is unchanged after three turns, and one higher after
        // `release` and three more.
        if (!item.opened.empty()) {
            EXPECT_EQ(engine.decisions().size(), decisionsBefore) << "the answer waits for the opener";
            opener->release();
            runTurns(3);
        }
        ASSERT_EQ(engine.decisions().size(), decisionsBefore + 1) << "answered once";
        EXPECT_EQ(engine.decisions().back().policy, item.policy);
        EXPECT_EQ(opener->opened, item.opened);
        if (item.mailedTo.empty()) {
            EXPECT_EQ(mail->messages().size(), mailsBefore);
            continue;
        }
        ASSERT_EQ(mail->messages().size(), mailsBefore + 1);
        const auto& message = mail->messages().back();
        EXPECT_EQ(message.toRecipients, item.mailedTo);
        EXPECT_EQ(message.attachments.size(), item.withLog ? 1u : 0u);
    }
}

// With an address that cannot be used the page has neither engine nor web view and shows no HUD,
// yet its title and back button must work, or the user could not leave a full-screen page.
TEST_F(WebPageTest, APageWithoutAnAddressStillOffersItsWayBack) {
    presenter = ui::make<ui::ViewController>();
    present(presenter);
    settle();
    auto page = home::presentWebPage(
        *presenter, *config, [](const foundation::AppConfig&) { return std::string("not a url"); },
        "setting_terms_of_use_title");
    settle();
    EXPECT_FALSE(page->url());
    EXPECT_TRUE(engines.empty()) << "nothing loads";
    EXPECT_FALSE(page->webView());
    EXPECT_FALSE(ui::ProgressHUD::isVisible());
    EXPECT_EQ(page->backButton().superview(), page->view().get());
    EXPECT_EQ(page->titleLabel().superview(), page->view().get());
    EXPECT_EQ(page->titleLabel().text(), "Terms of Use");
    tap(page->backButton());
    settle();
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

// The desktop has no web view: its engine hands the document to the browser, and the page's body says
// what became of it, once the desktop has answered. The page stays as it is: no alert, no retry, the way
// back and the title where they were.
TEST_F(WebPageTest, OnTheDesktopTheBodySaysWhetherTheBrowserTookThePage) {
    // Set before the page is opened, since the page gets its engine while it loads.
    services::WebEngine::setFactory([] { return std::make_shared<services::DesktopWebEngine>(); });
    struct Case {
        bool browserOpens;
        const char* key;
    };
    // Four rounds: both outcomes in light and in dark, because `expectLine` measures contrast,
    // which depends on the colours of the style.
    for (const Case& item : {Case{true, "web_page_opened_in_browser"}, Case{false, "web_page_no_browser"}}) {
        for (auto style : {gfx::UserInterfaceStyle::Light, gfx::UserInterfaceStyle::Dark}) {
            SCOPED_TRACE(std::string(item.key) +
                         (style == gfx::UserInterfaceStyle::Dark ? " dark" : " light"));
            window().setOverrideUserInterfaceStyle(style);
            // The same opener serves all four rounds; without this the check for exactly one
            // address would count earlier ones.
            opener->opened.clear();
            auto page = openPolicy();
            EXPECT_EQ(opener->opened, std::vector<std::string>{config->policyURL()});
            ASSERT_TRUE(page->webView());
            {
                SCOPED_TRACE("while the desktop has not answered");
                expectLine(*page, "web_page_opening_in_browser");
            }
            opener->release(item.browserOpens);
            settle();
            expectLine(*page, item.key);
            // Ends the test if either call of `expectLine` failed an ASSERT, as those return only
            // from the helper.
            if (HasFatalFailure())
                return;

            EXPECT_EQ(presenter->presentedViewController(), page.get()) << "the page stays";
            EXPECT_EQ(page->presentedViewController(), nullptr) << "no alert";
            EXPECT_FALSE(ui::ProgressHUD::isVisible());
            EXPECT_TRUE(opener->opened.size() == 1 && opener->pending.empty()) << "no retry";
            EXPECT_EQ(page->backButton().superview(), page->view().get());
            EXPECT_EQ(page->titleLabel().text(), "Privacy Policy");
            // The page is closed before the next round presents a new one.
            tap(page->backButton());
            settle();
            EXPECT_EQ(presenter->presentedViewController(), nullptr);
        }
    }
}

// The desktop's answer can take seconds (a browser that is slow to start, or an opener that gives up):
// the page says what is happening from the frame it first appears in, on both rows that open a page.
TEST_F(WebPageTest, ThePageSaysItIsOpeningFromItsFirstFrameUntilTheDesktopAnswers) {
    services::WebEngine::setFactory([] { return std::make_shared<services::DesktopWebEngine>(); });
    const std::string opening = foundation::LanguageUtil::stringWithKey("web_page_opening_in_browser");
    const std::string noBrowser = foundation::LanguageUtil::stringWithKey("web_page_no_browser");
    // If the lookup gave back the key itself, the page and this test would agree on it and the
    // comparisons below would prove nothing.
    ASSERT_NE(opening, "web_page_opening_in_browser") << "the table has no text for it";
    showSettings();
    for (int item : {0, 1}) {
        SCOPED_TRACE(item == 0 ? "policy" : "terms");
        auto* row = cellAt(settings->collectionView(), 2, item);
        ASSERT_NE(row, nullptr);
        // What each frame drawn shows of the page: whether it is on screen, and its line.
        struct Frame {
            bool pageShown;
            std::string line;
        };
        std::vector<Frame> frames;
        // Records the page's state at each frame displayed, so a line that appears one frame late
        // is caught; a check after settling would miss it.
        window().onDisplay = [&](ui::Window& shown) {
            shown.renderFrame();
            auto* page = dynamic_cast<home::WebController*>(navigation->presentedViewController());
            const bool pageShown = page && page->isViewLoaded() && page->view()->window();
            const auto& line = page ? page->handOffLabel() : nullptr;
            // A missing or hidden label is recorded as an empty line, which then fails the
            // comparison with `opening`.
            frames.push_back({pageShown, line && !line->isHidden() ? line->text() : std::string()});
        };
        tap(*row);
        // Searched before settling, so `frames` holds only what the tap itself caused. Frames
        // drawn before the page is on screen are passed over.
        const auto first =
            std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.pageShown; });
        ASSERT_NE(first, frames.end()) << "the tap's own turn shows the page";
        EXPECT_EQ(first->line, opening) << "the page's first frame";
        // Nothing has answered yet: the line stays while the page settles.
        settle();
        for (const Frame& frame : frames) {
            if (frame.pageShown) {
                EXPECT_EQ(frame.line, opening);
            }
        }
        // The callback refers to this round's `frames`, so it is removed before they go out of
        // scope.
        window().onDisplay = nullptr;
        ASSERT_EQ(opener->pending.size(), 1u) << "the desktop is still at it";

        auto* page = dynamic_cast<home::WebController*>(navigation->presentedViewController());
        ASSERT_NE(page, nullptr);
        opener->release(false);
        settle();
        ASSERT_TRUE(page->handOffLabel());
        EXPECT_EQ(page->handOffLabel()->text(), noBrowser) << "once the opener failed";
        tap(page->backButton());
        settle();
        EXPECT_EQ(navigation->presentedViewController(), nullptr);
    }
}

// Each language has its own three lines, and every character of them draws.
TEST_F(WebPageTest, TheHandOffLinesHaveTheirOwnTextInEachLanguage) {
    // The texts of each language in the order of the keys below.
    std::map<std::string, std::vector<std::string>> lines;
    for (const char* language : {"en", "de", "zh-Hant"}) {
        SCOPED_TRACE(language);
        defaults->setString("kUserLanguage", language);
        // Follows the new setting, so that the lookups below use this language.
        foundation::LanguageUtil::reset();
        auto& texts = lines[language];
        for (const char* key :
             {"web_page_opening_in_browser", "web_page_opened_in_browser", "web_page_no_browser"}) {
            texts.push_back(foundation::LanguageUtil::stringWithKey(key));
            EXPECT_NE(texts.back(), key) << "the table has no text for " << key;
            auto label = ui::make<ui::Label>();
            label->setText(texts.back());
            EXPECT_TRUE(testkit::textsWithMissingGlyphs(*label).empty()) << texts.back();
        }
        // A set drops duplicates, so the sizes match only if no two texts are alike; two equal
        // ones among three would give 2 against 3.
        EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), texts.size()) << "each its own";
    }
    // Compares whole lists, so one differing line is enough to pass.
    EXPECT_NE(lines["de"], lines["en"]);
    EXPECT_NE(lines["zh-Hant"], lines["en"]);
}

// Uses the base fixture, without the held opener, and checks that each row leads to its own
// address and title.
TEST_F(SettingsTest, ThePolicyRowsOpenTheirPages) {
    showSettings();
    struct Case {
        int item;
        std::string url;
        const char* title;
    };
    for (const Case& item :
         {Case{0, config->policyURL(), "Privacy Policy"}, Case{1, config->termsURL(), "Terms of Use"}}) {
        auto* row = cellAt(settings->collectionView(), 2, item.item);
        ASSERT_NE(row, nullptr);
        tap(*row);
        settle();
        auto* page = dynamic_cast<home::WebController*>(navigation->presentedViewController());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->url(), item.url);
        EXPECT_EQ(page->titleLabel().text(), item.title);
        // Closes the page so that the next round's row can be tapped and present its own.
        tap(page->backButton());
        settle();
        EXPECT_EQ(navigation->presentedViewController(), nullptr);
    }
}

} // namespace
} // namespace settingstest
