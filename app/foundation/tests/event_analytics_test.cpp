/*
 * Sends typed events through EventAnalytics::track and compares what reached the recording sink
 * with exact, ordered lists of name and content. Two kinds of state decide whether an event goes
 * out: the page view flows, held per event type, and the stored defaults, which carry the new or
 * old user flags and the once-only keys. takeSent() also empties the sink, so each check covers
 * just the events since the previous one. app.launch() stands for the next start of the
 * application, with the defaults carried over.
 */
#include "support/AnalyticsLaunches.h"

#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>

#include <core/Logger.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace foundation {

namespace {

using Sent = std::vector<std::pair<std::string, std::string>>;
using PageView = EventAnalytics::PageView;

// The entry that opens a flow. Its three fields are type name, sent name and content, the same
// layout as a recorded view, so it can be compared directly with what flows() returns.
const PageView marker{"FlowPV", "FlowPV", "Start"};

// GoogleTest builds a new fixture for each test, and the tests count on it: several expect no
// flows at all, or a fresh install, before their first call.
class EventAnalyticsTest : public ::testing::Test {
protected:
    AnalyticsLaunches app;
};

// ---- Flows of page views ----

TEST_F(EventAnalyticsTest, PageViewOutsideAnyFlowIsDroppedAndRecordsNothing) {
    EventAnalytics::track(CreatePV{"EditPage"});
    EventAnalytics::track(AIBGPV{"AI_BGPV", "SelectPage"});
    // This event has the same name and content as the marker, yet tracking it must not open a
    // flow; the empty flows() below confirms it.
    EventAnalytics::track(FlowPV{"Start"});
    EXPECT_TRUE(app.takeSent().empty());
    EXPECT_TRUE(EventAnalytics::flows().empty());
}

TEST_F(EventAnalyticsTest, ResetFlowSendsEachContentOnce) {
    CreatePV::resetPageViews();
    EventAnalytics::track(CreatePV{"EditPage"});
    // Same content within one flow, so this second view is dropped and the list below holds
    // EditPage once.
    EventAnalytics::track(CreatePV{"EditPage"});
    EventAnalytics::track(CreatePV{"ResultPage"});
    EXPECT_EQ(app.takeSent(), (Sent{{"CreatePV", "EditPage"}, {"CreatePV", "ResultPage"}}));

    // Flows are per type: another type's flow is still closed.
    EventAnalytics::track(CartoonPV{"EditPage"});
    EXPECT_TRUE(app.takeSent().empty());

    // A reset forgets what the old flow sent.
    CreatePV::resetPageViews();
    // After the reset the entry is back to the bare marker, without EditPage and ResultPage, which
    // is why EditPage can go out again.
    EXPECT_EQ(EventAnalytics::flows().at("CreatePV"), std::vector<PageView>{marker});
    EventAnalytics::track(CreatePV{"EditPage"});
    EXPECT_EQ(app.takeSent(), (Sent{{"CreatePV", "EditPage"}}));
}

TEST_F(EventAnalyticsTest, FlowIsKeyedByTypeNameWhileEventCarriesItsOwnName) {
    AIExpandPV::resetPageViews();
    EventAnalytics::track(AIExpandPV{"EditPage"});
    EXPECT_EQ(app.takeSent(), (Sent{{"AI_ExpandPV", "EditPage"}}));
    // The type is AIExpandPV but it sends AI_ExpandPV. A lookup by the sent name finds nothing,
    // while the recorded view keeps both names side by side.
    auto flows = EventAnalytics::flows();
    EXPECT_EQ(flows.count("AI_ExpandPV"), 0u);
    EXPECT_EQ(flows.at("AIExpandPV"),
              (std::vector<PageView>{marker, {"AIExpandPV", "AI_ExpandPV", "EditPage"}}));
}

TEST_F(EventAnalyticsTest, StoredNamePageViewsAreOneViewPerNameAndContent) {
    AIBGPV::resetPageViews();
    EventAnalytics::track(AIBGPV{"AI_BGPV", "PromptPage"});
    EventAnalytics::track(AIBGPV{"AI_BGPV", "PromptPage"});
    // This type takes its name as an argument, so a repeat must match in name and content. The new
    // name lets the same content through.
    EventAnalytics::track(AIBGPV{"Other", "PromptPage"});
    EXPECT_EQ(app.takeSent(), (Sent{{"AI_BGPV", "PromptPage"}, {"Other", "PromptPage"}}));
}

TEST_F(EventAnalyticsTest, NestedHairFlowResendsViewsAndEndingItRestoresTheOuterFlow) {
    HairPV::resetPageViews();
    EventAnalytics::track(HairPV{"ResultPage"});
    // A nested flow starts with no views of its own, so ResultPage goes out a second time although
    // the outer flow already sent it.
    EventAnalytics::startHairPVFlow();
    EventAnalytics::track(HairPV{"ResultPage"});
    EventAnalytics::track(HairPV{"CropPage"});
    EXPECT_EQ(app.takeSent(),
              (Sent{{"HairPV", "ResultPage"}, {"HairPV", "ResultPage"}, {"HairPV", "CropPage"}}));

    EventAnalytics::endHairPVFlow();
    // Ending the nested flow removes its marker together with ResultPage and CropPage, leaving the
    // outer flow as it stood before the start: marker, then one ResultPage.
    EXPECT_EQ(EventAnalytics::flows().at("HairPV"),
              (std::vector<PageView>{marker, {"HairPV", "HairPV", "ResultPage"}}));
    // Dropped, because the restored outer flow still remembers its own ResultPage.
    EventAnalytics::track(HairPV{"ResultPage"});
    EXPECT_TRUE(app.takeSent().empty());
    // The nested flow's views are forgotten with it.
    EventAnalytics::track(HairPV{"CropPage"});
    EXPECT_EQ(app.takeSent(), (Sent{{"HairPV", "CropPage"}}));
}

TEST_F(EventAnalyticsTest, StartingAFlowWithoutEntryOpensOne) {
    // No reset came first. Starting a nested flow on a type without an entry creates the entry, so
    // the view that follows is sent.
    EventAnalytics::startAvatarPVFlow();
    EventAnalytics::track(AvatarPV{"CropPage"});
    EXPECT_EQ(app.takeSent(), (Sent{{"AvatarPV", "CropPage"}}));
    EventAnalytics::startHairPVFlow();
    // The hair flow holds the marker alone: the avatar view tracked above belongs to another
    // type's entry.
    EXPECT_EQ(EventAnalytics::flows().at("HairPV"), std::vector<PageView>{marker});
}

TEST_F(EventAnalyticsTest, EndingAFlowWithoutMarkerOrEntryChangesNothing) {
    // Ending must not create an entry as a side effect, hence the check that the whole map stays
    // empty.
    EventAnalytics::endAvatarPVFlow();
    EXPECT_TRUE(EventAnalytics::flows().empty());

    // Start then end leaves an empty entry, which holds no marker: ending again changes nothing and
    // views stay dropped.
    EventAnalytics::startAvatarPVFlow();
    EventAnalytics::endAvatarPVFlow();
    // An ended flow leaves an entry with an empty list, unlike a type that was never started,
    // which has no entry. at() checks both, since it throws on a standard map when the key is
    // absent.
    EXPECT_EQ(EventAnalytics::flows().at("AvatarPV"), std::vector<PageView>{});
    EventAnalytics::endAvatarPVFlow();
    EXPECT_EQ(EventAnalytics::flows().at("AvatarPV"), std::vector<PageView>{});
    EventAnalytics::track(AvatarPV{"CropPage"});
    EXPECT_TRUE(app.takeSent().empty());
}

TEST_F(EventAnalyticsTest, ClearedFlowDropsViewsUntilTheNextReset) {
    RemovePV::resetPageViews();
    EventAnalytics::track(RemovePV{"EditPage"});
    // Clearing removes the entry itself, where ending a started flow would leave an empty one.
    // Either way the type has no marker, so its views are dropped.
    EventAnalytics::clearPageViews<RemovePV>();
    EXPECT_EQ(EventAnalytics::flows().count("RemovePV"), 0u);
    EventAnalytics::track(RemovePV{"ResultPage"});
    // One check for both sides of the clear: EditPage was sent before it, ResultPage was dropped
    // after it.
    EXPECT_EQ(app.takeSent(), (Sent{{"RemovePV", "EditPage"}}));

    RemovePV::resetPageViews();
    EventAnalytics::track(RemovePV{"ResultPage"});
    EXPECT_EQ(app.takeSent(), (Sent{{"RemovePV", "ResultPage"}}));
}

TEST_F(EventAnalyticsTest, ViewEventsUnderPageViewNamesAreNeverDeduplicated) {
    // No flow is open, so the real page view, AvatarPV, is dropped in both rounds. The other two
    // types only borrow page view names and go out each time, giving 2 x 2 = 4 events.
    for (int i = 0; i < 2; ++i) {
        EventAnalytics::track(AvatarOpen{"AvatarOpen"});
        EventAnalytics::track(HomeClickAIBG{"AI_BGOpen"});
        EventAnalytics::track(AvatarPV{"AvatarOpen"});
    }
    EXPECT_EQ(app.takeSent(), (Sent{{"AvatarPV", "AvatarOpen"},
                                    {"AI_BGPV", "AI_BGOpen"},
                                    {"AvatarPV", "AvatarOpen"},
                                    {"AI_BGPV", "AI_BGOpen"}}));

    // Inside a flow the page view is sent once while the other view keeps going out.
    AvatarPV::resetPageViews();
    // Round one sends both events and round two only AvatarOpen, which makes three events that
    // look identical in the sink.
    for (int i = 0; i < 2; ++i) {
        EventAnalytics::track(AvatarPV{"AvatarOpen"});
        EventAnalytics::track(AvatarOpen{"AvatarOpen"});
    }
    EXPECT_EQ(app.takeSent(),
              (Sent{{"AvatarPV", "AvatarOpen"}, {"AvatarPV", "AvatarOpen"}, {"AvatarPV", "AvatarOpen"}}));
    // The marker plus one view. AvatarOpen is sent under the name AvatarPV but is never recorded
    // in that type's flow.
    EXPECT_EQ(EventAnalytics::flows().at("AvatarPV").size(), 2u);
}

// ---- New users ----

TEST_F(EventAnalyticsTest, FunnelStepsGoOutOnceInTheFirstLaunchAndNeverAfter) {
    // Used only until the next launch; the checks after launch() ask app.defaults() again instead
    // of holding on to this reference.
    auto& defaults = app.defaults();
    EventAnalytics::track(NewUser{"Open"});
    EXPECT_EQ(app.takeSent(), (Sent{{"NewUser", "Open"}}));
    EXPECT_EQ(defaults.boolForKey("kDidFinishLaunching"), true);
    EXPECT_EQ(defaults.boolForKey("key:NewUser-Open"), true);
    // The old-user flag must be absent, not stored as false, so the test asks has_value() and does
    // not compare with false.
    EXPECT_FALSE(defaults.boolForKey("kIsOldUser").has_value());

    EventAnalytics::track(NewUser{"Save"});
    // The key written by the first Save, built as key:name-content, holds this one back.
    EventAnalytics::track(NewUser{"Save"});
    EXPECT_EQ(app.takeSent(), (Sent{{"NewUser", "Save"}}));
    EXPECT_EQ(defaults.boolForKey("key:NewUser-Save"), true);

    app.launch();
    EXPECT_EQ(app.defaults().boolForKey("kDidFinishLaunching"), true);
    // This Open finds kDidFinishLaunching already stored by the previous launch, so it marks the
    // user as old and is not sent.
    EventAnalytics::track(NewUser{"Open"});
    EXPECT_EQ(app.defaults().boolForKey("kIsOldUser"), true);
    EventAnalytics::track(NewUser{"Save"});
    // Later was not sent in the first launch, so no once-only key can be what blocks it. The
    // old-user flag does, and no key is written for the dropped step.
    EventAnalytics::track(NewUser{"Later"});
    EXPECT_TRUE(app.takeSent().empty());
    EXPECT_FALSE(app.defaults().boolForKey("key:NewUser-Later").has_value());

    app.launch();
    EventAnalytics::track(NewUser{"Open"});
    EXPECT_TRUE(app.takeSent().empty());
}

TEST_F(EventAnalyticsTest, SecondOpenInOneLaunchAlsoMarksTheUserOld) {
    EventAnalytics::track(NewUser{"Open"});
    // What counts is the stored flag, not the number of launches: the first Open writes it and the
    // second finds it. From then on Save is dropped and SaveClick goes out without its _New copy.
    EventAnalytics::track(NewUser{"Open"});
    EXPECT_EQ(app.defaults().boolForKey("kIsOldUser"), true);
    EventAnalytics::track(NewUser{"Save"});
    EventAnalytics::track(SaveClick{"Create_Save"});
    EXPECT_EQ(app.takeSent(), (Sent{{"NewUser", "Open"}, {"SaveClick", "Create_Save"}}));
}

TEST_F(EventAnalyticsTest, NewUserCopyGoesOutOncePerNameAndContentBeforeThePlainEvent) {
    EventAnalytics::track(NewUser{"Open"});
    app.takeSent();

    EventAnalytics::track(SaveClick{"Create_Save"});
    auto events = app.sink().events();
    // Fatal on failure, because the next lines index both elements. The order matters too: the
    // _New copy must precede the plain event.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0],
              (services::RecordingAnalytics::Event{"SaveClick_New", {{"Content", "Create_Save"}}}));
    EXPECT_EQ(events[1], (services::RecordingAnalytics::Event{"SaveClick", {{"Content", "Create_Save"}}}));
    // The key is built from the plain name, without the _New suffix.
    EXPECT_EQ(app.defaults().boolForKey("key:SaveClick-Create_Save"), true);
    app.takeSent();

