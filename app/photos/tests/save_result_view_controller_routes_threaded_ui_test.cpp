/*
 * Tests show a real save-result page in a window, tap its buttons or call its routes, and check
 * the clicks logged, the home services asked and how the screens unwind. startAt makes a page for
 * an origin, lets its save finish and clears the records, so later checks see only the action
 * under test. OrderedHomeServices wraps the recording services where the order of click and
 * opening matters. Where closing is animated, tests look once after a single turn and again after
 * settle. Page-view flows are process-wide and are reset before the cases that compare them.
 */
#include "support/SavePageFixture.h"

#include <photos/PhotoPickerViewController.h>

#include <materials/Template/TemplateListItemModel.h>

#include <cutout/CutoutStyleModel.h>
#include <foundation/AIBGPV.h>
#include <foundation/AppSettings.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EventCatalogue.h>
#include <foundation/LanguageUtil.h>
#include <foundation/PushDismissTransitioningDelegate.h>

#include <editor/EditorRoutes.h>

#include <ui/Layer.h>

#include <core/NotificationCenter.h>

#if defined(__SANITIZE_THREAD__)
// Pango loads fontconfig on a thread of its own and hands the result over through GLib's futex-based
// locks, which ThreadSanitizer does not see; the page's first text layout would report that hand-over.
// The threads under test here are the photo library's, which never lay out text.
extern "C" const char* __tsan_default_suppressions() {
    // The sanitizer runtime looks this function up by its exact name, so it needs C linkage and a
    // place outside the namespaces. Rules are separated by newlines, and each one mutes race
    // reports whose stacks pass through the named library.
    return "race:libfontconfig.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libpango-1.0.so\n";
}
#endif

namespace photos::testing {
namespace {

using foundation::OperationEntry;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Expected titles are looked up by key, so the checks do not depend on the language in use.
std::string text(const char* key) {
    return foundation::LanguageUtil::stringWithKey(key);
}

void resetAllPageViewFlows() {
    using namespace foundation;
    // Clearing comes first: each reset below starts its flow afresh, and clearing afterwards would
    // throw those new flows away.
    EventAnalytics::removeAllFlows();
    TemplatePV::resetPageViews();
    CartoonPV::resetPageViews();
    CreatePV::resetPageViews();
    EnhancePV::resetPageViews();
    RemovePV::resetPageViews();
    CanvasPV::resetPageViews();
    AvatarPV::resetPageViews();
    HairPV::resetPageViews();
    AIBGPV::resetPageViews();
    AIExpandPV::resetPageViews();
}

// Forwards to the recording services and notes how many analytics events had gone out at each call.
class OrderedHomeServices final : public foundation::HomeServices {
public:
    // The analytics are held by reference and must outlive this object. The inner services are
    // shared with the test, which still reads the recorded calls from them.
    OrderedHomeServices(std::shared_ptr<foundation::RecordingHomeServices> inner,
                        testkit::RecordedAnalytics& analytics)
        : m_inner(std::move(inner)), m_analytics(analytics) {}

    // One entry for each noted call, in order: the number of events logged by then. The test
    // empties it before each route.
    std::vector<std::size_t> eventsAtCall;

