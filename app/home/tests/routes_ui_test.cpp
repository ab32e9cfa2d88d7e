/*
 * Opens the home screen's feature routes on a root navigation stack of test screens and checks
 * what each one leaves behind: the stack, the presented screen, the usage counters, the reload
 * notices and the toast. Most tests set a stack, call one static function of OperationEntryRoutes,
 * let the run loop settle, feed a photo to the picker on top and then compare screen names. The
 * photo goes in after settling, and checks made before settling are there to pin down what a route
 * does synchronously. The feature screens, the counters, the toast and the reachability are shared
 * state, so tests that loop over several routes put them back at the start of a pass.
 */
#include "support/RoutesFixture.h"

#include <home/HomeViewController.h>

#include <foundation/BaseNavigationController.h>

#include <ui/View.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

namespace {

using namespace hometest;
using foundation::OperationEntry;
using Names = std::vector<std::string>;

// Binding this at namespace scope makes programHome() run during static initialisation, ahead of
// the test bodies.
const testkit::TemporaryFolder& s_home = programHome();

// A test can compare stacks as plain string lists, because the names given to setStack are the
// ones stack() reports back.
class Routes : public RoutesTest {
protected:
    // Replaces the root stack with `names` ("home" is the home screen, "list" a template gallery).
    void setStack(const Names& names) {
        std::vector<std::shared_ptr<ui::ViewController>> controllers;
        for (const auto& name : names) {
            // "home" puts in the fixture's one home controller, while the other names make a new
            // controller each time. A list given to setStack can therefore hold "home" once at
            // most; a name not listed here becomes a TestScreen of that name.
            if (name == "home")
                controllers.push_back(home);
            else if (name == "list")
                controllers.push_back(keep(ui::make<TestTemplateList>("list")));
            else if (name == "picker")
                controllers.push_back(ui::make<PhotoPickerViewController>());
            else
                controllers.push_back(keep(ui::make<TestScreen>(name)));
        }
        // Set without animation and then settled, so that the route under test starts from a
        // finished stack.
        root().setViewControllers(std::move(controllers), false);
        settle();
    }
};

// ---- Stack operations ------------------------------------------------------------------------------------

TEST_F(Routes, PushReplacingStackKeepsUpToTheFirstControllerOfTheClass) {
    // `before` lists the stack from the bottom up, and `after` is what must remain once "new" has
    // been pushed.
    struct Case {
        Names before;
        Names after;
    };
    // The second row has no home screen, so only the bottom controller is kept. In the third there
    // is nothing to keep and "new" becomes the whole stack. The fourth holds two home screens: the
    // one at index 1 is the first, so "picker" and the second home both go; a search from the top
    // would have kept all four.
    const Case cases[] = {
        {{"home", "list", "picker"}, {"home", "new"}},
        {{"bottom", "list", "picker"}, {"bottom", "new"}},
        {{}, {"new"}},
        {{"bottom", "home", "picker", "home"}, {"bottom", "home", "new"}},
    };
    for (const auto& c : cases) {
        // A navigation controller of its own, not root(), because the rows include stacks without
        // a home screen and one with two, which the single `home` of the fixture cannot give.
        auto navigation = ui::make<foundation::BaseNavigationController>();
        std::vector<std::shared_ptr<ui::ViewController>> controllers;
        // isHome has to recognise the "home" entries, so they are TestHome objects and not screens
        // that merely carry the name. The explicit base pointer gives the two branches of the
        // conditional a common type.
        for (const auto& name : c.before)
            controllers.push_back(name == "home" ? std::shared_ptr<ui::ViewController>(ui::make<TestHome>(
                                                       home::HomeViewController::Dependencies{},
                                                       programHome() / "none.json", std::nullopt))
                                                 : keep(ui::make<TestScreen>(name)));
        navigation->setViewControllers(controllers, false);
        OperationEntryRoutes::pushReplacingStack(OperationEntryRoutes::isHome,
                                                 keep(ui::make<TestScreen>("new")), false, *navigation);
        Names after;
        for (const auto& controller : navigation->viewControllers())
            after.push_back(nameOf(*controller));
        EXPECT_EQ(after, c.after) << c.before.size();
    }
}

TEST_F(Routes, PopToTemplatesOrHomeStopsAtTheFirstGalleryElseHome) {
    struct Case {
        Names before;
        Names after;
    };
    // In the last row the gallery at index 1 wins over the one at index 3, so "a", the second
    // "list" and "b" are all popped. Without a gallery, as in the second row, the pop goes on down
    // to home.
    const Case cases[] = {
        {{"home", "list", "picker"}, {"home", "list"}},
        {{"home", "picker"}, {"home"}},
        {{"home", "list", "a", "list", "b"}, {"home", "list"}},
    };
    for (const auto& c : cases) {
        setStack(c.before);
        OperationEntryRoutes::popToTemplatesOrHome(true);
        EXPECT_EQ(stack(), c.after);
    }
    // The same stack as in the second row, which would lose its picker if the flag were set.
    setStack({"home", "picker"});
    OperationEntryRoutes::popToTemplatesOrHome(false);
    EXPECT_EQ(stack(), (Names{"home", "picker"})) << "no flag, no clean-up";
}

TEST_F(Routes, PopToHomeAndReopenAIExpandQueuesThePickerAfterThePresentation) {
    setStack({"home", "list", "picker"});
    // Presented before the call, since the route is used while the AI expand screen covers the
    // stack and must leave that screen up.
    root().present(OperationEntryRoutes::wrap(keep(ui::make<TestScreen>("expand"))), false);
    runTurns(1);
    OperationEntryRoutes::popToHomeAndReopenAIExpand(true);
    EXPECT_EQ(stack(), (Names{"home"})) << "popped at once, the picker not yet there";
    // Exactly one turn: the pop has already happened inside the call, and the push of the picker
    // is queued for the next turn. A settle() here would no longer show how soon the picker comes.
    runTurns(1);
    EXPECT_EQ(stack(), (Names{"home", "picker"}));
    EXPECT_EQ(picker()->sampleType, photos::SampleType::AiExpand);
    EXPECT_EQ(presentedName(), "expand") << "the picker lies under the AI expand screen";
}

// ---- Presenting over a modal screen ---------------------------------------------------------------------

TEST_F(Routes, PresentReplacingModalCoversTheStackWhileTheOldScreenGoes) {
    auto old = keep(ui::make<TestScreen>("old"));
    root().present(OperationEntryRoutes::wrap(old), false);
    settle();
    ASSERT_EQ(presentedName(), "old");
    // The baseline for the cover: with n subviews now, there must be n + 1 during the transition
    // and n again afterwards.
    size_t beneathViews = home->view()->subviews().size();

    int completions = 0;
    // The new screen is passed in its wrapper, but the old one as the inner screen that was
    // wrapped for presenting, not as the wrapper itself.
    OperationEntryRoutes::presentReplacingModal(OperationEntryRoutes::wrap(keep(ui::make<TestScreen>("new"))),
                                                old, [&] { ++completions; });
    // The old screen went at once; the picture of it lies over the home screen while the new one slides up.
    EXPECT_EQ(home->view()->subviews().size(), beneathViews + 1);
    // Being the last subview puts the cover above everything else in the home view, and the equal
    // frames mean that no part of the stack shows beside it.
    EXPECT_EQ(home->view()->subviews().back()->frame(), home->view()->frame());
    EXPECT_EQ(completions, 0);
    settle();
    EXPECT_EQ(presentedName(), "new");
    // The new screen must hang directly from the root; presented from the old screen instead, it
    // would depend on a controller that is going away.
    EXPECT_EQ(root().presentedViewController()->presentingViewController(), &root());
    EXPECT_EQ(home->view()->subviews().size(), beneathViews) << "the cover is gone";
    EXPECT_EQ(completions, 1);
    // A second settle gives a stray repeat of the completion the chance to show: the count must
    // stay at 1.
    settle();
    EXPECT_EQ(completions, 1);
}

// `home` is in the stack and not presented, so there is no old modal screen to hide and the
// subview count stays the same straight after the call.
TEST_F(Routes, PresentReplacingModalFromAPlainScreenPresentsAtOnce) {
    int completions = 0;
    size_t views = home->view()->subviews().size();
    OperationEntryRoutes::presentReplacingModal(OperationEntryRoutes::wrap(keep(ui::make<TestScreen>("new"))),
                                                home, [&] { ++completions; });
    EXPECT_EQ(home->view()->subviews().size(), views) << "no cover";
    settle();
    EXPECT_EQ(presentedName(), "new");
    EXPECT_EQ(completions, 1);
}

TEST_F(Routes, PresentReplacingModalWithoutAPictureStillPresents) {
    auto old = keep(ui::make<TestScreen>("old"));
    root().present(OperationEntryRoutes::wrap(old), false);
    settle();
    // A screen with no size gives no picture.
    root().presentedViewController()->view()->setFrame({0, 0, 0, 0});
    // Counted after the frame was emptied and before the call, so that a difference could only
    // come from a cover. The replacement and its single completion must not depend on having one.
    size_t views = home->view()->subviews().size();
    int completions = 0;
    OperationEntryRoutes::presentReplacingModal(OperationEntryRoutes::wrap(keep(ui::make<TestScreen>("new"))),
                                                old, [&] { ++completions; });
    EXPECT_EQ(home->view()->subviews().size(), views);
    settle();
    EXPECT_EQ(presentedName(), "new");
    EXPECT_EQ(completions, 1);
}

// ---- Counters and notices --------------------------------------------------------------------------------

TEST_F(Routes, AIExpandCountsClicksAndPostsOnlyTheFirst) {
    // The counters are named after the key passed in, with "_clickCount" or "_usageCount"
    // appended. Two calls bring the clicks from 0 to 1 to 2, while the reload notice is posted
    // only for the step from 0 to 1.
    OperationEntryRoutes::openAIExpand("kAIExpandRouter", OperationEntry::aiExpand, false, false);
    EXPECT_EQ(counter("kAIExpandRouter_clickCount"), 1);
    EXPECT_EQ(reloads, 1);
    OperationEntryRoutes::openAIExpand("kAIExpandRouter", OperationEntry::aiExpand, false, false);
    EXPECT_EQ(counter("kAIExpandRouter_clickCount"), 2);
    EXPECT_EQ(reloads, 1);
}

TEST_F(Routes, RemoveObjectsCountsTheFirstPickOfACallOnce) {
    OperationEntryRoutes::openRemoveObjects("RemoveObjects", OperationEntry::remove, false, false);
    settle();
    pick();
    ASSERT_EQ(presentedName(), "remove");
    // Closed without saving: back to the picker, which delivers another photo.
    auto first = made("remove");
    first->dismiss(false);
    settle();
    ASSERT_EQ(presentedName(), "");
    // The same picker delivers again, within the same route call. A new screen must be made for
    // the second photo, yet the use was already counted at the first pick: two picks, one use, one
    // reload.
    pick();
    EXPECT_EQ(presentedName(), "remove");
    EXPECT_NE(made("remove"), first);
    EXPECT_EQ(counter("RemoveObjects_usageCount"), 1);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(stack(), (Names{"home", "picker"}));
    made("remove")->done();
    EXPECT_EQ(stack(), (Names{"home"})) << "done pops the picker behind the screen";
}

TEST_F(Routes, AIExpandCountsAUsePerDoneNotPerPick) {
    OperationEntryRoutes::openAIExpand("kAIExpandRouter", OperationEntry::aiExpand, false, false);
    settle();
    // The first click has already posted a reload, so the notices are measured from here. The pick
    // adds none, and the two calls of done() add one each, hence afterClick + 2.
    int afterClick = reloads;
    pick();
    EXPECT_EQ(counter("kAIExpandRouter_usageCount"), 0);
    auto first = made("expand");
    ASSERT_TRUE(first);
    first->done();
    EXPECT_EQ(counter("kAIExpandRouter_usageCount"), 1);
    first->done();
    EXPECT_EQ(counter("kAIExpandRouter_usageCount"), 2);
    EXPECT_EQ(reloads, afterClick + 2);
}

TEST_F(Routes, TheHairstyleRouteWithoutAKeyNeverCounts) {
    // The style and the prompt are both filled in because the avatar route opens nothing if either
    // is missing, and the zero counts below would then prove nothing.
    auto item = entry("hair-1");
    item.styleID = "style-7";
    item.prompt = "curly";
    item.isHairStyle = true;
    OperationEntryRoutes::openAIAvatar(item, OperationEntry::hairstyle, std::nullopt, false, false);
    settle();
    picker()->avatarPickerComplete(*picker(), photo(), std::nullopt);
    settle();
    EXPECT_EQ(stack(), (Names{"home", "picker", "crop"}));
    // The key that the other avatar routes pass is checked, to show that a missing key does not
    // fall back to it. The crop screen on the stack proves that the pick itself went through.
    EXPECT_EQ(counter("kHomeKitsFilterID_usageCount"), 0);
    EXPECT_EQ(reloads, 0);
}

// ---- The pickers
// -------------------------------------------------------------------------------------------

TEST_F(Routes, EachRouteSetsUpItsPicker) {
    // needFace is set on the entry, not passed to the route, so the avatar row below also checks
    // that it travels from the entry to the picker.
    auto avatar = entry("avatar-1");
    avatar.styleID = "s1";
    avatar.prompt = "p";
    avatar.needFace = true;
    // An empty maxRatio means that the picker sets no limit on a photo's proportions.
    // avatarCompletion says which of the picker's two callbacks the route installs.
    struct Case {
        const char* route;
        std::function<void()> open;
        photos::SampleType sampleType;
        std::optional<double> maxRatio;
        OperationEntry from;
        bool needFace;
        bool isAIAvatar;
        bool avatarCompletion;
    };
    const Case cases[] = {
        {"remove",
         [] {
             OperationEntryRoutes::openRemoveObjects("RemoveObjects", OperationEntry::remove, false, false);
         },
         photos::SampleType::removeObjects, 2.5, OperationEntry::remove, false, false, false},
        {"enhance",
         [] { OperationEntryRoutes::openEnhancer("AIEnhancer", OperationEntry::enhance, false, false); },
         photos::SampleType::AiEnhancer, 2.5, OperationEntry::enhance, false, false, false},
        {"expand",
         [] {
             OperationEntryRoutes::openAIExpand("kAIExpandRouter", OperationEntry::aiExpand, false, false);
         },
         photos::SampleType::AiExpand, std::nullopt, OperationEntry::aiExpand, false, false, false},
        {"background",
         [] {
             OperationEntryRoutes::openAIBackground("AIBackground", OperationEntry::aiBackground, false,
                                                    false);
         },
         photos::SampleType::AIBackground, 4.0, OperationEntry::aiBackground, false, false, true},
        {"avatar",
         [&] {
             OperationEntryRoutes::openAIAvatar(avatar, OperationEntry::avatar, "kHomeKitsFilterID", false,
                                                false);
         },
         photos::SampleType::avatar, std::nullopt, OperationEntry::avatar, true, true, true},
        {"create", [] { OperationEntryRoutes::openCreate(false); }, photos::SampleType::normal, std::nullopt,
         OperationEntry::create, false, false, false},
    };
    for (const auto& c : cases) {
        // Back to home alone before each route, so that the picker examined is the one this route
        // pushed and not one left by the row before.
        setStack({"home"});
        c.open();
        settle();
        auto top = picker();
        ASSERT_TRUE(top) << c.route;
        EXPECT_EQ(top->sampleType, c.sampleType) << c.route;
        EXPECT_EQ(top->maxRatio, c.maxRatio) << c.route;
        EXPECT_EQ(top->from, c.from) << c.route;
        EXPECT_EQ(top->needFace, c.needFace) << c.route;
        EXPECT_EQ(top->isAIAvatar, c.isAIAvatar) << c.route;
        // Just one of the two callbacks may be set. This is separate from isAIAvatar: the
        // background route uses the avatar callback although its picker is not an avatar picker.
        EXPECT_EQ(bool(top->avatarPickerComplete), c.avatarCompletion) << c.route;
        EXPECT_EQ(bool(top->pickerComplete), !c.avatarCompletion) << c.route;
    }
}

TEST_F(Routes, ALongPhotoIsRefusedForRemoveObjectsAndTakenForAIExpand) {
    OperationEntryRoutes::openRemoveObjects("RemoveObjects", OperationEntry::remove, false, false);
    settle();
    // 260 / 100 is 2.6, just over the limit of 2.5 that the remove objects picker carries. The AI
    // expand picker has no limit, so the same photo passes below.
    pick(photo(100, 260));
    EXPECT_EQ(presentedName(), "") << "refused: more than 2.5 times as long as wide";
    EXPECT_EQ(counter("RemoveObjects_usageCount"), 0);

    setStack({"home"});
    OperationEntryRoutes::openAIExpand("kAIExpandRouter", OperationEntry::aiExpand, false, false);
    settle();
    pick(photo(100, 260));
    EXPECT_EQ(presentedName(), "expand");
}

// The third argument asks for the stack to be replaced. From the same start, remove objects cuts
// back to home and drops the gallery, while the avatar route stops at the gallery. Both do so
// within the call, which is why nothing is settled before the check.
TEST_F(Routes, ReplacingRoutesKeepTheStackUpToHomeOrTheGallery) {
    setStack({"home", "list", "a"});
    OperationEntryRoutes::openRemoveObjects("RemoveObjects", OperationEntry::remove, true, false);
    EXPECT_EQ(stack(), (Names{"home", "picker"}));

    auto item = entry("avatar-1");
    item.styleID = "s1";
    item.prompt = "p";
    setStack({"home", "list", "a"});
    OperationEntryRoutes::openAIAvatar(item, OperationEntry::avatar, "kHomeKitsFilterID", true, false);
    EXPECT_EQ(stack(), (Names{"home", "list", "picker"}));
}

// ---- Route behaviour --------------------------------------------------------------------------------------

TEST_F(Routes, EnhanceAndAIExpandOfflineAfterThePickShowTheToastAndKeepThePicker) {
    // The unary plus turns each captureless lambda into a plain function pointer; two lambdas have
    // different types and could not share one braced list.
    for (auto open :
         {+[] { OperationEntryRoutes::openEnhancer("AIEnhancer", OperationEntry::enhance, false, false); },
          +[] {
              OperationEntryRoutes::openAIExpand("kAIExpandRouter", OperationEntry::aiExpand, false, false);
          }}) {
        // The pass before ended offline, and the route has to open its picker online for the check
        // after the pick to be reached.
        setReachable(true);
        setStack({"home"});
        open();
        settle();
        setReachable(false);
        // A toast still up from earlier would satisfy the wait below at once, so it is cleared
        // first.
        ui::ProgressHUD::dismiss();
        auto top = picker();
        ASSERT_TRUE(top);
        top->handlePickedImage(photo(), false);
        runUntil([] { return ui::ProgressHUD::isVisible(); });
        EXPECT_EQ(toast(), offlineText());
        settle();
        EXPECT_EQ(presentedName(), "");
        EXPECT_EQ(stack(), (Names{"home", "picker"}));
        EXPECT_EQ(counter("AIEnhancer_usageCount"), 0);
    }
}

TEST_F(Routes, AnAvatarWithoutStyleOrPromptOpensNothing) {
    // Each entry lacks exactly one of the two required values, so either check failing to work
    // would show by itself. The refusal is silent: no picker and no toast.
    auto noStyle = entry("a");
    noStyle.prompt = "p";
    auto noPrompt = entry("b");
    noPrompt.styleID = "s";
    for (const auto& item : {noStyle, noPrompt}) {
        OperationEntryRoutes::openAIAvatar(item, OperationEntry::avatar, "kHomeKitsFilterID", false, false);
        settle();
        EXPECT_EQ(stack(), (Names{"home"})) << item.id;
        EXPECT_EQ(toast(), "") << item.id;
    }
}

TEST_F(Routes, OpenTemplatesPushesTheListsForTheGalleryUnlessOneIsOnTop) {
    // Two opposite flags: `inHome` belongs to the home screen only and must be left out of the
    // gallery, while `hidden` has a template kept off the home screen and must still be listed. Of
    // the three sections, "a" and "hidden" remain.
    auto inHome = category("home-only", {entry("h")});
    inHome.onlyInHome = true;
    auto hidden = category("hidden", {entry("x")});
    hidden.templates[0].showInHome = false;
    home->setData({category("a", {entry("a1")}), inHome, hidden});

    OperationEntryRoutes::openTemplates(false);
    ASSERT_EQ(stack(), (Names{"home", "list"}));
    auto gallery = made("list");
    EXPECT_EQ(gallery->selectedID, std::nullopt);
    Names ids;
    for (const auto& section : gallery->sections)
        ids.push_back(section.id);
    EXPECT_EQ(ids, (Names{"a", "hidden"}));

    OperationEntryRoutes::openTemplates(false);
    EXPECT_EQ(stack(), (Names{"home", "list"})) << "one on top already";
    // Offline with a gallery on top, the route still says nothing, so the look at the top of the
    // stack comes before the network check. With home on top, further down, the same call reaches
    // that check and shows the toast.
    setReachable(false);
    OperationEntryRoutes::openTemplates(false);
    EXPECT_EQ(toast(), "") << "no toast either";

    setStack({"home"});
    OperationEntryRoutes::openTemplates(false);
    EXPECT_EQ(stack(), (Names{"home"}));
    EXPECT_EQ(toast(), offlineText());
}

TEST_F(Routes, AIBackgroundNamesTheOriginalAspectAndGoesBackOnceTheResultShows) {
    // Starting from the gallery and not from home tells the two possible returns apart: the route
    // must go back to "list", where it began.
    setStack({"home", "list"});
    OperationEntryRoutes::openAIBackground("AIBackground", OperationEntry::aiBackground, false, false);
    settle();
    picker()->avatarPickerComplete(*picker(), photo(), std::nullopt);
    settle();
    ASSERT_EQ(stack(), (Names{"home", "list", "picker", "resize"}));
    EXPECT_EQ(counter("AIBackground_usageCount"), 1);

    FeatureScreens::AIBackgroundGenerated generated;
    // No aspect is filled in, so the "Original" found on the result screen is supplied by the
    // route. The addresses are only carried through and compared.
    generated.urls = std::vector<std::string>{"https://x.example/1.png"};
    generated.photo = photo();
    made("resize")->backgroundDone(generated);
    settle();
    EXPECT_EQ(presentedName(), "background result");
    EXPECT_EQ(made("background result")->aspect, "Original");
    EXPECT_EQ(made("background result")->urls, generated.urls.value());
    EXPECT_EQ(stack(), (Names{"home", "list"})) << "back to the controller the route started from";
}

TEST_F(Routes, AnAvatarGoesThroughTheCropToTheResultAndBack) {
    auto item = entry("avatar-1");
    item.styleID = "s1";
    item.prompt = "a portrait";
    item.isHairStyle = false;
    OperationEntryRoutes::openAIAvatar(item, OperationEntry::avatar, "kHomeKitsFilterID", false, false);
    settle();
    // The face rectangle given with the pick must arrive unchanged in the crop screen; the
    // background and hairstyle tests pass none.
    picker()->avatarPickerComplete(*picker(), photo(), gfx::Rect{1, 2, 3, 4});
    settle();
    auto crop = made("crop");
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->crop.avatarID, "s1");
    EXPECT_EQ(crop->crop.defaultPrompt, "a portrait");
    EXPECT_EQ(crop->crop.faceRect, (gfx::Rect{1, 2, 3, 4}));
    // The use is counted at the pick, before anything has been generated.
    EXPECT_EQ(counter("kHomeKitsFilterID_usageCount"), 1);
    crop->generateComplete({{"https://x.example/a.png"}, photo(), "/tmp/a.png", 2});
    settle();
    EXPECT_EQ(presentedName(), "avatar result");
    EXPECT_EQ(made("avatar result")->item, item);
    // Both the picker and the crop screen have been popped beneath the presented result.
    EXPECT_EQ(stack(), (Names{"home"}));
}

