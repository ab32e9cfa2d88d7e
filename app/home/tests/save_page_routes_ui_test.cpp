/*
 * Drives the photo result page through its further tools and checks which screens are left
 * afterwards. The fixture rebuilds the same starting point for each run: three screens on the root
 * stack and a full-screen modal over them, ending in the result page. A tool is then called
 * directly or tapped in the tile row, the run loop is given time to finish, and the root's stack
 * and presented controller are compared by name.
 */
#include "support/RoutesFixture.h"

#include <photos/Interfaces.h>
#include <photos/SaveResultViewController.h>

#include <home/MoreTools/MoreToolsItemView.h>
#include <home/MoreTools/MoreToolsView.h>

#include <foundation/BaseNavigationController.h>
#include <foundation/MoreActionType.h>

#include <services/Ads.h>
#include <services/RecordingAds.h>

#include <ui/Button.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

namespace {

using namespace hometest;
using Names = std::vector<std::string>;

// Initialised at namespace scope, so programHome() has run before a test here builds its fixture.
const testkit::TemporaryFolder& s_home = programHome();

// The save page's further tools and its create-new button, run against the installed routes: the page's
// modal stack goes, and the new picker or screen stands right above the home screen (the gallery for AI
// avatar and AI background).
class SavePageRoutes : public RoutesTest {
protected:
    SavePageRoutes() {
        photos::registerInterfaces();
        services::Ads::setShared(std::make_shared<services::RecordingAds>());
    }
    // Runs before the base fixture's destructor, so the recording ads are no longer shared when
    // RoutesTest tears down.
    ~SavePageRoutes() override { services::Ads::setShared(nullptr); }

    // [home, list, a] with an editor presented whose stack ends in the save page.
    std::shared_ptr<photos::SaveResultViewController> openSavePage() {
        // Replaces the whole root stack, so whatever an earlier case left there does not carry
        // over into the next one.
        root().setViewControllers(
            {home, keep(ui::make<TestTemplateList>("list")), keep(ui::make<TestScreen>("a"))}, false);
        auto page = ui::make<photos::SaveResultViewController>();
        page->setImage(photo());
        page->setFrom(foundation::OperationEntry::create);
        auto modal = ui::make<foundation::BaseNavigationController>(keep(ui::make<TestScreen>("editor")));
        modal->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        modal->pushViewController(page, false);
        root().present(modal, false);
        settle();
        return page;
    }
};

TEST_F(SavePageRoutes, EachToolLeavesItsStackShape) {
    auto avatar = entry("avatar-1");
    avatar.styleID = "s";
    avatar.prompt = "p";
    struct Case {
        const char* tool;
        std::function<void(photos::SaveResultViewController&)> act;
        Names stack;
        std::string presented;
    };
    // Of the starting [home, list, a], "a" goes in each case, while "list" stays for the two
    // gallery tools. A picture changes the cut-out route: with nullptr it ends in the picker, with
    // photo() it leaves home alone and presents the cut-out controller.
    const Case cases[] = {
        {"create new", [](auto& page) { page.openCutoutFlow(nullptr, true); }, {"home", "picker"}, ""},
        {"remove objects", [](auto& page) { page.openRemoveObjectsFlow(false); }, {"home", "picker"}, ""},
        {"enhance", [](auto& page) { page.openEnhanceFlow(false); }, {"home", "picker"}, ""},
        {"AI background",
         [](auto& page) { page.openAIBackgroundFlow(false); },
         {"home", "list", "picker"},
         ""},
        {"AI avatar",
         [&](auto& page) { page.openAvatarFlow(avatar, false); },
         {"home", "list", "picker"},
         ""},
        {"cut out the picture",
         [](auto& page) { page.openCutoutFlow(photo(), false); },
         {"home"},
         "CutoutController"},
        {"expand the picture",
         [](auto& page) { page.openExpandFlow(photo(), foundation::MoreActionType::aiExpand, false); },
         {"home", "picker"},
         "expand"},
    };
    for (const auto& c : cases) {
        auto page = openSavePage();
        c.act(*page);
        settle();
        // The extra turns and the second settle let follow-up work queued by the first transition
        // finish before the stack is read.
        runTurns(2);
        settle();
        EXPECT_EQ(stack(), c.stack) << c.tool;
        EXPECT_EQ(presentedName(), c.presented) << c.tool;
        // The cases share one root, so a controller the tool presented has to go before the next
        // openSavePage() presents its modal.
        if (root().presentedViewController()) {
            root().dismiss(false);
            settle();
        }
    }
}

// The home's tile row on the page: the tools of the result's origin show inside the window, and a tap on
// one runs that tool's route.
TEST_F(SavePageRoutes, TheTileRowShowsTheOriginsToolsAndATapOpensOne) {
    // Set before the page opens, because the cast below expects the page's row to come from this
    // factory.
    FeatureScreens::shared().moreToolsView = [] { return ui::make<home::MoreToolsView>(); };
    auto page = openSavePage();
    auto row = std::dynamic_pointer_cast<home::MoreToolsView>(page->moreToolsView());
    ASSERT_TRUE(row);
    using enum foundation::MoreActionType;
    EXPECT_EQ(row->tools(), (std::vector<foundation::MoreActionType>{remove, enhance, canvas, aiAvatar}));
    // Fatal on purpose: the tap below indexes the first tile.
    ASSERT_EQ(row->itemViews().size(), 4u);
    const gfx::Rect screen = window().bounds();
    for (const auto& tile : row->itemViews()) {
        // Converting to nullptr gives window coordinates, the same space as the window's bounds.
        const gfx::Rect inWindow = tile->button()->convert(tile->button()->bounds(), nullptr);
        EXPECT_GT(inWindow.size.width, 0);
        EXPECT_TRUE(screen.contains(inWindow)) << tile->tag();
    }
    // Tile 0 is `remove`, so the result must equal the "remove objects" case above.
    tap(*row->itemViews()[0]->button());
    settle();
    runTurns(2);
    settle();
    EXPECT_EQ(stack(), (Names{"home", "picker"}));
    EXPECT_EQ(presentedName(), "");
}

} // namespace