    void openEditor(const std::shared_ptr<ui::ViewController>& presenter, std::any data, OperationEntry from,
                    bool ad, bool pop) override {
        // Noted before forwarding, so that anything logged during the inner call is not counted.
        note();
        m_inner->openEditor(presenter, std::move(data), from, ad, pop);
    }
    void openCutout(std::shared_ptr<const gfx::Image> photo,
                    const std::shared_ptr<ui::ViewController>& presenter, OperationEntry from, bool isSample,
                    bool pop) override {
        note();
        m_inner->openCutout(std::move(photo), presenter, from, isSample, pop);
    }
    void openRemoveObjects(const std::string& key, OperationEntry from, bool replace,
                           bool animated) override {
        note();
        m_inner->openRemoveObjects(key, from, replace, animated);
    }
    void openEnhancer(const std::string& key, OperationEntry from, bool replace, bool animated) override {
        note();
        m_inner->openEnhancer(key, from, replace, animated);
    }
    void openAIExpand(const std::string& key, OperationEntry from, bool replace, bool animated) override {
        note();
        m_inner->openAIExpand(key, from, replace, animated);
    }
    void openAIBackground(const std::string& key, OperationEntry from, bool replace, bool animated) override {
        note();
        m_inner->openAIBackground(key, from, replace, animated);
    }
    void openAIAvatar(std::any item, OperationEntry from, std::optional<std::string> key, bool replace,
                      bool animated) override {
        note();
        m_inner->openAIAvatar(std::move(item), from, std::move(key), replace, animated);
    }
    void openTemplates(bool animated) override {
        note();
        m_inner->openTemplates(animated);
    }
    void presentAIExpand(std::shared_ptr<const gfx::Image> photo,
                         const std::shared_ptr<ui::ViewController>& presenter, bool pop,
                         std::function<void()> done) override {
        // Presenting the expand screen counts as an opening too, although it takes a picture and a
        // presenter instead of a route key.
        note();
        m_inner->presentAIExpand(std::move(photo), presenter, pop, std::move(done));
    }
    void pushReplacingStack(const std::shared_ptr<ui::ViewController>& controller, bool animated,
                            ui::NavigationController& navigation) override {
        // This call and the ones below are forwarded without a note. They are not openings of a
        // feature, and an extra entry would break the comparison with a single opening per route.
        m_inner->pushReplacingStack(controller, animated, navigation);
    }
    std::shared_ptr<ui::NavigationController> rootNavigationController() override {
        return m_inner->rootNavigationController();
    }
    std::shared_ptr<foundation::MoreToolsView> makeMoreToolsView() override {
        return m_inner->makeMoreToolsView();
    }
    void sendFeedbackMail(const std::shared_ptr<ui::ViewController>& presenter,
                          std::vector<std::string> recipients) override {
        m_inner->sendFeedbackMail(presenter, std::move(recipients));
    }

private:
    // Stores a running total, not a difference; the test compares it with a count of its own taken
    // just before the route.
    void note() { eventsAtCall.push_back(m_analytics.events().size()); }

    std::shared_ptr<foundation::RecordingHomeServices> m_inner;
    testkit::RecordedAnalytics& m_analytics;
};

class SavePageRoutesTest : public SavePageTest {
protected:
    // The (name, content) pairs logged since the last call, without the save's own outcome.
    Pairs logged() {
        // Taking the parameter empties the record, dropped SaveSuccess pairs included, so calling
        // this and ignoring the result serves as a reset.
        Pairs pairs;
        for (auto& pair : analytics.takeParameter("Content"))
            if (pair.first != "SaveSuccess")
                pairs.push_back(std::move(pair));
        return pairs;
    }

    // A saved page from `from` with the root stack known to the home services.
    void startAt(std::optional<OperationEntry> from, bool cartoon = false) {
        makePage(opaqueImage(), from);
        // Set before show, because appearing logs the page views that depend on this mark.
        page->isCartoon = cartoon;
        show();
        // A save still running could log events or put up an alert in the middle of the checks.
        waitForSave();
        home->setRootNavigationController(root);
        // Comes after showing and saving, so that calls made during the setup do not appear among
        // the operations compared later.
        home->clear();
        (void)logged();
    }

    // The page's stack is presented over root, so it has closed once root presents nothing. This
    // stays false while the closing animation runs.
    bool pageStackDismissed() const { return root->presentedViewController() == nullptr; }

