// The AI background result page on the manual clock, with its real AI background client (and the prompt
// page's) talking to the fake AI server, whose storage serves the result tiles.
#include "support/AIScreenTest.h"
#include "support/ProgramConfig.h"
#include "support/SnapshotFile.h"

#include <ai/AIAvatarGenerateButton.h>
#include <ai/AIAvatarResultViewController.h>
#include <ai/AutoSizeTextView.h>
#include <ai/background/AIBackgroundPromptEditPresent.h>
#include <ai/background/AIBackgroundResultPresent.h>
#include <ai/background/AIBackgroundResultViewController.h>
#include <ai/expand/AIExpandViewController.h>
#include <ai/shared/AIGenerateProgressViewController.h>
#include <ai/shared/AIPromptEditViewController.h>

#include <photos/Interfaces.h>
#include <photos/PreviewResultImageView.h>
#include <photos/PreviewResultItemView.h>
#include <photos/PreviewResultView.h>

#include <cutout/CutoutPreviewController.h>

#include <help/Interfaces.h>

#include <aiservices/AIBackgroundServices.h>

#include <foundation/AIBGPV.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/NetworkImageView.h>

#include <net/ImageLoader.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/TextView.h>
#include <ui/Touch.h>

#include <testkit/MissingGlyphs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ai {
namespace {

using aiservices::AIBackgroundServices;
using aiservices::testsupport::FakeAIServer;
using foundation::KOServicesError;
using photos::ResultImageStatus;
using Strings = std::vector<std::string>;

// Stands for a source image that is already stored. Tests compare it with the image_name field of
// a generation request and with the path handed to the prompt page, and expect no upload beside
// it.
constexpr const char* kUploaded = "corvane_aibg/upload/2026-12-15/source.webp";

// Expected texts are looked up by key, so the tests compare against the same string table and not
// against copies of its wording.
std::string english(const char* key) {
    return foundation::LanguageUtil::stringWithKey(key);
}

// Fixture around one result page at a time. Calling open again replaces page and navigation, and
// the helpers below then act on the new pair, so references taken from an earlier page must not be
// kept across it.
class BackgroundResultTest : public testing::AIScreenTest {
protected:
    void SetUp() override {
        AIScreenTest::SetUp();
        photos::registerInterfaces();
        help::registerInterfaces();
        testing::setReachable(true);
        // Tests compare the recorded page views with exact lists, so whatever an earlier test left
        // in the flow must be forgotten first.
        foundation::AIBGPV::resetPageViews();
        auto& defaults = core::UserDefaults::standard();
        // The flags are stored before any test opens a page, so code that reads them while a
        // screen loads already finds them true.
        defaults.setBool("kHasShowAIExpandHelpAnimation", true);
        defaults.setBool("kHasShowAIExpandHistoryGuide", true);
        defaults.setBool("kHasShowMoveImageGuide", true);
    }
    // The page goes first, then its navigation controller, and the base fixture is torn down last,
    // because the page's client factory captures the fixture.
    void TearDown() override {
        page.reset();
        navigation.reset();
        AIScreenTest::TearDown();
        testing::setReachable(true);
    }

    // Publishes `count` results named `stem`0…, each of its own colour, and gives their addresses.
    Strings publishResults(const std::string& stem, int count = 4) {
        // Images are published under relative paths, while the returned list holds full addresses
        // in index order. Red is 40 * i + 20, so four results get 20, 60, 100 and 140; from index
        // 6 on the cast to eight bits wraps (260 becomes 4).
        Strings urls;
        for (int i = 0; i < count; ++i) {
            const std::string path = "bg/" + stem + std::to_string(i) + ".png";
            publishImage(path, *solid(30, 40, std::uint8_t(40 * i + 20), 90, 200));
            urls.push_back(server.publicBaseURL() + path);
        }
        return urls;
    }
    // The server's answer to the next generation: these paths under task `task`.
    void scriptGeneration(const Strings& paths, const std::string& task) {
        // Joins the paths into JSON strings: bg/a.png and bg/b.png become "bg/a.png","bg/b.png",
        // and an empty list leaves an empty array. Nothing is escaped, so paths must hold no
        // quotes or backslashes. The paths are relative to the storage, unlike the addresses the
        // page is opened with.
        std::string list;
        for (const auto& path : paths)
            list += (list.empty() ? "\"" : ",\"") + path + "\"";
        server.script(AIBackgroundServices::kFunctionName,
                      {200, reply(R"({"image_url":[)" + list + R"(],"task_id":")" + task + R"("})")});
    }

