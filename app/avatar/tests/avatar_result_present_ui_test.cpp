/*
 * Tests the presenter of the result page: its style sheet, style taps, whole and single tile
 * generations, retry, cancel, guides, page events, and the hand-over to the prompt editor and
 * photo picker. make() gives the presenter a client factory and a recording view; the fixture
 * keeps the clients in creation order, the main one first and one more for each tile regeneration.
 * Tests script or complete outcomes on those clients, settle, report the ad as finished and
 * compare the view's recorded strings, where "@n" is the tile index. The template list, the face
 * detector and the log file are global state, set up before the presenter. Teardown checks that
 * the fixture prompts reached neither analytics nor log.
 */
#include "support/AvatarResultFakes.h"
#include "support/AvatarScreenTest.h"

#include <avatar/AIAvatarPromptEditPresent.h>
#include <avatar/AIAvatarResultPresent.h>
#include <avatar/AvatarListViewController.h>

#include <cutout/CoreMLManager.h>

#include <net/ImageLoader.h>

#include <core/Logger.h>
#include <core/UserDefaults.h>

#include <media/FakeFaceDetector.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace avatar {
namespace {

using aiservices::testsupport::GenerationOutcome;
using aiservices::testsupport::RecordingAIAvatarServices;
using foundation::KOServicesError;
using testing::CountingAvatarServices;
using testing::RecordingAvatarResultView;
using testing::Strings;

// Teardown searches for each of these texts, so a prompt that a new test brings in has to be added
// here to be covered.
const std::vector<std::string> kFixturePrompts{"anime sketch portrait", "ink wash portrait",
                                               "short bob haircut", "long curly hair", "my own words"};

std::string url(const std::string& name) {
    return "https://cdn.example/" + name + ".png";
}

// Tests may build several presenters in a row; the view and photo are shared between them, while
// the list of clients starts over with each make().
class AvatarResultPresentTest : public testing::AvatarScreenTest {
protected:
    void SetUp() override {
        AvatarScreenTest::SetUp();
        // Installed before any make(), because the presenter's sheet is built from this list. A
        // test that needs another list installs it again first.
        testing::installTemplateList();
        // The detector is global to the cutout code, so teardown takes it out again.
        cutout::CoreMLManager::setFaceDetector(detector);
        ASSERT_TRUE(core::Logger::setLogFile(home / "APP.log"));
    }

    // Releasing the presenter and settling come first so that late work is logged before the
    // search; the log is closed before it is read, and the base fixture is torn down last because
    // home and analytics belong to it.
    void TearDown() override {
        presenter.reset();
        settle();
        // Prompts are the user's words: neither the log nor the analytics may hold them.
        for (const auto& event : analytics.events()) {
            for (const auto& [key, value] : event.parameters) {
                if (!value.asString())
                    continue;
                for (const auto& prompt : kFixturePrompts) {
                    EXPECT_EQ(value.asString()->find(prompt), std::string::npos) << event.name << " " << key;
                }
            }
        }
        core::Logger::closeLogFile();
        const std::string log = home.read("APP.log").value_or("");
        for (const auto& prompt : kFixturePrompts)
            EXPECT_EQ(log.find(prompt), std::string::npos) << prompt;
        cutout::CoreMLManager::setFaceDetector(nullptr);
        AvatarScreenTest::TearDown();
    }

    // A presenter on the fixture's list with four results on show, its screen set.
    std::shared_ptr<AIAvatarResultPresent> make(std::string avatarID = "a1",
                                                std::optional<std::string> categoryID = "cat-anime",
                                                std::optional<std::string> path = "uploads/source.webp",
                                                std::optional<std::string> prompt = "anime sketch portrait") {
        // Starts the numbering over, so that index 0 is again the main client when a test builds
        // presenters in a loop.
        made.clear();
        auto present = std::make_shared<AIAvatarResultPresent>(
            photo, std::move(path), std::move(prompt), Strings{url("r0"), url("r1"), url("r2"), url("r3")},
            AvatarGender::female, std::move(avatarID), std::move(categoryID), 4, [this] {
                // The presenter asks this factory once for its main client and once more for each
                // tile it regenerates. Keeping every client lets a test complete or inspect each
                // job on its own.
                auto client = std::make_shared<CountingAvatarServices>();
                made.push_back(client);
                return client;
            });
        present->setView(view);
        // Calls and events from construction are dropped, which lets tests compare complete lists
        // from this point on.
        view->calls.clear();
        analytics.take();
        return present;
    }

    // Throws if no presenter was made yet. Fetch it anew after each make(), which replaces the
    // client.
    CountingAvatarServices& mainClient() { return *made.at(0); }

    // The model at `path` of the presenter's sheet.
    AvatarListModel model(const ui::IndexPath& path) const {
        // Both at() calls throw for a position outside the sheet; a negative index becomes a huge
        // unsigned one and throws too.
        return presenter->avatarDataArray().at(std::size_t(path.section)).items.at(std::size_t(path.item));
    }

    // Taps the style at `path`; returns the cells the presenter asked the sheet to reload.
    std::vector<ui::IndexPath> tap(const ui::IndexPath& path) {
        // Collects the cells from every reload the presenter asks for during the call, in order.
        // An empty result means that no earlier choice had to give up its cell.
        std::vector<ui::IndexPath> reloaded;
        presenter->selectAvatar(model(path), path, [&](const std::vector<ui::IndexPath>& paths) {
            reloaded.insert(reloaded.end(), paths.begin(), paths.end());
        });
        return reloaded;
    }

    // Walks the whole sheet rather than stopping at the first hit, so a second style marked by
    // mistake would show up in the comparison.
    std::vector<std::string> selectedStyles() const {
        std::vector<std::string> ids;
        for (const auto& category : presenter->avatarDataArray()) {
            for (const auto& item : category.items) {
                if (item.isSelected)
                    ids.push_back(item.styleID);
            }
        }
        return ids;
    }

    std::vector<std::string> selectedCategories() const {
        std::vector<std::string> ids;
        for (const auto& category : presenter->avatarDataArray()) {
            if (category.isSelected)
                ids.push_back(category.id);
        }
        return ids;
    }