    testkit::RecordedAnalytics analytics;
};

TEST_F(SavePageRoutesTest, PageViewsFollowTheOriginAndRepeatOnlyInAReopenedFlow) {
    struct Case {
        std::optional<OperationEntry> from;
        bool cartoon;
        Pairs views;
    };
    // The cartoon mark adds a view only to the template result; the create case carries the mark
    // and logs no CartoonPV. An AI background expansion logs under two names with different
    // contents. These are event names, which can differ from the flow keys: the event AI_BGPV goes
    // with the flow AIBGPV.
    const Case cases[] = {
        {std::nullopt, false, {}},
        {OperationEntry::template_, false, {{"TemplatePV", "ResultPage"}}},
        {OperationEntry::template_, true, {{"TemplatePV", "ResultPage"}, {"CartoonPV", "ResultPage"}}},
        {OperationEntry::create, true, {{"CreatePV", "ResultPage"}}},
        {OperationEntry::enhance, false, {{"EnhancePV", "ResultPage"}}},
        {OperationEntry::remove, false, {{"RemovePV", "ResultPage"}}},
        {OperationEntry::canvas, false, {{"CanvasPV", "ResultPage"}}},
        {OperationEntry::avatar, false, {{"AvatarPV", "ResultPage"}}},
        {OperationEntry::hairstyle, false, {{"HairPV", "ResultPage"}}},
        {OperationEntry::aiBackground, false, {{"AI_BGPV", "ResultPage"}}},
        {OperationEntry::aiBackgroundExpand,
         false,
         {{"AI_BGPV", "Expand_ResultPage"}, {"AI_ExpandPV", "ResultPage_BG"}}},
        {OperationEntry::aiExpand, false, {{"AI_ExpandPV", "ResultPage"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from ? foundation::rawValue(*c.from) : "none");
        // Flows outlive a page, so without this the second template case could have its TemplatePV
        // view held back by the first.
        resetAllPageViewFlows();
        (void)logged();
        makePage(opaqueImage(), c.from);
        page->isCartoon = c.cartoon;
        show();
        waitForSave();
        // The general view comes first and depends on no flow, so it is expected at every
        // appearance.
        Pairs want{{"PV", "ResultPage"}};
        want.insert(want.end(), c.views.begin(), c.views.end());
        EXPECT_EQ(logged(), want);

        // Appearing again in the same flow: the general view only.
        pageStack->pushViewController(ui::make<ui::ViewController>(), false);
        // The page has to finish disappearing before it is popped back, so that its return counts
        // as a new appearance.
        settle();
        pageStack->popViewController(false);
        settle();
        EXPECT_EQ(logged(), (Pairs{{"PV", "ResultPage"}}));

        // In a reopened flow: all of them again.
        resetAllPageViewFlows();
        // The reset by itself logs nothing; it is the next appearance that sends the origin's
        // views again, so the page is covered and uncovered once more.
        pageStack->pushViewController(ui::make<ui::ViewController>(), false);
        settle();
        pageStack->popViewController(false);
        settle();
        EXPECT_EQ(logged(), want);

        // The next case presents its own stack, so this one is closed first, without an animation.
        root->dismiss(false);
        settle();
    }
}

TEST_F(SavePageRoutesTest, CreateNewOfACreateResultPutsThePickerAfterHomeAndCloses) {
    startAt(OperationEntry::create);
    tap(*page->createButton);
    EXPECT_EQ(logged(), (Pairs{{"SavePageClick_All", "CreateNew"}, {"SavePageClick_Create", "CreateNew"}}));
    // The stack refers to its transition object weakly, so it is compared through lock. The page
    // supplies that object and has to stay alive while the stack closes.
    EXPECT_EQ(pageStack->transitioningDelegate().lock(), page->pushDismissTransitioningDelegate());
    // The root stack is looked up first because the push needs it. The assertion also guards the
    // index used below.
    ASSERT_EQ(home->operations(),
              (std::vector<std::string>{"rootNavigationController", "pushReplacingStack"}));
    const auto& push = home->calls()[1];
    EXPECT_EQ(push.flags, std::vector<bool>{true});
    auto picker = std::dynamic_pointer_cast<PhotoPickerViewController>(push.controller);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->from, OperationEntry::create);
    // The page's stack goes with an animation.
    runTurns(1);
    // One turn is too short for the animation: the stack is still presented here and gone after
    // settle. A close without animation would fail this first check.
    EXPECT_FALSE(pageStackDismissed());
    settle();
    EXPECT_TRUE(pageStackDismissed());

    // Going back from the picker hands it no photo: no cut-out screen opens.
    home->clear();
    ASSERT_TRUE(picker->pickerComplete);
    picker->pickerComplete(*picker, nullptr, std::nullopt, false);
    EXPECT_TRUE(home->operations().empty());

    // The picked photo goes to the cut-out screen from the root stack, without clean-up.
    auto photo = opaqueImage(8, 8);
    // The page's stack has gone by now, so the cut-out screen must open from root. The photo is
    // passed on as the same object, not as a copy.
    picker->pickerComplete(*picker, photo, std::nullopt, true);
    ASSERT_EQ(home->operations(), std::vector<std::string>{"openCutout"});
    const auto& cutout = home->calls()[0];
    EXPECT_EQ(cutout.photo, photo);
    EXPECT_EQ(cutout.presenter, root.get());
    EXPECT_EQ(cutout.from, OperationEntry::create);
    EXPECT_EQ(cutout.flags, (std::vector<bool>{true, false}));
}

TEST_F(SavePageRoutesTest, FeatureRoutesLogTheClickAndReplaceTheRootStack) {
    materials::TemplateListItemModel avatarItem;
    materials::TemplateListItemModel hairItem;
    // The only difference from avatarItem; on a page without an origin it turns the entry from
    // avatar into hairstyle.
    hairItem.isHairStyle = true;
    struct Case {
        const char* name;
        std::optional<OperationEntry> from;
        std::function<void(SaveResultViewController&)> route;
        std::string operation;
        std::string key;
        std::optional<OperationEntry> entry;
        std::vector<bool> flags;
        std::string content;
    };
    // Routes that take an entry name their own feature here, and an expansion asked for as
    // aiBackgroundExpand still enters as aiExpand. The flags are replace and then animated, so the
    // root stack is replaced without an animation of its own while the page closes. The templates
    // route takes neither key nor entry and has only the animated flag.
    const Case cases[] = {
        {"remove objects",
         OperationEntry::template_,
         [](auto& p) { p.openRemoveObjectsFlow(false); },
         "openRemoveObjects",
         "RemoveObjects",
         OperationEntry::remove,
         {true, false},
         "RemoveObjects"},
        {"enhance",
         OperationEntry::template_,
         [](auto& p) { p.openEnhanceFlow(false); },
         "openEnhancer",
         "AIEnhancer",
         OperationEntry::enhance,
         {true, false},
         "AIEnhancer"},
        {"AI background",
         OperationEntry::template_,
         [](auto& p) { p.openAIBackgroundFlow(false); },
         "openAIBackground",
         "AIBackground",
         OperationEntry::aiBackground,
         {true, false},
         "AIBG"},
        {"expand",
         OperationEntry::template_,
         [](auto& p) { p.openExpandFlow(nullptr, foundation::MoreActionType::aiBackgroundExpand, false); },
         "openAIExpand",
         "kAIExpandRouter",
         OperationEntry::aiExpand,
         {true, false},
         "AIExpand"},
        {"templates",
         OperationEntry::template_,
         [](auto& p) { p.openTemplatesFlow(false); },
         "openTemplates",
         "",
         std::nullopt,
         {false},
         "AIFilter"},
        // The avatar route passes the page's origin whenever it has one.
        {"avatar from a template",
         OperationEntry::template_,
         [&](auto& p) { p.openAvatarFlow(avatarItem, false); },
         "openAIAvatar",
         "kHomeKitsFilterID",
         OperationEntry::template_,
         {true, false},
         "AIFilter"},
        {"avatar without origin",
         std::nullopt,
         [&](auto& p) { p.openAvatarFlow(avatarItem, false); },
         "openAIAvatar",
         "kHomeKitsFilterID",
         OperationEntry::avatar,
         {true, false},
         "AIFilter"},
        {"hairstyle without origin",
         std::nullopt,
         [&](auto& p) { p.openAvatarFlow(hairItem, false); },
         "openAIAvatar",
         "kHomeKitsFilterID",
         OperationEntry::hairstyle,
         {true, false},
         "AIFilter"},
    };
    auto ordered = std::make_shared<OrderedHomeServices>(home, analytics);
    // The wrapper stands in front of the recording services, so home still holds the operations
    // while the wrapper adds their timing.
    foundation::HomeServices::setShared(ordered);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAt(c.from);
        ordered->eventsAtCall.clear();
        // Measured after startAt, so events from showing and saving are already in the total.
        const auto eventsBefore = analytics.events().size();
        c.route(*page);
        // The click went out before the feature was asked to open.
        const std::size_t clickEvents = c.from ? 2 : 1;
        // Suppose 5 events were out before the route. On a page with an origin the opening call
        // must see 7, for the general click and the origin's own, and without an origin 6. A lower
        // number would mean a click logged too late.
        EXPECT_EQ(ordered->eventsAtCall, std::vector<std::size_t>{eventsBefore + clickEvents});
        Pairs clicks{{"SavePageClick_All", c.content}};
        // The origin, where a case has one, is a template throughout this table, so the second
        // event name is fixed.
        if (c.from)
            clicks.push_back({"SavePageClick_Template", c.content});
        EXPECT_EQ(logged(), clicks);
        ASSERT_EQ(home->operations(), std::vector<std::string>{c.operation});
        const auto& call = home->calls()[0];
        EXPECT_EQ(call.key, c.key);
        EXPECT_EQ(call.from, c.entry);
        EXPECT_EQ(call.flags, c.flags);
        EXPECT_EQ(pageStack->transitioningDelegate().lock(), page->pushDismissTransitioningDelegate());
        // Lets the page finish closing before startAt presents the next one.
        settle();
        EXPECT_TRUE(pageStackDismissed());
    }

    // Creating anew passes the page's origin instead of the route's own entry, and logs nothing.
    startAt(OperationEntry::aiBackgroundExpand);
    // The argument true stands for creating anew. The route that passed remove in the table now
    // passes the page's origin, and the click is logged elsewhere, as the create button's own
    // CreateNew.
    page->openRemoveObjectsFlow(true);
    EXPECT_TRUE(logged().empty());
    ASSERT_EQ(home->calls().size(), 1u);
    EXPECT_EQ(home->calls()[0].from, OperationEntry::aiBackgroundExpand);
}

TEST_F(SavePageRoutesTest, TheSecondActionCutsOutOrExpandsTheResultByOrigin) {
    struct Case {
        std::optional<OperationEntry> from;
        std::string operation;
        std::string typeName;
    };
    // The first six origins lead to a cut-out and the next four to an expansion. The last column
    // is the flow that the tap must end, given by its flow key; both expand origins use
    // AIExpandPV.
    const Case cases[] = {
        {OperationEntry::enhance, "openCutout", "EnhancePV"},
        {OperationEntry::remove, "openCutout", "RemovePV"},
        {OperationEntry::avatar, "openCutout", "AvatarPV"},
        {OperationEntry::hairstyle, "openCutout", "HairPV"},
        {OperationEntry::aiBackgroundExpand, "openCutout", "AIExpandPV"},
        {OperationEntry::aiExpand, "openCutout", "AIExpandPV"},
        {OperationEntry::template_, "presentAIExpand", "TemplatePV"},
        {OperationEntry::create, "presentAIExpand", "CreatePV"},
        {OperationEntry::canvas, "presentAIExpand", "CanvasPV"},
        {OperationEntry::aiBackground, "presentAIExpand", "AIBGPV"},
        {std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from ? foundation::rawValue(*c.from) : "none");
        // Starts the flows before the page is made, so a flow missing after the tap was ended by
        // the tap.
        resetAllPageViewFlows();
        startAt(c.from);
        tap(*page->otherActionButton);
        // Without an origin the button asks for nothing and logs nothing. The page stays up and
        // has to be dismissed here before the next case.
        if (c.operation.empty()) {
            EXPECT_TRUE(home->calls().empty());
            EXPECT_TRUE(logged().empty());
            root->dismiss(false);
            settle();
            continue;
        }
        ASSERT_EQ(home->operations(), std::vector<std::string>{c.operation});
        const auto& call = home->calls()[0];
        // The saved picture is handed on as the same object, and the page itself is the presenter,
        // so it is still on screen at this point.
        EXPECT_EQ(call.photo, page->image());
        EXPECT_EQ(call.presenter, page.get());
        if (c.operation == "openCutout") {
            // A cut-out begun here counts as create, whatever the page's own origin was. The flags
            // say that the picture is no sample and that the stack is to be tidied.
            EXPECT_EQ(call.from, OperationEntry::create);
            EXPECT_EQ(call.flags, (std::vector<bool>{false, true}));
            EXPECT_EQ(logged().front(),
                      (std::pair<std::string, std::string>{"SavePageClick_All", "RemoveBackground"}));
        } else {
            EXPECT_EQ(call.flags, std::vector<bool>{true});
            EXPECT_EQ(logged().front(),
                      (std::pair<std::string, std::string>{"SavePageClick_All", "ExpandBackground"}));
        }
        // The origin's page-view flow has ended.
        EXPECT_EQ(foundation::EventAnalytics::flows().count(c.typeName), 0u);
        root->dismiss(false);
        settle();
    }
}

TEST_F(SavePageRoutesTest, BackToHomeResetsHomeAndUnwindsBothStacks) {
    startAt(OperationEntry::create);
    // An extra screen makes the unwinding visible; with home alone on the root stack, the check on
    // its controllers would pass without any.
    root->pushViewController(ui::make<ui::ViewController>(), false);
    int resets = 0;
    // The handler counts, so a reset posted twice would fail the test just as a missing one would.
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        "kResetHomeCollectionView", [&](const core::Notification&) { ++resets; });
    tap(*page->homeButton);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(root->viewControllers(), std::vector<std::shared_ptr<ui::ViewController>>{homeScreen});
    EXPECT_TRUE(page->transitioningDelegate().expired());
    // The root stack is already back at home while the page's stack is still closing over it.
    runTurns(1);
    EXPECT_FALSE(pageStackDismissed());
    settle();
    EXPECT_TRUE(pageStackDismissed());
    EXPECT_EQ(window().rootViewController(), root);
}

TEST_F(SavePageRoutesTest, BackPopsThePage) {
    startAt(OperationEntry::create);
    tap(*page->backButton);
    settle();
    // Only the page is removed: its stack remains, with the editor screen as the single entry.
    EXPECT_EQ(pageStack->viewControllers(), std::vector<std::shared_ptr<ui::ViewController>>{editorScreen});
}

TEST_F(SavePageRoutesTest, TheRatingPromptLeadsToTheReviewOrToFeedback) {
    // The prompt depends on this setting in the standard defaults, and a true left there would
    // keep the alert away.
    core::UserDefaults::standard().setBool("kSaveRecommend", false);
    // The first save asks for a rating.
    makePage(opaqueImage(), OperationEntry::create);
    show();
    waitForSave();
    // Asserted, because the lines after it read through the alert's pointer.
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title(), text("rate_main_message"));
    ASSERT_EQ(alert()->actions().size(), 2u);
    EXPECT_EQ(alert()->actions()[0]->title(), text("rate_not_like"));
    EXPECT_EQ(alert()->actions()[1]->title(), text("yes") + "!");
    EXPECT_EQ(alert()->preferredAction(), alert()->actions()[1].get());