    // The page as home opens it: root of a full-screen navigation controller presented over a plain root.
    void open(std::optional<std::string> prompt, Strings urls, bool waitForTiles = true) {
        // The prompt may be absent or empty, which are separate inputs. The last argument is a
        // factory that builds the background client against the fake server; it captures this, so
        // the page must not outlive the fixture.
        page = AIBackgroundResultViewController::make(composition, "3:4", kUploaded, std::move(prompt),
                                                      std::move(urls), {},
                                                      [this] { return makeService<AIBackgroundServices>(); });
        navigation = presentInNavigation(page);
        settle();
        // Pass false when some tile cannot finish or the list is empty, since the wait would then
        // run to its limit. A failing ASSERT leaves only this helper: the calling test carries on
        // with the failure recorded.
        if (waitForTiles) {
            ASSERT_TRUE(runUntil([&] { return tilesLoaded(); }, 20));
        }
    }
    // Needs a picture in each tile and also in the large view. The loop passes trivially for an
    // empty list, so there the answer rests on the large view alone.
    bool tilesLoaded() const {
        for (int i = 0; i < int(page->presenter()->imageURLs().size()); ++i)
            if (!page->preview->image(i))
                return false;
        return page->preview->imageView->image() != nullptr;
    }
    // Looks the tile up afresh on each call, so a test sees the current item after the list is
    // replaced. A bad index throws from at(); a negative one becomes a huge unsigned value and
    // throws too.
    photos::PreviewResultImageView& tile(int index) const {
        return *page->preview->itemViews().at(std::size_t(index))->imageView;
    }
    ui::Button& tileButton(int index) const {
        return *page->preview->itemViews().at(std::size_t(index))->button;
    }
    // Both signs must agree: the view takes touches and the mask over the button is hidden. If
    // only one of them were switched, the button would count as off.
    bool generateOn() const {
        return page->generateView->isUserInteractionEnabled() &&
               page->generateView->buttonMaskView->isHidden();
    }
    // The failure page is embedded as a child of the result page and not presented, so it is
    // searched for among the children. Null means that no failure is showing.
    std::shared_ptr<AIAvatarResultViewController> failurePage() const {
        for (const auto& child : page->children())
            if (auto failure = std::dynamic_pointer_cast<AIAvatarResultViewController>(child))
                return failure;
        return nullptr;
    }
    // Asks the navigation controller, not the page, for what is presented. The pointer does not
    // own the controller, so it is good only while that screen lives.
    ui::ViewController* presentedOverPage() const { return navigation->presentedViewController(); }
    std::shared_ptr<AIBackgroundServices> service() const { return page->presenter()->service(); }

    // Runs the 120 s polling budget of a result that never appears: 41 polls 3 s apart.
    void runOutTheWait(const std::string& path) {
        // Each round waits for two things before moving the clock: the server has counted this
        // poll, and the client has begun its pause. Advancing on the count alone could pass 3 s
        // before the pause had started. The count is absolute, so the path must not have been
        // downloaded earlier in the test.
        for (std::size_t poll = 1; poll <= 40; ++poll) {
            ASSERT_TRUE(runUntil([&] { return server.downloadCount(path) >= poll; }, 20)) << poll;
            ASSERT_TRUE(runUntil([&] { return service()->isWaitingToDownload(); }, 20)) << poll;
            advance(3);
        }
        // The 40 rounds advance 40 * 3 = 120 s. The first poll came at 0 s, so the last advance
        // triggers the 41st, after which the failure page has to appear.
        ASSERT_TRUE(runUntil([&] { return failurePage() != nullptr; }, 20));
    }