    // True if even one cell in any category still carries the loading mark.
    bool anyLoading() const {
        for (const auto& category : presenter->avatarDataArray()) {
            for (const auto& item : category.items) {
                if (item.isLoading)
                    return true;
            }
        }
        return false;
    }

    // Builds an outcome from short names, with a fixed upload path and one small image. The
    // presenter caches that image under the first URL, which tests check through the first name.
    GenerationOutcome success(Strings names) {
        Strings urls;
        for (const auto& name : names)
            urls.push_back(url(name));
        return GenerationOutcome::success(urls, "uploads/source.webp", testing::solid(4, 4, 9, 8, 7));
    }

    // Sheet positions in the fixture's order (anime, hair, retro).
    static constexpr ui::IndexPath kA1{0, 0}, kA2{0, 1}, kH1{1, 0}, kH2{1, 1}, kR1{2, 0};

    // Requests are compared with this same pointer. A test may replace it, even with null, but
    // only a later make() picks the change up.
    std::shared_ptr<gfx::Image> photo{testing::solid(300, 400, 200, 180, 160)};
    std::shared_ptr<media::FakeFaceDetector> detector{std::make_shared<media::FakeFaceDetector>()};
    std::shared_ptr<RecordingAvatarResultView> view{std::make_shared<RecordingAvatarResultView>()};
    // Clients in the order the factory made them: index 0 is the main one, the first tile
    // regeneration is 1, the next 2.
    std::vector<std::shared_ptr<CountingAvatarServices>> made;
    std::shared_ptr<AIAvatarResultPresent> presenter;
};

std::vector<std::string> categoryIDs(const AIAvatarResultPresent& present) {
    std::vector<std::string> ids;
    for (const auto& category : present.avatarDataArray())
        ids.push_back(category.id);
    return ids;
}

TEST_F(AvatarResultPresentTest, BuildsTheStyleSheetFromTheAvatarAndHairstyleLists) {
    presenter = make("a1", "cat-anime");
    // Lists out of this version's range, of another type ("Avatar" included) or without a type are left out.
    ASSERT_EQ(categoryIDs(*presenter), (Strings{"cat-anime", "cat-hair", "cat-retro"}));
    const auto categories = presenter->avatarDataArray();
    EXPECT_EQ(categories[0].title, "Anime");
    EXPECT_EQ(categories[1].title, "Hair");
    EXPECT_EQ(categories[2].title, "Retro");

    const AvatarListModel sketch = model(kA1);
    EXPECT_EQ(sketch.styleName, "Sketch");
    EXPECT_EQ(sketch.styleID, "a1");
    EXPECT_EQ(sketch.prompt, "anime sketch portrait");
    EXPECT_EQ(sketch.categoryID, "cat-anime");
    EXPECT_EQ(sketch.cover, "https://res.example/a1.webp") << "the light list picture";
    EXPECT_DOUBLE_EQ(sketch.aspect, 0.75);
    EXPECT_FALSE(sketch.needFace);
    EXPECT_TRUE(sketch.canEditPrompt) << "missing counts as allowed";
    EXPECT_TRUE(sketch.isSelected);
    EXPECT_FALSE(sketch.isHairStyle);
    // A template has two ids. The sheet, the requests and the events go by the style id "a1",
    // while the template's own id "t-a1" survives only in the original data.
    EXPECT_EQ(sketch.originalData.id, "t-a1");

    const AvatarListModel ink = model(kA2);
    EXPECT_TRUE(ink.needFace);
    EXPECT_FALSE(ink.canEditPrompt);
    EXPECT_FALSE(ink.isSelected);
    EXPECT_TRUE(model(kH1).isHairStyle);
    EXPECT_EQ(model(kR1).styleName, "") << "a missing name is empty";
    EXPECT_EQ(model(kR1).prompt, "");
    EXPECT_DOUBLE_EQ(model(kR1).aspect, 0.8);
    EXPECT_EQ(selectedCategories(), Strings{"cat-anime"});
    ASSERT_TRUE(presenter->selectedAvatar());
    EXPECT_EQ(presenter->selectedAvatar()->styleID, "a1");
}

// Two rules are kept apart here. A style becomes the current one only if the given category really
// holds it, and a hairstyle category moves to the front only in that case. Without a current style
// prompt editing is allowed: "h2" forbids it when given with "cat-hair", but with no category the
// answer is true.
TEST_F(AvatarResultPresentTest, TheStartingStyleDecidesOrderCurrentStyleAndPromptEditing) {
    struct Case {
        const char* name;
        std::string avatarID;
        std::optional<std::string> categoryID;
        Strings order;
        std::optional<std::string> selected;
        bool canEditPrompt;
    };
    const std::vector<Case> cases{
        {"a hairstyle category holding it comes first",
         "h1",
         "cat-hair",
         {"cat-hair", "cat-anime", "cat-retro"},
         "h1",
         true},
        {"an avatar category holding it keeps its place",
         "r1",
         "cat-retro",
         {"cat-anime", "cat-hair", "cat-retro"},
         "r1",
         true},
        {"a style without prompt editing",
         "h2",
         "cat-hair",
         {"cat-hair", "cat-anime", "cat-retro"},
         "h2",
         false},
        {"no category: no current style",
         "h2",
         std::nullopt,
         {"cat-anime", "cat-hair", "cat-retro"},
         std::nullopt,
         true},
        {"another category: no current style",
         "h1",
         "cat-anime",
         {"cat-anime", "cat-hair", "cat-retro"},
         std::nullopt,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presenter = make(c.avatarID, c.categoryID);
        EXPECT_EQ(categoryIDs(*presenter), c.order);
        EXPECT_EQ(presenter->selectedAvatar() ? std::optional(presenter->selectedAvatar()->styleID)
                                              : std::nullopt,
                  c.selected);
        EXPECT_EQ(presenter->canEditPrompt(), c.canEditPrompt);
        // For "h1" given with "cat-anime" there is no current style, yet the cell of h1 under hair
        // is still marked.
        EXPECT_EQ(selectedStyles(), Strings{c.avatarID}) << "the mark follows the style id alone";
    }
}

TEST_F(AvatarResultPresentTest, CategoryTitlesFollowTheDisplayLanguage) {
    core::UserDefaults languages{home / "TitleLanguages.json"};
    // The language is read from this separate store, so switching it does not touch the standard
    // defaults.
    foundation::LanguageUtil::setUserDefaults(&languages);
    struct Case {
        std::string language;
        Strings titles;
    };
    // A category without a title in the chosen language keeps its default one: German changes only
    // Hair to Frisuren, Chinese only Anime.
    const std::vector<Case> cases{
        {"zh-Hans", {"动漫", "Hair", "Retro"}},
        {"de", {"Anime", "Frisuren", "Retro"}},
        {"en", {"Anime", "Hair", "Retro"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        languages.setString("kUserLanguage", c.language);
        // The presenter is built again after each switch, and its titles are read from the new
        // sheet.
        presenter = make();
        Strings titles;
        for (const auto& category : presenter->avatarDataArray())
            titles.push_back(category.title);
        EXPECT_EQ(titles, c.titles);
    }
}

TEST_F(AvatarResultPresentTest, WithoutAQualifyingListTheSheetIsEmptyAndPromptsStayEditable) {
    // The only list holds style "a1" with editing forbidden, but the list itself does not qualify
    // for the sheet. The style is therefore not found, there is no current style, and its flag has
    // no effect.
    testing::installTemplateList(
        R"([{"name": "Posters", "id": "cat-posters", "fixedSort": true, "templates": [
        {"id": "t-p1", "styleID": "a1", "canEditPrompt": false, "ratio": {"width": 1, "height": 1},
         "thumbnail": {"list": {"light": "p1.webp"}}}]}])");
    presenter = make("a1", "cat-posters");
    EXPECT_TRUE(presenter->avatarDataArray().empty());
    EXPECT_FALSE(presenter->selectedAvatar());
    EXPECT_TRUE(presenter->canEditPrompt());
}

// The button event is named after the current style's kind and its content adds the tapped kind;
// the click event follows the tapped kind alone and carries the style id. A "create more" page
// view is logged only when both kinds agree. With h1 current and r1 tapped this gives
// HairButtonClick "Hair_AvatarStyles", AvatarClick "r1" and no page view.
TEST_F(AvatarResultPresentTest, StyleTapsLogByTheCurrentAndTheTappedKind) {
    struct Case {
        const char* name;
        std::string current;
        std::string currentCategory;
        ui::IndexPath tapped;
        Strings avatarPV, hairPV;
        std::string buttonEvent, buttonContent;
        std::string clickEvent, clickContent;
    };
    const std::vector<Case> cases{
        {"avatar current, avatar tapped",
         "a1",
         "cat-anime",
         kR1,
         {"AvatarCreateMore"},
         {},
         "AvatarButtonClick",
         "Avatar_AvatarStyles",
         "AvatarClick",
         "r1"},
        {"avatar current, hairstyle tapped",
         "a1",
         "cat-anime",
         kH2,
         {},
         {},
         "AvatarButtonClick",
         "Avatar_HairStyles",
         "HairClick",
         "h2"},
        {"hairstyle current, hairstyle tapped",
         "h1",
         "cat-hair",
         kH2,
         {},
         {"HairCreateMore"},
         "HairButtonClick",
         "Hair_HairStyles",
         "HairClick",
         "h2"},
        {"hairstyle current, avatar tapped",
         "h1",
         "cat-hair",
         kR1,
         {},
         {},
         "HairButtonClick",
         "Hair_AvatarStyles",
         "AvatarClick",
         "r1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presenter = make(c.current, c.currentCategory);
        // The hairstyle category comes first when it holds the starting style.
        ui::IndexPath tapped = c.tapped;
        // The table's positions assume the order anime, hair, retro. With hair in front sections 0
        // and 1 trade places, so kH2 turns from {1, 1} into {0, 1}, while retro stays at 2.
        if (c.currentCategory == "cat-hair" && tapped.section < 2)
            tapped.section = 1 - tapped.section;
        tap(tapped);
        EXPECT_EQ(contents("AvatarPV"), c.avatarPV);
        EXPECT_EQ(contents("HairPV"), c.hairPV);
        EXPECT_EQ(contents(c.buttonEvent), Strings{c.buttonContent});
        EXPECT_EQ(contents(c.clickEvent), Strings{c.clickContent});
        EXPECT_EQ(mainClient().requestCalls().size(), 1u) << "the style is generated";
        // Empties the recorder so that the next case does not see these events.
        analytics.take();
    }
}

TEST_F(AvatarResultPresentTest, TappingTheCurrentStyleGeneratesItAgain) {
    struct Case {
        std::string current, category;
        ui::IndexPath path;
        std::string event, content;
    };
    // h1 sits at {0, 0} because its category moves to the front when it holds the starting style;
    // kH1 would point at another category here.
    const std::vector<Case> cases{{"a1", "cat-anime", kA1, "AvatarButtonClick", "Avatar_Generate"},
                                  {"h1", "cat-hair", {0, 0}, "HairButtonClick", "Hair_Generate"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        presenter = make(c.current, c.category);
        tap(c.path);
        // The event content ends in "Generate" instead of naming a kind of styles, which tells a
        // repeat apart from a change of style.
        EXPECT_EQ(contents(c.event), Strings{c.content});
        const auto requests = mainClient().requestCalls();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].avatarID, c.current);
        analytics.take();
    }
}

TEST_F(AvatarResultPresentTest, AFaceNeedingStyleOnAFacelessPhotoOnlyAlerts) {
    presenter = make();
    // The fake detector reports no faces until a test sets some, and kA2 is a style that needs
    // one.
    EXPECT_TRUE(tap(kA2).empty());
    EXPECT_EQ(view->calls, Strings{"noFaceAlert"});
    EXPECT_EQ(detector->callCount(), 1);
    EXPECT_TRUE(mainClient().requestCalls().empty());
    // The refused choice is dropped, not parked; otherwise it could start later without a new tap.
    EXPECT_FALSE(presenter->requestTask());
    EXPECT_FALSE(anyLoading());

    // One detected face is enough for the same tap to go through.
    detector->setFaces({gfx::Rect{100, 100, 80, 80}});
    tap(kA2);
    ASSERT_EQ(mainClient().requestCalls().size(), 1u) << "with a face the style goes out";
    EXPECT_EQ(mainClient().requestCalls()[0].avatarID, "a2");
}

// At most one choice waits at a time, and a newer tap replaces it. A waiting choice starts only
// when the network is reachable and automatic starting is on; the test lifts the first condition
// and then the second.
TEST_F(AvatarResultPresentTest, PendingChoicesWaitForTheNetworkAndTheNewestOneRuns) {
    presenter = make();
    testing::setReachable(false);
    EXPECT_TRUE(tap(kR1).empty());
    ASSERT_TRUE(presenter->requestTask());
    EXPECT_EQ(presenter->requestTask()->avatar.styleID, "r1") << "offline the choice stays pending";
    // The loading mark is set by hand, so that the next tap has a cell to clear and report.
    presenter->setLoading(true, kR1);
    EXPECT_EQ(tap(kH2), std::vector<ui::IndexPath>{kR1}) << "the replaced choice's cell reloads";
    EXPECT_FALSE(model(kR1).isLoading);
    EXPECT_EQ(presenter->requestTask()->avatar.styleID, "h2");
    EXPECT_TRUE(presenter->requestTask()->indexPath == kH2);
    EXPECT_EQ(presenter->requestTask()->prompt, "long curly hair");
    EXPECT_EQ(presenter->requestTask()->selected, 0);

    // The screen is covered while the network comes back: the choice still waits.
    testing::setReachable(true);
    // With automatic starting off, runPendingTask() sends nothing even though the network is back.
    presenter->setAutoStartRequest(false);
    presenter->runPendingTask();
    EXPECT_TRUE(mainClient().requestCalls().empty());
    // Resuming does two things in one call: it turns automatic starting on again and runs the
    // waiting choice.
    EXPECT_FALSE(presenter->resumeRequest());
    EXPECT_TRUE(presenter->autoStartRequest());
    const auto requests = mainClient().requestCalls();
    ASSERT_EQ(requests.size(), 1u) << "only the newest choice runs";
    EXPECT_EQ(requests[0].avatarID, "h2");
    EXPECT_FALSE(presenter->requestTask());
}

TEST_F(AvatarResultPresentTest, TakingThePendingChoiceHandsBackItsCell) {
    presenter = make();
    EXPECT_FALSE(presenter->takePendingTask());
    testing::setReachable(false);
    tap(kH1);
    presenter->setLoading(true, kH1);
    // Taking the choice returns the cell to redraw, forgets the choice and clears its loading
    // mark. With nothing pending the result is empty, as checked above.
    EXPECT_EQ(presenter->takePendingTask(), std::optional(std::vector<ui::IndexPath>{kH1}));
    EXPECT_FALSE(presenter->requestTask());
    EXPECT_FALSE(model(kH1).isLoading);
    // Cells outside the sheet are ignored.
    presenter->setLoading(true, {7, 0});
    presenter->setLoading(true, {0, 9});
    presenter->setLoading(true, {-1, 0});
    EXPECT_FALSE(anyLoading());
}

// When nothing holds the choice back it never shows as pending: no cell is reloaded or marked, and
// the progress page appears straight away.
TEST_F(AvatarResultPresentTest, AChoiceStartsAtOnceWhenAllowed) {
    presenter = make();
    EXPECT_TRUE(tap(kR1).empty());
    EXPECT_FALSE(presenter->requestTask());
    EXPECT_FALSE(anyLoading());
    EXPECT_EQ(view->calls, Strings{"showProgress"});
    EXPECT_EQ(view->messages, AIAvatarResultPresent::avatarLoadingMessages());
    EXPECT_EQ(mainClient().requestCalls().size(), 1u);
}

TEST_F(AvatarResultPresentTest, TheStyleRequestSendsTheTappedStyle) {
    struct Case {
        const char* name;
        std::optional<std::string> path;
        ui::IndexPath tapped;
        std::string avatarID, prompt;
        bool isHairStyle;
    };
    // Both cases start on the avatar style a1, so the hairstyle flag can only come from the tapped
    // style. kR1 has no prompt of its own, and an empty one is sent rather than the presenter's
    // current "anime sketch portrait".
    const std::vector<Case> cases{
        {"uploaded photo, hairstyle", "uploads/source.webp", kH2, "h2", "long curly hair", true},
        {"first upload, avatar", std::nullopt, kR1, "r1", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presenter = make("a1", "cat-anime", c.path);
        tap(c.tapped);
        const auto requests = mainClient().requestCalls();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].photo.image, photo);
        EXPECT_EQ(requests[0].photo.imageName, c.path);
        EXPECT_EQ(requests[0].isFirst, !c.path);
        EXPECT_EQ(requests[0].count, 4);
        // The ratio code is the one handed over in make(); a tapped style does not change it.
        EXPECT_EQ(requests[0].ratioIndex, 4);
        EXPECT_EQ(requests[0].avatarID, c.avatarID);
        EXPECT_EQ(requests[0].prompt, c.prompt);
        EXPECT_EQ(requests[0].isHairStyle, c.isHairStyle) << "the tapped style's own flag";
    }
}