    // Yes does not request the review straight away. It leads to a second alert, and only the rate
    // button there makes the request.
    ASSERT_TRUE(choose(text("yes") + "!"));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title(), text("rate_review_message"));
    ASSERT_EQ(alert()->actions().size(), 2u);
    EXPECT_EQ(alert()->actions()[0]->title(), text("rate_later"));
    EXPECT_EQ(alert()->preferredAction(), alert()->actions()[1].get());
    ASSERT_TRUE(choose(text("rate")));
    // Agreeing to rate stores the setting that keeps later saves from asking again.
    EXPECT_EQ(core::UserDefaults::standard().boolForKey("kSaveRecommend"), true);
    EXPECT_EQ(review->requestCount(), 1);
    EXPECT_EQ(alert(), nullptr);

    // "Not really" asks for feedback; with a mail account the feedback mail goes to the support address.
    home->clear();
    // Shown by a direct call, because the setting just stored would keep another save from
    // bringing the prompt up.
    page->showRatingAlert();
    ASSERT_TRUE(choose(text("rate_not_like")));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title(), text("rate_feedback_message"));
    ASSERT_EQ(alert()->actions().size(), 2u);
    EXPECT_EQ(alert()->actions()[0]->title(), text("reject"));
    EXPECT_EQ(alert()->preferredAction(), alert()->actions()[1].get());
    ASSERT_TRUE(choose(text("setting_feedback_title")));
    ASSERT_EQ(home->operations(), std::vector<std::string>{"sendFeedbackMail"});
    // For this operation the recorded key holds the mail's recipient instead of a route name.
    EXPECT_EQ(home->calls()[0].key, foundation::AppSettings::current().supportEmail);
    EXPECT_EQ(home->calls()[0].presenter, page.get());

    // Without one, the page says so.
    home->clear();
    // Switched off after the page was made, so the page has to ask about mail at the moment
    // feedback is chosen. No mail request may reach the home services then.
    mail->setCanSendMail(false);
    page->showFeedbackAlert();
    ASSERT_TRUE(choose(text("setting_feedback_title")));
    EXPECT_TRUE(home->calls().empty());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message(), text("alert_feedback_nologin"));
    // Still the single request from the first round: neither feedback path asks for a review.
    EXPECT_EQ(review->requestCount(), 1);
}