    // 300 by 400 matches the 3:4 ratio passed in open. Tests compare this very pointer to show
    // that the page and the prompt editor hold the same image.
    std::shared_ptr<gfx::Image> composition{solid(300, 400, 230, 120, 20)};
    std::shared_ptr<AIBackgroundResultViewController> page;
    std::shared_ptr<ui::NavigationController> navigation;
};

// Opens the page three times with the same results and changes only the prompt. The checks after
// the loop look at the last page opened, the one without a prompt.
TEST_F(BackgroundResultTest, ThePageShowsThePromptTheSourcesRatioAndTheTiles) {
    const Strings urls = publishResults("first");
    struct Case {
        const char* name;
        std::optional<std::string> prompt;
        std::string label;
        bool generate;
    };
    // An absent prompt and an empty one must look the same: the hint replaces the label and
    // generating is off. Only real text enables the button.
    for (const auto& c : {Case{"a prompt", "a quiet harbour", "a quiet harbour", true},
                          Case{"an empty prompt", "", english("hint_edit_bg_prompt"), false},
                          Case{"no prompt", std::nullopt, english("hint_edit_bg_prompt"), false}}) {
        SCOPED_TRACE(c.name);
        open(c.prompt, urls);
        EXPECT_EQ(page->promptValueLabel->text(), c.label);
        EXPECT_EQ(generateOn(), c.generate);
    }
    EXPECT_EQ(page->promptTitleLabel->text(), english("edit_prompt") + " \u270F\uFE0F");
    EXPECT_EQ(testkit::textsWithMissingGlyphs(*page->view()), std::vector<std::string>{})
        << "the pencil draws";
    EXPECT_EQ(page->saveButton->title(ui::ControlState::Normal), "SAVE");
    // 300 × 400: the preview's picture area is 3 : 4.
    EXPECT_DOUBLE_EQ(page->preview->contentAspectRatio(), 0.75);
    const auto frame = page->preview->containerView->frame();
    // Guards the division below, as a picture area that was not laid out would have no height.
    ASSERT_GT(frame.height(), 0);
    EXPECT_NEAR(frame.width() / frame.height(), 0.75, 0.01);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tile(i).url, urls[std::size_t(i)]) << i;
    EXPECT_EQ(page->preview->currentIndex, 0);
    // One page view per flow, however often the page appears.
    EXPECT_EQ(contents("AI_BGPV"), Strings{"AI_BGPage"});
    EXPECT_TRUE(page->defersSystemGesturesOnRightEdge());
}

// Follows a second generation from the tap to the replaced list, checking what survives (the
// selected position) and what must not happen again (the upload).
TEST_F(BackgroundResultTest, GenerateAgainKeepsTheSelectedPositionAndCachesTheFirstImage) {
    open("a quiet harbour", publishResults("first"));
    // The third tile is chosen because a kept selection can then be told from a reset to the
    // default index 0.
    tap(tileButton(2));
    ASSERT_EQ(page->preview->currentIndex, 2);

    const Strings again = publishResults("again");
    // The answer is queued before the tap, so it is in place whenever the request arrives.
    scriptGeneration({"bg/again0.png", "bg/again1.png", "bg/again2.png", "bg/again3.png"}, "T-2");
    tap(*page->generateView->generateButton);
    ASSERT_TRUE(page->loadingVC());
    EXPECT_EQ(contents("AI_BGPV"), (Strings{"AI_BGPage", "ProcessPage"}));
    // Whether the first tile had its picture in the very turn the list arrived.
    bool firstAtOnce = false;
    // The predicate also takes a measurement. It returns false while the loading page is up or the
    // first address is still an old one, then reads the first tile's status in the turn where the
    // new list is first seen. Checking after the wait would be too late, as the storage could have
    // delivered the picture by then.
    ASSERT_TRUE(runUntil(
        [&] {
            if (page->loadingVC() ||
                page->presenter()->imageURLs().front().find("again") == std::string::npos)
                return false;
            firstAtOnce = tile(0).status() == ResultImageStatus::succeeded;
            return true;
        },
        30));
    ASSERT_TRUE(runUntil([&] { return tilesLoaded(); }, 20));
    settle();
    EXPECT_FALSE(failurePage());
    EXPECT_EQ(page->preview->currentIndex, 2);

    // The list is the server's, the one that came first leading; the service's copy of that first image
    // is in the image cache under its address, so its tile showed it without waiting for the storage.
    Strings shown = page->presenter()->imageURLs();
    // The leading address depends on which download finished first. Sorting removes that; the
    // expected list is already in order, with indexes 0 to 3 at the end of otherwise equal names.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, again);
    const std::string first = page->presenter()->imageURLs().front();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tile(i).url, page->presenter()->imageURLs()[std::size_t(i)]);
    EXPECT_TRUE(net::ImageLoader::shared().cachedImage(first));
    EXPECT_TRUE(firstAtOnce);
    // The stored upload was named; nothing went up again.
    EXPECT_TRUE(server.uploadRequests().empty());
    const auto posts = server.requests(AIBackgroundServices::kFunctionName);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].field("image_name"), kUploaded);
    EXPECT_EQ(contents("AI_BGPV"), (Strings{"AI_BGPage", "ProcessPage"}));
}