TEST_F(AvatarResultPresentTest, AWholeGenerationCancelsRunningTileRegenerationsFirst) {
    presenter = make();
    // Each tile regeneration takes a client of its own, so with the main one there are three.
    presenter->reloadResult(1);
    presenter->reloadResult(2);
    ASSERT_EQ(made.size(), 3u);
    tap(kR1);
    EXPECT_EQ(made[1]->cancels.load(), 1);
    EXPECT_EQ(made[2]->cancels.load(), 1);
    EXPECT_EQ(mainClient().cancels.load(), 0);
    EXPECT_EQ(presenter->regenerateServices().size(), 2u) << "they leave only through their completion";
    // Cancelling does not remove a tile job from the list, so a second whole generation cancels
    // the same client again and its count rises to 2.
    presenter->generateAgain(0);
    EXPECT_EQ(made[1]->cancels.load(), 2);
}

// On success the tapped style replaces the old one everywhere: the id, the current style, the
// marks in the sheet, the prompt and the event family.
TEST_F(AvatarResultPresentTest, AStyleSuccessMakesItTheCurrentStyle) {
    struct Case {
        const char* name;
        ui::IndexPath tapped;
        std::string styleID, category;
        std::string editing, prompt, moreEvent;
    };
    const std::vector<Case> cases{
        {"a hairstyle without prompt editing", kH2, "h2", "cat-hair", "editingHidden", "long curly hair",
         "HairPV"},
        {"an avatar style without a prompt", kR1, "r1", "cat-retro", "editingShown",
         "Describe the look you want", "AvatarPV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presenter = make();
        mainClient().scriptResult(success({"s0", "s1", "s2", "s3"}));
        tap(c.tapped);
        // The waiting page reports first, so the outcome's tile choice reaches the screen.
        view->adFinished();
        settle();
        EXPECT_EQ(presenter->avatarID(), c.styleID);
        ASSERT_TRUE(presenter->selectedAvatar());
        EXPECT_EQ(presenter->selectedAvatar()->styleID, c.styleID);
        EXPECT_EQ(selectedStyles(), Strings{c.styleID});
        EXPECT_EQ(selectedCategories(), Strings{c.category});
        // The whole order is fixed: the screen takes on the new style while the progress still
        // covers it, then the progress hides and the results appear. A style tap always asks for
        // tile 0.
        EXPECT_EQ(
            view->calls,
            (Strings{"showProgress", c.editing, "reloadStyleList", "promptText " + c.prompt, "hideProgress",
                     "results " + url("s0") + "," + url("s1") + "," + url("s2") + "," + url("s3") + " @0"}));
        const std::string more = c.moreEvent == "HairPV" ? "HairMorePage" : "AvatarMorePage";
        EXPECT_EQ(contents(c.moreEvent).back(), more);
        EXPECT_EQ(presenter->imageURLs().front(), url("s0"));
        // For a style without a prompt the screen shows the placeholder text, but the presenter
        // keeps an empty prompt, so the placeholder is never sent as the user's words.
        EXPECT_EQ(presenter->prompt(), c.prompt == "Describe the look you want" ? "" : c.prompt);
        EXPECT_TRUE(net::ImageLoader::shared().cachedImage(url("s0"))) << "the image is cached";
        analytics.take();
    }
}

// After a failure two notions of the style differ: the current style used for events is already
// h2, while the id and the mark in the sheet stay at a1.
TEST_F(AvatarResultPresentTest, AFailedStyleRequestKeepsTheSheetButNamesTheNewStyle) {
    presenter = make();
    mainClient().scriptResult(
        GenerationOutcome::failure(KOServicesError::serviceError(), "uploads/source.webp"));
    tap(kH2);
    settle();
    view->adFinished();
    EXPECT_EQ(view->calls.back(), "error " + std::string(KOServicesError::serviceError().description()));
    ASSERT_TRUE(presenter->selectedAvatar());
    EXPECT_EQ(presenter->selectedAvatar()->styleID, "h2") << "events and guides follow the new style";
    EXPECT_EQ(presenter->avatarID(), "a1");
    EXPECT_EQ(selectedStyles(), Strings{"a1"});
    EXPECT_FALSE(view->called("reloadStyleList"));
    EXPECT_TRUE(contents("HairPV").empty());
    // The save event is worked out from the current style, hence "Hair_Save" although the sheet
    // still marks an avatar style.
    presenter->logSaveEvent();
    EXPECT_EQ(contents("SaveClick"), Strings{"Hair_Save"});
}

TEST_F(AvatarResultPresentTest, CancelHidesTheProgressThenRevokesAndALateSuccessShowsNothing) {
    presenter = make();
    // Starts a tile job first, which gets client 1, to show that cancelling the page leaves it
    // alone.
    presenter->reloadResult(3);
    tap(kH1);
    // A value no revoke count reaches here, so a hook that never ran would fail the check for 0.
    std::size_t revokesAtHide = 99;
    view->onHideProgress = [&] { revokesAtHide = mainClient().revokeCalls().size(); };
    view->calls.clear();
    view->cancel();
    EXPECT_EQ(revokesAtHide, 0u) << "the page goes first";
    EXPECT_EQ(mainClient().revokeCalls(), (std::vector<std::optional<std::string>>{std::nullopt}));
    EXPECT_EQ(presenter->regenerateServices().size(), 1u) << "the tile regeneration goes on";
    // The single cancel comes from the style tap, which stops running tiles before its own
    // request; cancelling the page adds none.
    EXPECT_EQ(made[1]->cancels.load(), 1) << "cancelled once, by the style request";

    // The fake still holds the job after the revoke, so the outcome really arrives and must be
    // ignored by the presenter.
    ASSERT_TRUE(mainClient().completePending(success({"late0", "late1"})));
    settle();
    view->adFinished();
    EXPECT_EQ(view->calls, Strings{"hideProgress"});
    EXPECT_EQ(presenter->avatarID(), "a1");
    // Unlike after a failure, the current style is still a1 once the request was cancelled.
    EXPECT_EQ(presenter->selectedAvatar()->styleID, "a1");
    EXPECT_EQ(presenter->imageURLs().front(), url("r0"));

    // Without any job the revoke still goes out.
    view->calls.clear();
    presenter->cancel();
    EXPECT_EQ(view->calls, Strings{"hideProgress"});
    EXPECT_EQ(mainClient().revokeCalls().size(), 2u);
}

TEST_F(AvatarResultPresentTest, GenerateUsesTheCurrentStyleAndShowsTheChosenTile) {
    presenter = make("h1", "cat-hair", std::nullopt, "my own words");
    mainClient().scriptResult(success({"g0", "g1", "g2"}));
    // Asking from tile 2 swaps that result with the first: g0, g1, g2 become g2, g1, g0. Moving it
    // to the front would give g2, g0, g1 instead.
    presenter->generateAgain(2);
    view->adFinished();
    settle();
    const auto requests = mainClient().requestCalls();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].avatarID, "h1");
    EXPECT_EQ(requests[0].prompt, "my own words");
    EXPECT_TRUE(requests[0].isHairStyle);
    EXPECT_TRUE(requests[0].isFirst);
    EXPECT_EQ(requests[0].count, 4);
    EXPECT_EQ(view->calls.back(), "results " + url("g2") + "," + url("g1") + "," + url("g0") + " @2")
        << "the tile's new image comes first";
    // The photo had no path when the request went out; the outcome supplied it.
    EXPECT_EQ(presenter->originalImagePath(), "uploads/source.webp");
}

