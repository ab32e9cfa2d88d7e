/*
 * Tests check which tiles a save-result page offers and where its tiles and its create-new action
 * lead, without saving a picture. The helper attached() builds a presenter around one fake page,
 * sets its origin and data, and attaches a one-pixel image so that the page gets its tiles and
 * titles. The tests then call handleMoreAction or createNew and compare the page's calls, the home
 * services' operations and the page-view flows. These records are shared by the cases of a loop,
 * so the routing loops clear or restart them before each action.
 */
#include "support/FakeSaveResultView.h"

#include <photos/SaveResultPresent.h>

#include <materials/Template/TemplateListItemModel.h>

#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/HomeServices.h>
#include <foundation/LanguageUtil.h>
#include <foundation/MoreActionType.h>

#include <core/UserDefaults.h>

#include <gfx/Image.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

namespace photos {

namespace {

using foundation::MoreActionType;
using foundation::OperationEntry;
using Tools = std::vector<MoreActionType>;
using enum MoreActionType;

// Keeps what is stored under home during these tests in a temporary folder.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

class SaveResultRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Services and flows are both process-wide, and a flow left by an earlier test would show
        // up in the exact comparisons below.
        foundation::HomeServices::setShared(home);
        foundation::EventAnalytics::removeAllFlows();
    }
    void TearDown() override { foundation::HomeServices::setShared(nullptr); }

    // A presenter whose page is attached without a save (no photo manager).
    std::shared_ptr<SaveResultPresent>
    attached(std::optional<OperationEntry> origin,
             std::optional<SaveResultPresent::SaveResultKits> kits = std::nullopt,
             std::optional<materials::TemplateListItemModel> data = std::nullopt) {
        // The list closure holds its own copy of kits, because the presenter can call it after
        // this helper has returned. The free-space and ad functions stay empty, as no save asks
        // for them.
        SaveResultPresent::Environment environment{WUSaveImageUtil(nullptr, {}), nullptr, {}, &defaults,
                                                   [kits] { return kits; },      {}};
        auto presenter = SaveResultPresent::create(std::move(environment));
        // Origin and data go in before attach, which chooses the tiles and the second button's
        // title by origin.
        presenter->from = origin;
        presenter->data = std::move(data);
        view->origin = origin;
        // One RGBA8 pixel takes four bytes. A null picture would lead to the failure alert and
        // leave the tiles untouched.
        presenter->attach(
            view, std::shared_ptr<gfx::Image>(gfx::Image::fromBuffer(
                      gfx::Image::Format::RGBA8, 1, 1, std::vector<std::uint8_t>{1, 2, 3, 255}, true)));
        return presenter;
    }

    // The flows sit in a map, so the keys come out sorted and two snapshots can be compared
    // directly.
    std::vector<std::string> flowKeys() {
        std::vector<std::string> keys;
        for (const auto& [key, views] : foundation::EventAnalytics::flows())
            keys.push_back(key);
        return keys;
    }

    testkit::TemporaryFolder folder;
    core::UserDefaults defaults{folder / "defaults.json"};
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<foundation::RecordingHomeServices> home =
        std::make_shared<foundation::RecordingHomeServices>();
    std::shared_ptr<FakeSaveResultView> view = std::make_shared<FakeSaveResultView>();
};

TEST_F(SaveResultRoutesTest, TilesComeFromTheRemoteListsOrTheBuiltInOnes) {
    // The cutout list serves the create origin: 0 and 8 have no tile, which leaves 4 and 7, shown
    // as remove and aiBackground. The remove list is present but empty, so that origin gets no
    // tiles instead of the built-in ones.
    const SaveResultPresent::SaveResultKits kits{{"remove", {}}, {"unknown", {1}}, {"cutout", {4, 0, 8, 7}}};
    struct Case {
        std::optional<OperationEntry> origin;
        bool remote;
        Tools tools;
        std::string secondButton;
    };
    // With the remote lists, a template result still gets the built-in tiles because no list is
    // keyed for it. The built-in tiles leave out the origin's own feature, so enhance has no
    // enhance tile and canvas has aiBackground where others have canvas. Without an origin there
    // are no tiles, though the button still has a title.
    const std::vector<Case> cases{
        {OperationEntry::remove, true, {}, "remove_background"},
        {OperationEntry::create, true, {remove, aiBackground}, "action_expand_bg"},
        {OperationEntry::template_, true, {remove, enhance, canvas, aiAvatar}, "action_expand_bg"},
        {OperationEntry::create, false, {remove, enhance, canvas, aiAvatar}, "action_expand_bg"},
        {OperationEntry::aiExpand, false, {remove, enhance, canvas, aiAvatar}, "remove_background"},
        {OperationEntry::avatar, false, {remove, enhance, aiExpand, canvas}, "remove_background"},
        {OperationEntry::hairstyle, false, {remove, enhance, aiExpand, canvas}, "remove_background"},
        {OperationEntry::enhance, false, {remove, aiExpand, canvas, aiAvatar}, "remove_background"},
        {OperationEntry::remove, false, {enhance, aiExpand, canvas, aiAvatar}, "remove_background"},
        {OperationEntry::canvas, false, {remove, enhance, aiBackground, aiAvatar}, "action_expand_bg"},
        {OperationEntry::aiBackground, false, {remove, enhance, canvas, aiAvatar}, "action_expand_bg"},
        {std::nullopt, false, {}, "remove_background"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin ? std::string(foundation::rawValue(*c.origin)) : "none");
        // One page serves all the cases; each attach replaces its tiles, also when the new list is
        // empty.
        auto presenter = attached(c.origin, c.remote ? std::optional(kits) : std::nullopt);
        EXPECT_EQ(view->tools, c.tools);
        EXPECT_EQ(presenter->tools(), c.tools);
        EXPECT_EQ(view->otherActionTitle, foundation::LanguageUtil::stringWithKey(c.secondButton));
        if (c.remote) {
            // Three lists went in: the one keyed unknown is dropped, and the empty one for remove
            // still counts.
            EXPECT_EQ(presenter->remoteConfig().size(), 2u);
        }
    }
}

