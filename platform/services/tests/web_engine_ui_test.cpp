/*
 * Checks a page's navigation policy against two engines, a recording one and the desktop one. The
 * engine asks its delegate about an action; the delegate sends mail links to the shared composer
 * and new-window links through the application's opener to the process launcher, then answers the
 * engine. The fixture puts recorders in place of the composer and the launcher, so each hand-off
 * can be read back as data. Those recorders are process-wide and must be cleared after every test.
 */
#include "support/ScreenFixture.h"
#include "support/ScriptFolder.h"

#include <services/DesktopURLOpener.h>
#include <services/MailComposer.h>
#include <services/ProcessLauncher.h>
#include <services/WebEngine.h>

#include <ui/Application.h>

#include <core/URL.h>

#include <string>
#include <vector>

namespace {

using services::NavigationAction;
using services::NavigationActionPolicy;
using Policy = NavigationActionPolicy;

// A page that keeps the user inside its document: mail links go to the mail composer, links asking for a
// new window go to the application's openURL (the decision waits for it), the rest navigate in place.
class DocumentPage : public services::WebEngineDelegate {
public:
    // Holds navigation callbacks only; a cancelled action is expected to leave it empty.
    std::vector<std::string> events;

    void webEngineDidStartProvisionalNavigation(services::WebEngine&) override {
        events.push_back("started");
    }
    void webEngineDidFinishNavigation(services::WebEngine&) override { events.push_back("finished"); }
    void webEngineDidFailNavigation(services::WebEngine&, const std::string&) override {
        events.push_back("failed");
    }

    // The order of the branches matters: mail is tested first, so a mail link that also asks for a
    // new window goes to the composer and not to the opener. Each path answers the handler, and
    // the new-window path does so from the opener's callback.
    void decidePolicyForNavigationAction(services::WebEngine&, const NavigationAction& action,
                                         DecisionHandler decisionHandler) override {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        if (action.url.rfind("mailto:", 0) == 0) {
            auto url = core::URL::parse(action.url);
            if (url) {
                services::MailComposer::shared()->compose({{url->path()}, "Feedback", "", false, {}}, {});
                decisionHandler(Policy::Cancel);
                return;
            }
        }
        if (action.targetsNewWindow) {
            // The handler is captured by copy because the answer may come after this method has
            // returned. The result is ignored: a link that could not be opened is cancelled too
            // and does not load in the page instead.
            ui::Application::shared().openURL(action.url,
                                              [decisionHandler](bool) { decisionHandler(Policy::Cancel); });
            return;
        }
        decisionHandler(Policy::Allow);
    }
};

class WebEngineTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        services::ProcessLauncher::setShared(launcher);
        services::MailComposer::setShared(mail);
        services::DesktopURLOpener::install();
    }
    // Clears the process-wide replacements before the base class drains the main loop and drops
    // the host, so later tests do not meet this fixture's recorders.
    void TearDown() override {
        ui::Application::shared().setURLOpener(nullptr);
        services::MailComposer::setShared(nullptr);
        services::ProcessLauncher::setShared(nullptr);
        ScreenFixture::TearDown();
    }

    // Built with the fixture object, so it already exists when SetUp() installs it as the shared
    // launcher.
    std::shared_ptr<services::RecordingProcessLauncher> launcher =
        std::make_shared<services::RecordingProcessLauncher>();
    std::shared_ptr<services::RecordingMailComposer> mail =
        std::make_shared<services::RecordingMailComposer>();
    // Set before SetUp() runs and restored after TearDown(), so the tests see the same value
    // whatever the machine's own is.
    ScopedEnvironment display{"DISPLAY", ":7"};
};