TEST_F(AvatarResultPresentTest, TryAgainRepeatsTheStoredRequestAndKeepsThePage) {
    presenter = make();
    mainClient().scriptResult(
        GenerationOutcome::failure(KOServicesError::serviceError(), "uploads/source.webp"));
    presenter->generateAgain(1);
    settle();
    view->adFinished();
    // Scripted only after the first failure was delivered, so the retry is what uses it.
    mainClient().scriptResult(success({"t0", "t1"}));
    presenter->retry();
    settle();
    const auto regenerates = mainClient().regenerateCalls();
    ASSERT_EQ(regenerates.size(), 1u);
    EXPECT_EQ(regenerates[0].entry, RecordingAIAvatarServices::Entry::result);
    EXPECT_EQ(regenerates[0].count, std::nullopt) << "the stored count";
    view->adFinished();
    // "@-" means that no tile was chosen. The tile index 1 of the failed request is not carried
    // into the retry, so the results keep the order they came in.
    EXPECT_EQ(view->calls.back(), "results " + url("t0") + "," + url("t1") + " @-");
    EXPECT_TRUE(net::ImageLoader::shared().cachedImage(url("t0")));
}

TEST_F(AvatarResultPresentTest, TryAgainWithoutStoredInputsEndsInTheFailurePage) {
    const std::string inputEmpty =
        "error " +
        std::string(KOServicesError::inputEmpty(KOServicesError::InputEmpty::source).description());
    // No earlier request: the client is not asked, and the waiting page does not stay up.
    presenter = make();
    presenter->retry();
    settle();
    // Without an earlier request the presenter answers by itself, and the client sees no
    // regenerate call.
    EXPECT_TRUE(mainClient().regenerateCalls().empty());
    view->adFinished();
    EXPECT_EQ(view->calls.back(), inputEmpty);

    // An earlier request without a photo: the client answers at once that its inputs are missing.
    photo = nullptr;
    // The photo is cleared before make(), because the presenter receives it at construction.
    presenter = make();
    mainClient().scriptResult(GenerationOutcome::failure(KOServicesError::serviceError()));
    presenter->generateAgain(0);
    settle();
    view->adFinished();
    presenter->retry();
    settle();
    // Here the client was asked once and reported the missing inputs itself; both ways end in the
    // same error.
    EXPECT_EQ(mainClient().regenerateCalls().size(), 1u);
    view->adFinished();
    EXPECT_EQ(view->calls.back(), inputEmpty);
}