TEST_F(SaveResultRoutesTest, TileValuesAndUsageCounters) {
    EXPECT_EQ(foundation::moreActionTypeFromRaw(-1), canvas);
    EXPECT_EQ(foundation::moreActionTypeFromRaw(-2), aiBackgroundExpand);
    EXPECT_EQ(foundation::moreActionTypeFromRaw(9), aiExpand);
    // A number without a tile gives no value instead of falling back to some default tile.
    for (std::int64_t raw : {0, 1, 2, 3, 8, 10, -3})
        EXPECT_FALSE(foundation::moreActionTypeFromRaw(raw)) << raw;

    // A counter of 0 means never used, just like the missing one for aiAvatar, while 1 means used.
    // The canvas, remove, enhance and aiBackgroundExpand tiles report false although no counter is
    // set for them here.
    defaults.setInteger("AIBackground_usageCount", 1);
    defaults.setInteger("kAIExpandRouter_usageCount", 0);
    const std::vector<std::pair<MoreActionType, bool>> neverUsed{
        {aiAvatar, true}, {aiBackground, false},       {aiExpand, true}, {canvas, false}, {remove, false},
        {enhance, false}, {aiBackgroundExpand, false},
    };
    for (const auto& [tile, never] : neverUsed)
        EXPECT_EQ(foundation::isNeverUsed(tile, &defaults), never) << foundation::rawValue(tile);
}