// Lets a generation time out, then makes its result available and retries. The request counts show
// that the retry resumes the existing task and does not pay for a new one.
TEST_F(BackgroundResultTest, ATimeOutOffersTryAgainWhichOnlyPollsAgain) {
    const Strings before = publishResults("first");
    open("a quiet harbour", before);
    // This path is not published yet, so each download of it fails and the client keeps polling.
    scriptGeneration({"bg/late.png"}, "T-5");
    tap(*page->generateView->generateButton);
    runOutTheWait("bg/late.png");
    auto failure = failurePage();
    ASSERT_TRUE(failure);
    EXPECT_FALSE(page->loadingVC());
    ASSERT_TRUE(failure->tryButton);
    EXPECT_FALSE(failure->tryButton->isHidden());
    // The earlier results survive the failure.
    EXPECT_EQ(page->presenter()->imageURLs(), before);

    server.publish("bg/late.png", png(*solid(30, 40, 1, 200, 1)));
    // Both counts are taken just before the retry and compared after it, so a repeated generation
    // or translation request would show as a difference.
    const auto posts = server.requests(AIBackgroundServices::kFunctionName).size();
    const auto translations = server.requests(std::string(FakeAIServer::kTranslationPath)).size();
    tap(*failure->tryButton);
    // Checked without running the loop in between: the tap itself must swap the failure page for
    // the loading page.
    EXPECT_FALSE(failurePage());
    EXPECT_TRUE(page->loadingVC());
    // Success replaces the four earlier results with a list holding just the late one.
    ASSERT_TRUE(runUntil(
        [&] { return page->presenter()->imageURLs() == Strings{server.publicBaseURL() + "bg/late.png"}; },
        30));
    settle();
    EXPECT_FALSE(page->loadingVC());
    EXPECT_FALSE(failurePage());
    EXPECT_TRUE(server.uploadRequests().empty());
    EXPECT_EQ(server.requests(AIBackgroundServices::kFunctionName).size(), posts);
    EXPECT_EQ(server.requests(std::string(FakeAIServer::kTranslationPath)).size(), translations);
    EXPECT_EQ(page->promptValueLabel->text(), "a quiet harbour");
}

// Covers two ways a generation fails: a time-out, which leaves a task to revoke, and a refusal by
// the server, which cannot be retried from the failure page.
TEST_F(BackgroundResultTest, TheFailurePagesBackRevokesTheTaskAndAnInvalidTokenOffersNoButton) {
    open("a quiet harbour", publishResults("first"));
    scriptGeneration({"bg/late.png"}, "T-5");
    tap(*page->generateView->generateButton);
    runOutTheWait("bg/late.png");
    auto failure = failurePage();
    ASSERT_TRUE(failure);
    failure->back();
    EXPECT_FALSE(failurePage());
    // The revocation goes out as its own request after the failure page has closed, so it is
    // waited for. It must name the task id given in the generation's answer.
    ASSERT_TRUE(runUntil([&] { return server.requests(AIBackgroundServices::kRevokePath).size() == 1; }, 20));
    EXPECT_EQ(server.requests(AIBackgroundServices::kRevokePath)[0].field("task_id"), "T-5");

    // The refusal travels in the body of an HTTP 200 answer, so it is the status field and not the
    // transport that has to lead to the failure page.
    server.script(AIBackgroundServices::kFunctionName, {200, R"({"status":"107","data":{}})"});
    tap(*page->generateView->generateButton);
    ASSERT_TRUE(runUntil([&] { return failurePage() != nullptr; }, 30));
    settle();
    // The button exists but is hidden, and both actions are empty, so no path is left that could
    // start a retry or a cancel.
    ASSERT_TRUE(failurePage()->tryButton);
    EXPECT_TRUE(failurePage()->tryButton->isHidden());
    EXPECT_FALSE(failurePage()->tryAgainAction);
    EXPECT_FALSE(failurePage()->cancelAction);
}