TEST_F(SavePageRoutesTest, AnAppearanceSwitchRecoloursTheBorderAndTheShadowAtOnce) {
    startAt(OperationEntry::create);
    // The layer's colour is compared as a fixed value, so the main colour, which depends on the
    // appearance, is first resolved for the light style.
    const gfx::Color main = foundation::ColorUtilities::mainColor().resolved(gfx::UserInterfaceStyle::Light);
    EXPECT_EQ(page->otherActionButton->layer()->borderColor(), main);
    EXPECT_EQ(page->adView->layer()->shadowColor(), foundation::ColorUtilities::gray92());
    // No turn of the loop runs between the switch and the checks, so the page must recolour within
    // this call.
    page->setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    EXPECT_EQ(page->otherActionButton->layer()->borderColor(), gfx::Color::clear());
    EXPECT_EQ(page->adView->layer()->shadowColor(), gfx::Color::clear());
    // Switching back shows that the dark style only cleared the colours for the time being and
    // that the light ones return.
    page->setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    EXPECT_EQ(page->otherActionButton->layer()->borderColor(), main);
    EXPECT_EQ(page->adView->layer()->shadowColor(), foundation::ColorUtilities::gray92());
    EXPECT_EQ(page->otherActionButton->layer()->borderWidth(), 1);
    // The ad's container stays hidden: nothing was displayed.
    EXPECT_TRUE(page->adView->isHidden());
}