TEST_F(AvatarResultPresentTest, RegeneratingATileAsksANewClientForOneImage) {
    // Neither an upload path nor a prompt. The missing prompt alone stops the regeneration before
    // a client is made.
    presenter = make("a1", "cat-anime", std::nullopt, std::nullopt);
    presenter->reloadResult(1);
    EXPECT_EQ(made.size(), 1u) << "without a prompt nothing happens";
    EXPECT_TRUE(view->calls.empty());

    struct Case {
        const char* name;
        GenerationOutcome outcome;
        Strings after;
        std::string tile;
    };
    // Only tile 1 may change. A success with n0 and n1 uses the first URL and ignores the second;
    // an empty output counts as a failure. A cancel sets no further status after loading, and in
    // each case but success the tile keeps r1.
    const std::vector<Case> cases{
        {"success", success({"n0", "n1"}), {"status loading @1", "url " + url("n0") + " @1"}, url("n0")},
        {"failure",
         GenerationOutcome::failure(KOServicesError::timeout(KOServicesError::Timeout::download)),
         {"status loading @1", "status failed @1"},
         url("r1")},
        {"empty output", success({}), {"status loading @1", "status failed @1"}, url("r1")},
        {"failure of another kind",
         GenerationOutcome::failure(std::nullopt),
         {"status loading @1", "status failed @1"},
         url("r1")},
        {"cancel", GenerationOutcome::failure(KOServicesError::cancel()), {"status loading @1"}, url("r1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presenter = make("h1", "cat-hair", "uploads/source.webp", "short bob haircut");
        presenter->reloadResult(1);
        ASSERT_EQ(made.size(), 2u);
        const auto requests = made[1]->requestCalls();
        ASSERT_EQ(requests.size(), 1u);
        // A tile asks for one image, where a whole generation asks for four.
        EXPECT_EQ(requests[0].count, 1);
        EXPECT_FALSE(requests[0].isFirst);
        EXPECT_EQ(requests[0].photo.imageName, "uploads/source.webp");
        EXPECT_EQ(requests[0].prompt, "short bob haircut");
        EXPECT_EQ(requests[0].avatarID, "h1");
        EXPECT_TRUE(requests[0].isHairStyle);
        EXPECT_TRUE(mainClient().requestCalls().empty());
        EXPECT_EQ(presenter->regenerateServices().size(), 1u);
        ASSERT_TRUE(made[1]->completePending(c.outcome));
        settle();
        EXPECT_EQ(view->calls, c.after);
        EXPECT_EQ(presenter->imageURLs(), (Strings{url("r0"), c.tile, url("r2"), url("r3")}));
        // The finished client leaves the list whatever the outcome was, cancel included.
        EXPECT_TRUE(presenter->regenerateServices().empty());
    }
}

TEST_F(AvatarResultPresentTest, AFinishedTileRegenerationLeavesTheOthersInOrder) {
    presenter = make();
    for (int index : {0, 1, 2})
        presenter->reloadResult(index);
    ASSERT_EQ(made.size(), 4u);
    // Completes the middle job. The finished client must be found by its identity, since its place
    // in the list says nothing about which job ends first.
    ASSERT_TRUE(made[2]->completePending(success({"m1"})));
    settle();
    ASSERT_EQ(presenter->regenerateServices().size(), 2u);
    EXPECT_EQ(presenter->regenerateServices()[0]->id(), made[1]->id());
    EXPECT_EQ(presenter->regenerateServices()[1]->id(), made[3]->id());
    EXPECT_TRUE(net::ImageLoader::shared().cachedImage(url("m1")));
}

TEST_F(AvatarResultPresentTest, GuidesAreOfferedOncePerKeyAndThePromptGuideWaitsForEditableStyles) {
    auto& defaults = core::UserDefaults::standard();
    // The standard defaults are shared, so the test uses a key of its own. Each guide's flag is
    // stored under this key followed by the guide's text.
    const std::string key = "guideKeyForThisTest";
    // Without a category there is no current style, so no guide is offered and no flag is used up.
    presenter = make("a1", std::nullopt);
    presenter->showGuides(key);
    EXPECT_TRUE(view->calls.empty());
    for (const char* type : {"replace", "prompt", "moreStyle"})
        EXPECT_FALSE(defaults.boolForKey(key + type)) << "no current style sets nothing";

    // h2 does not allow prompt editing, so the prompt guide is held back and its flag stays unset
    // for later.
    presenter = make("h2", "cat-hair");
    presenter->showGuides(key);
    EXPECT_EQ(view->calls, Strings{"guides replace moreStyle"});
    EXPECT_EQ(defaults.boolForKey(key + "replace"), true);
    EXPECT_EQ(defaults.boolForKey(key + "moreStyle"), true);
    EXPECT_FALSE(defaults.boolForKey(key + "prompt"));

    presenter = make("a1", "cat-anime");
    presenter->showGuides(key);
    // The other two flags were set by the previous presenter, which leaves only the prompt guide
    // for this editable style.
    EXPECT_EQ(view->calls, Strings{"guides prompt"});
    view->calls.clear();
    presenter->showGuides(key);
    EXPECT_TRUE(view->calls.empty()) << "each guide once";
}

TEST_F(AvatarResultPresentTest, EditingThePromptHandsThePageTheJobAndTakesItsResults) {
    presenter = make("h1", "cat-hair");
    // The tile index is kept for the completion: when the editor returns p0, p1, p2, the third is
    // swapped to the front and "@2" is reported.
    presenter->editPrompt(2);
    ASSERT_TRUE(view->promptEditor);
    const auto& call = *view->promptEditor;
    EXPECT_EQ(call.image, photo);
    EXPECT_EQ(call.path, "uploads/source.webp");
    EXPECT_EQ(call.prompt, "anime sketch portrait");
    EXPECT_EQ(call.gender, AvatarGender::female);
    EXPECT_EQ(call.avatarID, "h1");
    EXPECT_TRUE(call.isHairStyle);
    EXPECT_EQ(call.aspectRatioIndex, 4);

    call.promptChanged("a braided crown");
    // The changed text takes effect at once, before any result comes back.
    EXPECT_EQ(presenter->prompt(), "a braided crown");
    view->calls.clear();
    call.complete(Strings{url("p0"), url("p1"), url("p2")});
    EXPECT_EQ(presenter->imageURLs(), (Strings{url("p2"), url("p1"), url("p0")}));
    EXPECT_EQ(view->calls, (Strings{"reload " + url("p2") + "," + url("p1") + "," + url("p0") + " @2"}));
    EXPECT_EQ(contents("HairPV"), Strings{"HairMorePage"});
    EXPECT_EQ(presenter->avatarID(), "h1");
    EXPECT_EQ(presenter->selectedAvatar()->styleID, "h1");

    // A completion without results replaces the old images instead of keeping them.
    call.complete(std::nullopt);
    EXPECT_TRUE(presenter->imageURLs().empty()) << "none came: an empty list";

    // The completion does not keep the presenter.
    auto complete = call.complete;
    // The reference used above points into this object, hence the copy of the completion. Dropping
    // the object also releases the other callbacks, so the weak pointer shows whether the copied
    // one holds the presenter.
    view->promptEditor.reset();
    std::weak_ptr<AIAvatarResultPresent> weak = presenter;
    presenter.reset();
    EXPECT_TRUE(weak.expired());
    view->calls.clear();
    // With the presenter gone, calling the completion must have no effect on the view.
    complete(Strings{url("p9")});
    EXPECT_TRUE(view->calls.empty());
}

TEST_F(AvatarResultPresentTest, ChangingThePhotoKeepsTheStyleAndTakesTheNewJob) {
    presenter = make("a2", "cat-anime");
    presenter->replacePhoto(1);
    ASSERT_TRUE(view->photoPicker);
    const auto& call = *view->photoPicker;
    EXPECT_EQ(call.prompt, "anime sketch portrait");
    // Taken from the current style, a2, which needs a face; the picker is told so that it can
    // apply the same rule to the new photo.
    EXPECT_TRUE(call.needFace);
    EXPECT_FALSE(call.isHairStyle);
    EXPECT_EQ(call.avatarID, "a2");

    auto newPhoto = testing::solid(200, 100, 1, 2, 3);
    view->calls.clear();
    // The results stay in the order c0, c1 although tile 1 was named; the swap done after prompt
    // editing does not happen here.
    call.complete(Strings{url("c0"), url("c1")}, newPhoto, "uploads/new.webp", 7);
    EXPECT_EQ(presenter->originalImage(), newPhoto);
    EXPECT_EQ(presenter->originalImagePath(), "uploads/new.webp");
    EXPECT_EQ(presenter->aspectRatioIndex(), 7);
    EXPECT_EQ(presenter->imageURLs(), (Strings{url("c0"), url("c1")}));
    // The original image is updated before the results are reloaded.
    EXPECT_EQ(view->calls, (Strings{"originalImage", "reload " + url("c0") + "," + url("c1") + " @1"}));
    EXPECT_EQ(presenter->avatarID(), "a2");
    EXPECT_EQ(presenter->selectedAvatar()->styleID, "a2");

    // The next request sends the new photo by its path and the new ratio code.
    presenter->generateAgain(0);
    const auto requests = mainClient().requestCalls();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].photo.image, newPhoto);
    EXPECT_EQ(requests[0].photo.imageName, "uploads/new.webp");
    EXPECT_EQ(requests[0].ratioIndex, 7);
}