// Covering the page clears canStartGenerate and uncovering sets it again; in between a start must
// have no effect.
TEST_F(BackgroundResultTest, AGenerateTapWhileAnotherScreenCoversThePageIsIgnored) {
    open("a quiet harbour", publishResults("first"));
    auto cover = ui::make<ui::ViewController>();
    cover->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    page->present(cover, false);
    settle();
    EXPECT_FALSE(page->canStartGenerate);
    // The callback is called directly because the covering screen would take a real tap. This
    // tests the page's own guard.
    ASSERT_TRUE(page->generateView->startGenerate);
    page->generateView->startGenerate();
    // Gives a wrongly started generation a few turns to show itself before its absence is checked.
    runTurns(3);
    EXPECT_FALSE(page->loadingVC());
    cover->dismiss(false);
    settle();
    EXPECT_TRUE(page->canStartGenerate);
    EXPECT_TRUE(server.requests(AIBackgroundServices::kFunctionName).empty());
    EXPECT_TRUE(server.requests(std::string(FakeAIServer::kTranslationPath)).empty());
}

// Takes one tile through its whole life: retrying, failed, reloading on a tap, loaded and at last
// selectable.
TEST_F(BackgroundResultTest, FailedTilesReloadWithTwentyTriesAndLoadingTilesCannotBeSelected) {
    // The fourth result is not there (yet): its tile keeps trying, ten times, 3 s apart.
    Strings urls = publishResults("first", 3);
    urls.push_back(server.publicBaseURL() + "bg/missing.png");
    open("a quiet harbour", urls, false);
    // A tile pausing between tries still counts as loading, which is the state the next tap needs.
    ASSERT_TRUE(runUntil([&] { return tile(3).isWaitingToRetry(); }, 20));
    ASSERT_EQ(tile(3).status(), ResultImageStatus::loading);
    tap(tileButton(3));
    EXPECT_EQ(page->preview->currentIndex, 0) << "a loading tile is not selected";

    // Each round waits until the tile is pausing or has given up, then passes the 3 s pause. The
    // bound of 12 lies above the ten tries, so the loop ends even if the tile never fails, and the
    // check after it reports that.
    for (int attempt = 0; attempt < 12 && tile(3).status() != ResultImageStatus::failed; ++attempt) {
        ASSERT_TRUE(runUntil(
            [&] { return tile(3).isWaitingToRetry() || tile(3).status() == ResultImageStatus::failed; }, 20));
        advance(3);
    }
    ASSERT_EQ(tile(3).status(), ResultImageStatus::failed);

    server.publish("bg/missing.png", png(*solid(30, 40, 2, 2, 2)));
    // The reload's answer waits until the loading state has been seen: a loopback answer can otherwise
    // arrive within the tap's own turn.
    server.scriptDownload("bg/missing.png", {FakeAIServer::Download::Kind::Stall});
    // Counted after the failed tries, so the final comparison shows that the reload needed exactly
    // one more download.
    const auto asked = server.downloadCount("bg/missing.png");
    tap(tileButton(3));
    EXPECT_EQ(page->preview->currentIndex, 0) << "a failed tile is not selected";
    // The tap on a failed tile starts a reload with a budget of 20 tries in place of the first
    // ten.
    EXPECT_EQ(tile(3).tryCount, 20);
    EXPECT_EQ(tile(3).status(), ResultImageStatus::loading);
    // One held download proves that the request has reached the server and is stuck there, so the
    // loading state can be checked without a race.
    ASSERT_TRUE(runUntil([&] { return server.heldCount() == 1; }, 20));
    EXPECT_EQ(tile(3).status(), ResultImageStatus::loading);
    server.release();
    ASSERT_TRUE(runUntil([&] { return tile(3).status() == ResultImageStatus::succeeded; }, 20));
    EXPECT_EQ(server.downloadCount("bg/missing.png"), asked + 1);
    // Loaded now, it is selected like any other.
    tap(tileButton(3));
    EXPECT_EQ(page->preview->currentIndex, 3);
}