TEST_F(SaveResultRoutesTest, TilesOpenTheirFeatureAndRestartTheOriginsFlow) {
    struct Case {
        MoreActionType action;
        std::vector<std::string> pageCalls;
        std::vector<std::string> homeCalls;
    };
    const std::vector<Case> cases{
        {canvas, {}, {"openEditor"}},
        {remove, {"openRemoveObjectsFlow more"}, {}},
        {enhance, {"openEnhanceFlow more"}, {}},
        {aiAvatar, {"openTemplatesFlow more"}, {}},
        {aiBackground, {"openAIBackgroundFlow more"}, {}},
        {aiBackgroundExpand, {"openExpandFlow more -2"}, {}},
        {aiExpand, {"openExpandFlow more 9"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(foundation::rawValue(c.action));
        // Cleared before attaching, so the flows compared below hold only what this page and its
        // tile started.
        foundation::EventAnalytics::removeAllFlows();
        home->clear();
        auto presenter = attached(OperationEntry::enhance);
        // Whatever attaching told the page or logged is dropped, which leaves the tile's own
        // effects.
        view->calls.clear();
        analytics.take();
        presenter->handleMoreAction(c.action);
        EXPECT_EQ(view->calls, c.pageCalls);
        EXPECT_EQ(home->operations(), c.homeCalls);
        // Whichever tile is tapped, the restarted flow belongs to the origin, enhance, and not to
        // the feature being opened; it holds a single Start entry.
        EXPECT_EQ(foundation::EventAnalytics::flows(),
                  (std::map<std::string, std::vector<foundation::EventAnalytics::PageView>>{
                      {"EnhancePV", {{"FlowPV", "FlowPV", "Start"}}}}));
    }
    // The canvas tile opens a blank canvas from canvas, tidying the stack, after logging its click.
    home->clear();
    analytics.take();
    attached(OperationEntry::enhance)->handleMoreAction(canvas);
    EXPECT_EQ(analytics.takeParameter("Content"),
              (std::vector<std::pair<std::string, std::string>>{{"SavePageClick_All", "Canvas"},
                                                                {"SavePageClick_Enhance", "Canvas"}}));
    ASSERT_EQ(home->calls().size(), 1u);
    const auto& editor = home->calls().back();
    EXPECT_EQ(editor.from, OperationEntry::canvas);
    // The second flag asks for the stack to be tidied; reopening a template further down passes
    // false there.
    EXPECT_EQ(editor.flags, (std::vector<bool>{false, true}));
    // Checked first because any_cast throws when the stored type is a different one.
    ASSERT_EQ(editor.data.type(), typeid(materials::TemplateListItemModel));
    EXPECT_EQ(std::any_cast<materials::TemplateListItemModel>(editor.data),
              materials::TemplateListItemModel{});
}

TEST_F(SaveResultRoutesTest, CreateNewOpensTheOriginAgainAndEndsItsFlow) {
    materials::TemplateListItemModel item;
    item.id = "item-7";
    struct Case {
        std::optional<OperationEntry> origin;
        bool withItem;
        std::vector<std::string> pageCalls;
        std::vector<std::string> homeCalls;
        std::string endedFlow;
    };
    // A template result without an item and a hairstyle result without one open nothing, yet their
    // flows still end. The two expand origins share AIExpandPV and differ in the tile number
    // passed on, -2 or 9.
    const std::vector<Case> cases{
        {OperationEntry::template_, true, {}, {"openEditor"}, "TemplatePV"},
        {OperationEntry::template_, false, {}, {}, "TemplatePV"},
        {OperationEntry::create, false, {"openCutoutFlow new"}, {}, "CreatePV"},
        {OperationEntry::enhance, false, {"openEnhanceFlow new"}, {}, "EnhancePV"},
        {OperationEntry::remove, false, {"openRemoveObjectsFlow new"}, {}, "RemovePV"},
        {OperationEntry::canvas, false, {}, {"openEditor"}, "CanvasPV"},
        {OperationEntry::avatar, true, {"openAvatarFlow new"}, {}, "AvatarPV"},
        {OperationEntry::hairstyle, false, {}, {}, "HairPV"},
        {OperationEntry::aiBackground, false, {"openAIBackgroundFlow new"}, {}, "AIBGPV"},
        {OperationEntry::aiBackgroundExpand, false, {"openExpandFlow new -2"}, {}, "AIExpandPV"},
        {OperationEntry::aiExpand, false, {"openExpandFlow new 9"}, {}, "AIExpandPV"},
        {std::nullopt, false, {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin ? std::string(foundation::rawValue(*c.origin)) : "none");
        home->clear();
        auto presenter = attached(c.origin, std::nullopt, c.withItem ? std::optional(item) : std::nullopt);
        // All these flows are started first, so ending a wrong one, or more than one, shows up as
        // a missing key.
        for (auto reset : {&foundation::TemplatePV::resetPageViews, &foundation::CreatePV::resetPageViews,
                           &foundation::EnhancePV::resetPageViews, &foundation::RemovePV::resetPageViews,
                           &foundation::CanvasPV::resetPageViews, &foundation::AvatarPV::resetPageViews,
                           &foundation::HairPV::resetPageViews, &foundation::AIBGPV::resetPageViews,
                           &foundation::AIExpandPV::resetPageViews})
            reset();
        const auto before = flowKeys();
        view->calls.clear();
        presenter->createNew();
        EXPECT_EQ(view->calls, c.pageCalls);
        EXPECT_EQ(home->operations(), c.homeCalls);
        auto expected = before;
        // Without an origin nothing is taken out here, so every started flow must remain.
        std::erase(expected, c.endedFlow);
        EXPECT_EQ(flowKeys(), expected);
    }
    // The template result reopens its own item without tidying; the canvas one a blank canvas with it.
    attached(OperationEntry::template_, std::nullopt, item)->createNew();
    ASSERT_EQ(home->calls().back().data.type(), typeid(materials::TemplateListItemModel));
    EXPECT_EQ(std::any_cast<materials::TemplateListItemModel>(home->calls().back().data).id, "item-7");
    EXPECT_EQ(home->calls().back().from, OperationEntry::template_);
    EXPECT_EQ(home->calls().back().flags, (std::vector<bool>{false, false}));
    // The avatar route goes through the page, so its item is read from the view and not from the
    // home services.
    attached(OperationEntry::avatar, std::nullopt, item)->createNew();
    ASSERT_TRUE(view->avatarItem);
    EXPECT_EQ(view->avatarItem->id, "item-7");
}

} // namespace

} // namespace photos