    EventAnalytics::track(SaveClick{"Create_Save"});
    // A different content has its own key, so this click gets a _New copy while the repeated
    // Create_Save does not.
    EventAnalytics::track(SaveClick{"Remove_Save"});
    EXPECT_EQ(
        app.takeSent(),
        (Sent{{"SaveClick", "Create_Save"}, {"SaveClick_New", "Remove_Save"}, {"SaveClick", "Remove_Save"}}));
}

TEST_F(EventAnalyticsTest, EveryTaggedTypeSendsItsNewUserCopy) {
    // The event types differ and so do their arguments, so each case wraps its call in a function.
    // The name and content are those expected in the sink, which may differ from the arguments.
    struct Case {
        std::function<void()> track;
        std::string name;
        std::string content;
    };
    std::vector<Case> cases{
        {[] { EventAnalytics::track(HomeClick{"Create"}); }, "HomeClick", "Create"},
        {[] {
             EventAnalytics::track(ExpandClick{false, "Undo"});
         },
         "ExpandClick", "Undo"},
        {[] { EventAnalytics::track(SaveClick{"Hair_Save"}); }, "SaveClick", "Hair_Save"},
        {[] {
             EventAnalytics::track(AvatarButtonClick{false, "Avatar_Generate", false});
         },
         "AvatarButtonClick", "Avatar_Generate"},
        {[] {
             // With the last argument true the event is sent as HairButtonClick with
             // Hair_Generate. The once-only key uses these rewritten values, so it does not clash
             // with the case above.
             EventAnalytics::track(AvatarButtonClick{false, "Avatar_Generate", true});
         },
         "HairButtonClick", "Hair_Generate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.track();
        c.track();
        // No Open was tracked here, and a fresh install still counts as a new user. The first call
        // sends copy and plain event, the second only the plain one.
        EXPECT_EQ(app.takeSent(),
                  (Sent{{c.name + "_New", c.content}, {c.name, c.content}, {c.name, c.content}}));
        EXPECT_EQ(app.defaults().boolForKey("key:" + c.name + "-" + c.content), true);
    }
}

TEST_F(EventAnalyticsTest, OldUserSendsOnlyThePlainEventAndWritesNoOnceKey) {
    EventAnalytics::track(NewUser{"Open"});
    app.launch();
    EventAnalytics::track(NewUser{"Open"});
    EventAnalytics::track(SaveClick{"Create_Save"});
    EventAnalytics::track(HomeClick{"Settings"});
    EXPECT_EQ(app.takeSent(), (Sent{{"SaveClick", "Create_Save"}, {"HomeClick", "Settings"}}));
    // An old user leaves no key behind, not even one set to false.
    EXPECT_FALSE(app.defaults().boolForKey("key:SaveClick-Create_Save").has_value());
    EXPECT_FALSE(app.defaults().boolForKey("key:HomeClick-Settings").has_value());
}

TEST_F(EventAnalyticsTest, PlainEventsGoOutInEveryUserState) {
    // Returning takeSent() empties the sink, so each of the three user states is compared with the
    // same two events.
    auto trackTwice = [this] {
        EventAnalytics::track(SaveFeatureResize{"Original"});
        EventAnalytics::track(SaveFeatureResize{"Original"});
        return app.takeSent();
    };
    Sent twice{{"SaveFeature_Resize", "Original"}, {"SaveFeature_Resize", "Original"}};
    EXPECT_EQ(trackTwice(), twice); // fresh install
    EventAnalytics::track(NewUser{"Open"});
    app.takeSent();
    EXPECT_EQ(trackTwice(), twice); // rest of the first launch
    app.launch();
    EventAnalytics::track(NewUser{"Open"});
    EXPECT_EQ(trackTwice(), twice); // old user
}

// ---- Debug line ----

TEST_F(EventAnalyticsTest, EverySentEventWritesOneDebugLine) {
    // CORVANE_HOME must be set in the environment by now, since the log path is built from it.
    auto logFile = std::filesystem::path(std::getenv("CORVANE_HOME")) / "APP.log";
    core::Logger::setStandardErrorEnabled(false);
    ASSERT_TRUE(core::Logger::setLogFile(logFile));
    CreatePV::resetPageViews();
    EventAnalytics::track(SaveClick{"Create_Save"});
    EventAnalytics::track(CreatePV{"Say \"hi\""});
    EventAnalytics::track(CreatePV{"Say \"hi\""}); // dropped: no line
    // Closed before the file is read back, so that the lines are complete on disk.
    core::Logger::closeLogFile();
    core::Logger::setStandardErrorEnabled(true);

    std::ifstream in(logFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // SaveClick gives two lines, since a new user's click also sends the _New copy. The raw
    // strings keep their backslashes: quotes inside a content are expected escaped in the log.
    std::vector<std::string> expected{
        R"([DEBUG] EventAnalytics.cpp:155 logEvent(event:): logEvent: SaveClick_New - ["Content": "Create_Save"])",
        R"([DEBUG] EventAnalytics.cpp:155 logEvent(event:): logEvent: SaveClick - ["Content": "Create_Save"])",
        R"([DEBUG] EventAnalytics.cpp:155 logEvent(event:): logEvent: CreatePV - ["Content": "Say \"hi\""])",
    };
    // Equal sizes prove that the dropped view wrote nothing, and they make the shared index below
    // valid.
    ASSERT_EQ(lines.size(), expected.size());
    // Searched as a substring, so a line may carry other text around the expected part.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
}

} // namespace

} // namespace foundation