TEST_F(WebEngineTest, ThePagePolicyHoldsOnTheFakeEngine) {
    struct Case {
        NavigationAction action;
        Policy policy;
        std::vector<std::vector<std::string>> launched;
        std::vector<std::string> mailedTo;
    };
    // The two mail rows differ only in the new-window flag and expect the same result. The last
    // two rows are handed to the opener, which starts no program for them, and the page cancels
    // them all the same.
    const std::vector<Case> cases{
        {{"https://corvane.example/next", false}, Policy::Allow, {}, {}},
        {{"mailto:help@corvane.example", false}, Policy::Cancel, {}, {"help@corvane.example"}},
        {{"mailto:help@corvane.example", true}, Policy::Cancel, {}, {"help@corvane.example"}},
        {{"https://partner.example/", true}, Policy::Cancel, {{"xdg-open", "https://partner.example/"}}, {}},
        {{"file:///etc/passwd", true}, Policy::Cancel, {}, {}},
        {{"custom-app://open", true}, Policy::Cancel, {}, {}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.action.url);
        auto page = std::make_shared<DocumentPage>();
        auto engine = std::make_shared<services::RecordingWebEngine>();
        engine->setNavigationDelegate(page);
        // The recorders are shared by all rows, so each row remembers the counts so far and
        // compares only what was added after them.
        auto launchedBefore = launcher->calls().size();
        auto mailedBefore = mail->messages().size();
        engine->navigate(item.action);
        // Gives a decision that waits for the opener time to arrive before it is counted.
        host->runTurns(3);

        ASSERT_EQ(engine->decisions().size(), 1u) << "decided once";
        EXPECT_EQ(engine->decisions()[0].policy, item.policy);
        EXPECT_EQ(std::vector<std::vector<std::string>>(launcher->calls().begin() + launchedBefore,
                                                        launcher->calls().end()),
                  item.launched);
        std::vector<std::string> mailedTo;
        for (auto m = mail->messages().begin() + mailedBefore; m != mail->messages().end(); ++m)
            mailedTo.insert(mailedTo.end(), m->toRecipients.begin(), m->toRecipients.end());
        EXPECT_EQ(mailedTo, item.mailedTo);
        EXPECT_EQ(engine->navigations().empty(), item.policy == Policy::Cancel);
        // An allowed action ends at "started" here: the recording engine does not finish a
        // navigation by itself.
        EXPECT_EQ(page->events, item.policy == Policy::Allow ? std::vector<std::string>{"started"}
                                                             : std::vector<std::string>{});
    }
}

TEST_F(WebEngineTest, TheDesktopEngineHandsAllowedPagesToTheBrowser) {
    struct Case {
        std::string url;
        std::vector<std::string> events;
        bool launched;
    };
    // The page allows the file address, since it is neither mail nor a new window; it is the
    // desktop engine that then fails it without launching anything. The mail link is cancelled
    // before a navigation starts, so it leaves no events.
    const std::vector<Case> cases{
        {"https://corvane.example/policy?version=1.0", {"started", "finished"}, true},
        {"file:///etc/passwd", {"started", "failed"}, false},
        {"mailto:help@corvane.example", {}, false}, // the page cancels it and writes a mail instead
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.url);
        auto page = std::make_shared<DocumentPage>();
        auto engine = services::WebEngine::make();
        ASSERT_TRUE(std::dynamic_pointer_cast<services::DesktopWebEngine>(engine));
        engine->setNavigationDelegate(page);
        auto before = launcher->calls().size();
        engine->load(item.url);
        host->runTurns(4);
        EXPECT_EQ(page->events, item.events);
        EXPECT_EQ(launcher->calls().size(), before + (item.launched ? 1 : 0));
    }

    // A factory puts a fake in the desktop engine's place; the fake keeps each load's time-out and the
    // user agent's application name as they were at that load.
    auto fake = std::make_shared<services::RecordingWebEngine>();
    fake->setApplicationNameForUserAgent("Corvane/1.0.0");
    fake->load(services::WebRequest{"https://corvane.example/terms", 60});
    // Changed between the two loads: the first recorded load must keep the earlier name, and only
    // the second may show this one.
    fake->setApplicationNameForUserAgent("Later/2");
    // No time-out is given here, and the expected entry shows that such a load gets 60.
    fake->load("https://corvane.example/policy");
    using Load = services::RecordingWebEngine::Load;
    EXPECT_EQ(fake->loadRequests(),
              (std::vector<Load>{{{"https://corvane.example/terms", 60}, "Corvane/1.0.0"},
                                 {{"https://corvane.example/policy", 60}, "Later/2"}}));
    services::WebEngine::setFactory([] { return std::make_shared<services::RecordingWebEngine>(); });
    services::WebEngine::setFactory([] { return std::make_shared<services::RecordingWebEngine>(); });
    EXPECT_TRUE(std::dynamic_pointer_cast<services::RecordingWebEngine>(services::WebEngine::make()));
    // The factory outlives the test, so it is removed to keep later make() calls from returning
    // the fake.
    services::WebEngine::setFactory(nullptr);
}

} // namespace