// The editor reports back in two ways: each text change updates this page at once, and a finished
// generation replaces the results and closes the editor.
TEST_F(BackgroundResultTest, EditPromptOpensThePromptPageAndItsResultsSelectTheTileWhereEditWasPressed) {
    open("a quiet harbour", publishResults("first"));
    tap(tileButton(1));
    tap(*page->editPromptButton);
    settle();
    auto* editor = dynamic_cast<AIPromptEditViewController*>(presentedOverPage());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    auto presenter = std::dynamic_pointer_cast<AIBackgroundPromptEditPresent>(editor->present());
    ASSERT_TRUE(presenter);
    EXPECT_EQ(presenter->originalImage(), composition);
    EXPECT_EQ(presenter->ratio(), "3:4");
    EXPECT_EQ(presenter->originalImagePath(), kUploaded);
    EXPECT_EQ(presenter->prompts(), "a quiet harbour");

    // Each edit reaches this page's label and button.
    ASSERT_TRUE(editor->promptChanged);
    // An empty edit must bring back the hint and switch generating off, just as opening with an
    // empty prompt does.
    editor->promptChanged(std::string());
    EXPECT_EQ(page->promptValueLabel->text(), english("hint_edit_bg_prompt"));
    EXPECT_FALSE(generateOn());
    editor->promptChanged(std::string("a snowy forest"));
    EXPECT_EQ(page->promptValueLabel->text(), "a snowy forest");
    EXPECT_TRUE(generateOn());

    // The prompt page generates with its own client, on the stored upload.
    const Strings edited = publishResults("edited");
    scriptGeneration({"bg/edited0.png", "bg/edited1.png", "bg/edited2.png", "bg/edited3.png"}, "T-7");
    // The change is reported by hand after the text is set, so the editor has taken in the new
    // text before its generate button is tapped.
    editor->textView->textView()->setText("a snowy forest");
    editor->autoSizeTextViewDidChange(*editor->textView);
    tap(*editor->generateButton->generateButton);
    // The size is tested before front() is called, which would be undefined on an empty list.
    ASSERT_TRUE(runUntil(
        [&] {
            return page->presenter()->imageURLs().size() == 4 &&
                   page->presenter()->imageURLs().front().find("edited") != std::string::npos;
        },
        30));
    settle();
    EXPECT_FALSE(presentedOverPage());
    // Index 1 was selected before Edit was pressed, and the new results keep that position.
    EXPECT_EQ(page->preview->currentIndex, 1);
    Strings shown = page->presenter()->imageURLs();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, edited);
    EXPECT_EQ(page->promptValueLabel->text(), "a snowy forest");
    EXPECT_TRUE(server.uploadRequests().empty());
    ASSERT_TRUE(runUntil([&] { return tilesLoaded(); }, 20));
}

TEST_F(BackgroundResultTest, ExpandOpensTheAIExpandScreenOnTheImageShown) {
    // No result at all: no main image, nothing opens.
    open("a quiet harbour", {}, false);
    tap(*page->expandButton);
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    open("a quiet harbour", publishResults("first"));
    foundation::EventAnalytics::clearPageViews<foundation::AIExpandPV>();
    // A page view tracked by hand serves as a probe. It is dropped here and recorded once the
    // expand screen is open, which shows that opening the screen starts the flow.
    foundation::EventAnalytics::track(foundation::AIExpandPV{"Probe"});
    EXPECT_TRUE(contents("AI_ExpandPV").empty()) << "no AI expand flow is open";
    const auto shown = page->preview->imageView->image();
    ASSERT_TRUE(shown);
    tap(*page->expandButton);
    settle();
    // The expand screen is pushed onto the page's navigation stack, so it is found at the back of
    // the list and not as a presented controller.
    auto expand = std::dynamic_pointer_cast<AIExpandViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(expand);
    EXPECT_EQ(expand->originalImage, shown);
    EXPECT_TRUE(expand->isFromAIBackground);
    foundation::EventAnalytics::track(foundation::AIExpandPV{"Probe"});
    EXPECT_EQ(contents("AI_ExpandPV").back(), "Probe") << "the flow was opened afresh";
}