TEST_F(AvatarResultPresentTest, PageEventsFollowTheCurrentStyle) {
    struct Case {
        std::string avatarID, category;
        std::string save, pageEvent, pageContent;
        foundation::OperationEntry entry;
    };
    const std::vector<Case> cases{
        {"h1", "cat-hair", "Hair_Save", "HairPV", "HairPage", foundation::OperationEntry::hairstyle},
        {"a1", "cat-anime", "Avatar_Save", "AvatarPV", "AvatarPage", foundation::OperationEntry::avatar},
        {"a1", "", "Avatar_Save", "AvatarPV", "AvatarPage", foundation::OperationEntry::avatar},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.avatarID + " " + c.category);
        // Page view state is static, and the last two cases log the same avatar page, so it is
        // reset for each case.
        foundation::AvatarPV::resetPageViews();
        foundation::HairPV::resetPageViews();
        presenter = make(c.avatarID, c.category);
        presenter->logProcessPageEvent();
        // Checked first, while the recorder is still empty, so that any event here can only come
        // from the processing page.
        EXPECT_TRUE(analytics.events().empty()) << "the processing page logs nothing";
        presenter->logSaveEvent();
        presenter->logPageEvent();
        EXPECT_EQ(contents("SaveClick"), Strings{c.save});
        EXPECT_EQ(contents(c.pageEvent), Strings{c.pageContent});
        // The entry reported for later steps follows the current style's kind, just as the events
        // do.
        EXPECT_EQ(presenter->pageFrom(), c.entry);
        analytics.take();
        presenter->logGenerateEvent();
        EXPECT_EQ(contents(c.pageEvent == "HairPV" ? "HairButtonClick" : "AvatarButtonClick"),
                  Strings{c.pageEvent == "HairPV" ? "Hair_Generate" : "Avatar_Generate"});
        analytics.take();
    }
}