TEST_F(SavePageRoutesTest, TheEditorsSlotPushesThePageWithItsRequest) {
    // Routes are process-wide, so starting from none ensures that the slot used below is the one
    // registerRoutes fills.
    editor::EditorRoutes::reset();
    registerRoutes();
    // This test does not go through makePage. It builds the root stack itself, and the page is
    // pushed straight onto it, with no separate page stack in between.
    homeScreen = ui::make<ui::ViewController>();
    root = ui::make<ui::NavigationController>(homeScreen);
    present(root);
    settle();
    auto image = opaqueImage();
    materials::TemplateListItemModel item;
    item.id = "item-3";
    // The request carries the picture, the entry, the cartoon mark and the editor's input, in that
    // order; the checks below follow each of them to the page.
    editor::EditorRoutes::shared().savePage(homeScreen,
                                            {image, OperationEntry::canvas, true, editor::EditorInput(item)});
    settle();
    ASSERT_EQ(root->viewControllers().size(), 2u);
    auto pushed = std::dynamic_pointer_cast<SaveResultViewController>(root->viewControllers().back());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->image(), image);
    EXPECT_EQ(pushed->from(), OperationEntry::canvas);
    EXPECT_TRUE(pushed->isCartoon);
    // A template item inside the editor's input becomes the page's data, which is what create-new
    // needs to reopen the item.
    ASSERT_TRUE(pushed->data);
    EXPECT_EQ(pushed->data->id, "item-3");
    // Let its save end before the next page or the test folder goes.
    ASSERT_TRUE(runUntil(
        [&] { return !pushed->previewButton->isHidden() || root->presentedViewController() != nullptr; }));

    // A cut-out gives the page no template entry to go on from.
    editor::EditorRoutes::shared().savePage(
        homeScreen,
        {image, OperationEntry::create, false, editor::EditorInput(cutout::CutoutStyleModel(image))});
    settle();
    // The earlier page stays beneath the new one, so the stack grows from two screens to three.
    ASSERT_EQ(root->viewControllers().size(), 3u);
    auto fromCutout = std::dynamic_pointer_cast<SaveResultViewController>(root->viewControllers().back());
    ASSERT_NE(fromCutout, nullptr);
    EXPECT_FALSE(fromCutout->data);
    // Either sign ends the wait, because the page may answer a save with the preview button or
    // with an alert.
    ASSERT_TRUE(runUntil([&] {
        return !fromCutout->previewButton->isHidden() || root->presentedViewController() != nullptr;
    }));
    // Leaves no route registered for the tests that follow.
    editor::EditorRoutes::reset();
}

} // namespace
} // namespace photos::testing