// The stalled result comes first and is selected by default, so save and preview are first tried
// on a tile without a picture, then on a loaded one.
TEST_F(BackgroundResultTest, SaveAndTheFullScreenLookNeedTheTilesImage) {
    server.publish("bg/stalled.png", png(*solid(30, 40, 1, 1, 1)));
    server.scriptDownload("bg/stalled.png", {FakeAIServer::Download::Kind::Stall});
    Strings urls{server.publicBaseURL() + "bg/stalled.png"};
    for (const auto& url : publishResults("first", 3))
        urls.push_back(url);
    open("a quiet harbour", urls, false);
    // Waits for the second tile only, as the first never finishes and a wait for all tiles could
    // not end.
    ASSERT_TRUE(runUntil([&] { return page->preview->image(1) != nullptr; }, 20));
    tap(*page->saveButton);
    // Called directly with index 0, so the check for a missing image is exercised whatever state
    // the preview button is in.
    page->showPreview(*page->preview, 0);
    settle();
    EXPECT_TRUE(saveRequests.empty());
    EXPECT_FALSE(presentedOverPage());
    EXPECT_TRUE(contents("SaveClick").empty());

    tap(tileButton(1));
    const auto image = page->preview->image(1);
    tap(*page->saveButton);
    settle();
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0].image, image);
    EXPECT_EQ(saveRequests[0].from, foundation::OperationEntry::aiBackground);
    EXPECT_EQ(navigation->topViewController(), saveRequests[0].page.get());
    EXPECT_EQ(contents("SaveClick"), Strings{"AI_BG_Save"});
    EXPECT_TRUE(contents("SaveClick_New").empty());

    // Saving pushed another page. It is popped first so that the result page is on top again when
    // its preview button is tapped.
    navigation->popViewController(false);
    settle();
    tap(*page->preview->previewButton);
    settle();
    auto* look = dynamic_cast<cutout::CutoutPreviewController*>(presentedOverPage());
    ASSERT_TRUE(look);
    EXPECT_EQ(look->image(), image);
    EXPECT_TRUE(look->onlyScale());
    EXPECT_DOUBLE_EQ(look->contentInsert(), 0);
    EXPECT_EQ(look->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
}

TEST_F(BackgroundResultTest, HoldingCompareShowsTheCompositionAndBlocksTouches) {
    open("a quiet harbour", publishResults("first"));
    const auto at = centerOf(*page->preview->compareButton);
    // A hold can end by lifting the finger or by the system cancelling the touch. Both must
    // restore the result and the controls, or the page would stay blocked.
    for (auto end : {ui::Touch::Phase::Ended, ui::Touch::Phase::Cancelled}) {
        host().sendTouches({{1, ui::Touch::Phase::Began, at}});
        EXPECT_FALSE(page->preview->originalImageView->isHidden());
        EXPECT_TRUE(page->preview->imageView->isHidden());
        EXPECT_FALSE(page->view()->isUserInteractionEnabled());
        EXPECT_FALSE(generateOn());
        // The page has switched off its own interaction by now, yet the end of a touch that began
        // earlier must still reach the compare button.
        host().sendTouches({{1, end, at}});
        EXPECT_TRUE(page->preview->originalImageView->isHidden());
        EXPECT_FALSE(page->preview->imageView->isHidden());
        EXPECT_TRUE(page->view()->isUserInteractionEnabled());
        EXPECT_TRUE(generateOn());
    }
    EXPECT_EQ(page->preview->originalImageView->image(), composition);
}

TEST_F(BackgroundResultTest, BackAsksAndExitClosesTheWholeStack) {
    open("a quiet harbour", publishResults("first"));
    // Cancel is tried first because it leaves the page open, so the same page can be asked again
    // and then closed by exit.
    for (bool exit : {false, true}) {
        SCOPED_TRACE(exit);
        tap(*page->backButton);
        settle();
        auto* alert = dynamic_cast<ui::AlertController*>(presentedOverPage());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), english("discard_title_edit"));
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[0]->title(), english("cancel"));
        EXPECT_EQ(alert->actions()[0]->style(), ui::AlertAction::Style::Cancel);
        EXPECT_EQ(alert->actions()[1]->title(), english("text_exit"));
        EXPECT_EQ(alert->actions()[1]->style(), ui::AlertAction::Style::Destructive);
        tap(*alert->controlFor(*alert->actions()[exit ? 1 : 0]));
        settle();
        EXPECT_FALSE(presentedOverPage());
        // After cancel the root still presents the navigation controller; after exit it presents
        // nothing, so the whole stack is gone and not just the alert.
        EXPECT_EQ(root->presentedViewController() != nullptr, !exit);
    }
}

TEST_F(BackgroundResultTest, SnapshotWithFourTiles) {
    open("a quiet harbour at dawn, soft light", publishResults("first"));
    // Selecting the second tile makes the expected colour differ from the default's: its red is 40
    // * 1 + 20 = 60, against 20 for the first.
    tap(tileButton(1));
    settle();
    ASSERT_TRUE(snapshot(testing::snapshotFile("ai_background_result")));
    // The selected result fills the preview.
    EXPECT_TRUE(pixelNear(centerOf(*page->preview->imageView), {60, 90, 200, 255}, 12));
}

} // namespace
} // namespace ai