// Each type must survive the trip to text and back. Reading is exact: another case, an underscore,
// an empty text or a trailing space gives no type.
TEST(AvatarGuideTypeTest, ReadsExactlyItsOwnTexts) {
    for (auto type : {AvatarGuideType::replace, AvatarGuideType::prompt, AvatarGuideType::moreStyle})
        EXPECT_EQ(avatarGuideTypeFromRaw(rawValue(type)), type);
    EXPECT_EQ(rawValue(AvatarGuideType::moreStyle), "moreStyle");
    for (const char* raw : {"Replace", "more_style", "", "prompt "})
        EXPECT_FALSE(avatarGuideTypeFromRaw(raw)) << raw;
}

TEST_F(AvatarResultPresentTest, TheWaitingTextsAndThePlaceholderAreTheAvatarOnes) {
    presenter = make();
    EXPECT_EQ(presenter->loadingMessages(),
              (Strings{"Reading your photo \U0001F60D", "Painting your new look \U0001F389",
                       "Drawing your cartoon\U0001F381"}));
    EXPECT_EQ(presenter->defaultPrompt(), "Describe the look you want");
    // Built without path, prompt or gender and with another ratio code, to show that the texts do
    // not depend on the job.
    auto editor =
        std::make_shared<AIAvatarPromptEditPresent>(photo, std::nullopt, std::nullopt, std::nullopt, "a1",
                                                    false, 1, std::make_shared<CountingAvatarServices>());
    EXPECT_EQ(editor->loadingMessages(), presenter->loadingMessages());
    EXPECT_EQ(editor->defaultPrompt(), presenter->defaultPrompt());
}