TEST_F(Routes, ARouteWithoutItsScreenSaysSoAndOpensNothing) {
    // `remove` clears one screen factory and `open` calls the route that needs it.
    struct Case {
        const char* what;
        std::function<void(FeatureScreens&)> remove;
        std::function<void()> open;
    };
    auto item = entry("a");
    item.styleID = "s";
    item.prompt = "p";
    const Case cases[] = {
        {"remove", [](FeatureScreens& s) { s.removeObjects = nullptr; },
         [] {
             OperationEntryRoutes::openRemoveObjects("RemoveObjects", OperationEntry::remove, false, false);
         }},
        {"enhance", [](FeatureScreens& s) { s.enhancer = nullptr; },
         [] { OperationEntryRoutes::openEnhancer("AIEnhancer", OperationEntry::enhance, false, false); }},
        {"expand", [](FeatureScreens& s) { s.aiExpand = nullptr; },
         [] {
             OperationEntryRoutes::openAIExpand("kAIExpandRouter", OperationEntry::aiExpand, false, false);
         }},
        {"background", [](FeatureScreens& s) { s.aiBackgroundResult = nullptr; },
         [] {
             OperationEntryRoutes::openAIBackground("AIBackground", OperationEntry::aiBackground, false,
                                                    false);
         }},
        {"avatar", [](FeatureScreens& s) { s.aiAvatarCrop = nullptr; },
         [&] {
             OperationEntryRoutes::openAIAvatar(item, OperationEntry::avatar, "kHomeKitsFilterID", false,
                                                false);
         }},
        {"gallery", [](FeatureScreens& s) { s.templateList = nullptr; },
         [] { OperationEntryRoutes::openTemplates(false); }},
    };
    for (const auto& c : cases) {
        // Puts all the factories back, so that each row runs with only its own one missing.
        installScreens();
        c.remove(FeatureScreens::shared());
        ui::ProgressHUD::dismiss();
        c.open();
        settle();
        EXPECT_EQ(stack(), (Names{"home"})) << c.what << ": not even the picker";
        // A refused AI expand must not count as a click either, so the availability check has to
        // come before the counting.
        EXPECT_EQ(counter("kAIExpandRouter_clickCount"), 0) << c.what;
        // Opened a second time so that the toast is read directly after the call, with no settle()
        // in between.
        c.open();
        EXPECT_EQ(toast(), unavailableText()) << c.what;
    }
}

} // namespace