// A sheet that records the cells it is asked to redraw.
class RecordingSheet : public AvatarListViewController {
public:
    // Only notes the cells and does not pass the call on, so no real list has to be on screen.
    void reloadItems(const std::vector<ui::IndexPath>& indexPaths) override {
        reloaded.insert(reloaded.end(), indexPaths.begin(), indexPaths.end());
    }
    std::vector<ui::IndexPath> reloaded;
};

TEST_F(AvatarResultPresentTest, TheStyleSheetReadsThePresenterAndReportsTapsToIt) {
    presenter = make();
    auto sheet = ui::make<AvatarListViewController>();
    sheet->setDelegate(presenter);
    present(sheet);
    // The sheet holds no styles of its own here; the reload pulls them from the presenter set as
    // its delegate.
    sheet->reloadData();
    ASSERT_EQ(sheet->dataArray().size(), 3u);
    EXPECT_EQ(sheet->dataArray()[1].id, "cat-hair");
    EXPECT_EQ(sheet->dataArray()[0].items[0].styleID, "a1");

    auto recording = ui::make<RecordingSheet>();
    // Offline, so both choices stay pending and the second one has something to replace.
    testing::setReachable(false);
    presenter->didSelectAvatar(*recording, model(kR1), kR1);
    // The first choice replaces nothing, so no cell is redrawn.
    EXPECT_TRUE(recording->reloaded.empty());
    presenter->didSelectAvatar(*recording, model(kH2), kH2);
    EXPECT_EQ(recording->reloaded, std::vector<ui::IndexPath>{kR1}) << "the replaced choice's cell";
    EXPECT_EQ(presenter->requestTask()->avatar.styleID, "h2");
}

} // namespace
} // namespace avatar
