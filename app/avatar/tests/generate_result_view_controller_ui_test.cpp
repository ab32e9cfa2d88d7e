// The avatar and hairstyle result screen on a recording presenter: layout of the sheet, tips, pausing and
// resuming the queued request, back, save, compare, the full-screen preview, change photo through crop and
// progress, failures and the appearance.
#include "support/AvatarResultFakes.h"
#include "support/AvatarScreenTest.h"

#include <avatar/AIAvatarCropViewController.h>
#include <avatar/AIAvatarProgressViewController.h>
#include <avatar/AIAvatarPromptEditPresent.h>
#include <avatar/AIAvatarResultPresent.h>
#include <avatar/AIGenerateResultViewController.h>
#include <avatar/AvatarListViewController.h>

#include <ai/AIAvatarGenerateButton.h>
#include <ai/AIAvatarResultViewController.h>
#include <ai/MakeGradientLayer.h>
#include <ai/shared/AIGenerateProgressViewController.h>
#include <ai/shared/AIPromptEditViewController.h>

#include <panels/TemplateMenuView.h>

#include <photos/Interfaces.h>
#include <photos/PhotoPickerViewController.h>
#include <photos/PreviewResultImageView.h>
#include <photos/PreviewResultItemView.h>
#include <photos/PreviewResultView.h>
#include <photos/SaveResultViewController.h>

#include <cutout/CoreMLManager.h>
#include <cutout/CutoutPreviewController.h>

#include <foundation/BaseNavigationController.h>
#include <foundation/ColorUtilities.h>
#include <foundation/NetworkImageView.h>

#include <components/HelpTipsViewController.h>

#include <media/FakeFaceDetector.h>

#include <net/ImageLoader.h>

#include <ui/AlertController.h>
#include <ui/Application.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>
#include <ui/Constraint.h>
#include <ui/GradientLayer.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <core/UserDefaults.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace avatar {
namespace {

using aiservices::testsupport::GenerationOutcome;
using foundation::KOServicesError;
using testing::CountingAvatarServices;
using testing::Strings;
using Screen = AIGenerateResultViewController;

// The presenter with its hooks recorded (and still run).
class RecordingResultPresent : public AIAvatarResultPresent {
public:
    using AIAvatarResultPresent::AIAvatarResultPresent;

    // Records the name before running the base method, so a hook that the base calls in turn lands
    // later in the list. The tests read this list for the order of calls as well as for their
    // number.
    std::optional<std::vector<ui::IndexPath>> resumeRequest() override {
        calls.push_back("resumeRequest");
        return AIAvatarResultPresent::resumeRequest();
    }
    std::optional<std::vector<ui::IndexPath>> takePendingTask() override {
        calls.push_back("takePendingTask");
        return AIAvatarResultPresent::takePendingTask();
    }
    // The key becomes part of the entry, so count() finds this call only when given "showGuides "
    // followed by the same key.
    void showGuides(const std::string& key) override {
        calls.push_back("showGuides " + key);
        AIAvatarResultPresent::showGuides(key);
    }
    void cancel() override {
        calls.push_back("cancel");
        AIAvatarResultPresent::cancel();
    }
    void logSaveEvent() override {
        calls.push_back("logSaveEvent");
        AIAvatarResultPresent::logSaveEvent();
    }

    // Compares whole entries, not prefixes, so "resumeRequest" matches just that hook.
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }

    // Grows for as long as the presenter lives. Tests clear it right before the step they measure,
    // because opening the screen already adds entries.
    Strings calls;
};

// The same function makes the addresses under which SetUp stores the tiles and those the tests
// hand to the presenter. The two must match exactly, or a tile would not be found in the image
// loader.
std::string url(const std::string& name) {
    return "https://cdn.example/result/" + name + ".png";
}

class ResultScreenTest : public testing::AvatarScreenTest {
protected:
    // Everything the screen looks up while opening has to be in place first: the photo interfaces,
    // the template list, the face detector and the tile images. That is why no screen is made here
    // and each test calls open() itself.
    void SetUp() override {
        AvatarScreenTest::SetUp();
        photos::registerInterfaces();
        testing::installTemplateList();
        cutout::CoreMLManager::setFaceDetector(detector);
        // Storing the tiles under their addresses beforehand lets the tests show them without a
        // network. They are 60 by 80, the same 3:4 shape as the 300 by 400 photo.
        for (const auto& name : kTiles)
            net::ImageLoader::shared().storeImage(testing::solid(60, 80, 40, 90, 200), url(name));
        // One flag per tip type, under the guide key followed by the type's name. The tips test
        // does not depend on these flags being unset, as it asks for its tips directly.
        for (const char* type : {"replace", "prompt", "moreStyle"})
            core::UserDefaults::standard().setBool(std::string(Screen::kGuideKey) + type, true);
        // The active state belongs to the shared application object, so it is set here rather than
        // assumed from whatever ran before.
        ui::Application::shared().becomeActive();
    }

    // Takes the container off the root before dropping the fixture's own references, and runs the
    // base clean-up last. The presenter's factory captures the fixture, so the presenter should
    // not outlive it.
    void TearDown() override {
        // A test that closed the container itself leaves nothing to dismiss, hence the check on
        // the presented controller.
        if (root && root->presentedViewController())
            root->dismiss(false);
        screen.reset();
        navigation.reset();
        presenter.reset();
        ui::Application::shared().becomeActive();
        // The detector is set through a static function, so it is cleared here to keep this
        // fixture's fake from serving later tests.
        cutout::CoreMLManager::setFaceDetector(nullptr);
        AvatarScreenTest::TearDown();
    }

    // The screen on a presenter of the fixture's list (style `avatarID` of `categoryID`), as the home route
    // opens it: root of a full-screen container presented over a plain root.
    void open(std::string avatarID = "a1", std::optional<std::string> categoryID = "cat-anime",
              Strings urls = {}) {
        // Some tests call open() once per case. Clearing the list keeps index 0 meaning the first
        // client of the current presenter, which mainClient() relies on.
        made.clear();
        // An empty list stands for the four stored tiles, so this helper cannot open a screen
        // without results.
        if (urls.empty()) {
            for (const auto& name : kTiles)
                urls.push_back(url(name));
        }
        // The 4 is the aspect ratio index, which the prompt page test expects to find again on its
        // own presenter. The style and category come from the installed template list and decide,
        // for example, whether saving logs an avatar or a hairstyle event.
        presenter = std::make_shared<RecordingResultPresent>(
            photo, "uploads/source.webp", "anime sketch portrait", std::move(urls), std::nullopt,
            std::move(avatarID), std::move(categoryID), 4, [this] {
                // Each client the presenter asks for is kept in the order of creation, so a test
                // can complete its pending request by hand and inspect the calls it received.
                auto client = std::make_shared<CountingAvatarServices>();
                made.push_back(client);
                return client;
            });
        screen = ui::make<Screen>(presenter);
        navigation = ui::make<foundation::BaseNavigationController>(screen);
        navigation->setNavigationBarHidden(true, false);
        navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        root = ui::make<ui::ViewController>();
        // The root goes into the window before it presents the container. After the settle below,
        // the screen has had its first appearance, and with it its first resumeRequest.
        present(root);
        root->present(navigation, false);
        settle();
    }

    // Relies on the presenter having asked its factory for a client at least once since open();
    // at() throws if it has not.
    CountingAvatarServices& mainClient() { return *made.at(0); }
    photos::PreviewResultView& preview() { return *screen->preview; }
    std::shared_ptr<gfx::Image> tileImage(int index) { return preview().image(index); }

    // Finds the first direct child of the screen with the wanted type, or null. Tips and failure
    // pages are looked up this way because they are embedded in the screen, not presented over it.
    template <typename T> std::shared_ptr<T> child() const {
        for (const auto& candidate : screen->children())
            if (auto found = std::dynamic_pointer_cast<T>(candidate))
                return found;
        return nullptr;
    }
    // The action sheet or page presented over the container.
    template <typename T> T* presented() const {
        // Null both when nothing is presented and when the presented controller has another type.
        // The pointer owns nothing, so it has to be fetched again once the page has been
        // dismissed.
        return dynamic_cast<T*>(navigation->presentedViewController());
    }
    // Taps the control that belongs to the titled action, so the sheet's own handling runs too. A
    // failed assertion in here leaves only this helper; the calling test goes on.
    void choose(ui::AlertController& sheet, const std::string& title) {
        for (const auto& action : sheet.actions()) {
            if (action->title() == title) {
                auto* control = sheet.controlFor(*action);
                ASSERT_TRUE(control) << title;
                tap(*control);
                settle();
                // Returns at once, since the tap may have closed the sheet whose actions this loop
                // is walking.
                return;
            }
        }
        FAIL() << "no action " << title;
    }
    // A fresh appearance of the screen: a page covers it and goes.
    void coverAndUncover() {
        auto cover = ui::make<ui::ViewController>();
        cover->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        navigation->present(cover, false);
        settle();
        cover->dismiss(false);
        settle();
    }
    // A frame is expressed in its superview's coordinates, so the conversion starts from the
    // superview. The view must therefore have one.
    gfx::Point centerIn(const ui::View& view, const ui::View& space) {
        return view.superview()->convert(gfx::Point{view.frame().midX(), view.frame().midY()}, &space);
    }

    // The position of a name is its tile index: "r2" is tile 2 whenever open() gets no addresses
    // of its own.
    const std::vector<std::string> kTiles{"r0", "r1", "r2", "r3"};
    // Its 300 by 400 size gives the 0.75 content ratio checked in the layout test. The prompt page
    // test also compares the pointer, to show that the same image object is handed on.
    std::shared_ptr<gfx::Image> photo{testing::solid(300, 400, 200, 180, 160)};
    std::shared_ptr<media::FakeFaceDetector> detector{std::make_shared<media::FakeFaceDetector>()};
    std::vector<std::shared_ptr<CountingAvatarServices>> made;
    std::shared_ptr<RecordingResultPresent> presenter;
    std::shared_ptr<Screen> screen;
    std::shared_ptr<foundation::BaseNavigationController> navigation;
};

TEST_F(ResultScreenTest, ShowsTheResultsWithTheSheetSizedToTheLayoutAndFollowsTheAppearance) {
    open();
    // Guards the front() below, which must not be called on an empty list.
    ASSERT_FALSE(contents("AvatarPV").empty());
    EXPECT_EQ(contents("AvatarPV").front(), "AvatarPage");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(preview().itemViews().at(std::size_t(i))->imageView->url, url(kTiles[std::size_t(i)]));
        EXPECT_TRUE(tileImage(i)) << i;
    }
    EXPECT_DOUBLE_EQ(preview().contentAspectRatio(), 300.0 / 400.0);
    EXPECT_EQ(screen->saveButton->title(ui::ControlState::Normal), "SAVE");
    EXPECT_EQ(screen->promptButton->layer()->cornerRadius(), Screen::kButtonCornerRadius);
    EXPECT_EQ(screen->promptButton->layer()->borderColor(), foundation::ColorUtilities::mainColor());

    // The sheet is a child over the whole screen, on the presenter's styles, at rest on the button row.
    auto sheet = screen->avatarListVC();
    ASSERT_EQ(sheet->parent(), screen.get());
    EXPECT_EQ(sheet->view()->frame(), screen->view()->bounds());
    // The delegate is held weakly, so it is locked first. The cast turns the presenter into the
    // same delegate type, so that both sides are the same kind of pointer.
    EXPECT_EQ(sheet->delegate().lock(), std::static_pointer_cast<AvatarListDelegate>(presenter));
    EXPECT_EQ(sheet->dataArray().size(), presenter->avatarDataArray().size());
    const double height = screen->view()->bounds().height();
    // The preview and the button row are converted to the screen view's coordinates, because the
    // sheet heights are measured against the whole screen.
    const auto previewFrame = preview().superview()->convert(preview().frame(), screen->view().get());
    const auto rowFrame = screen->buttonContainerView->superview()->convert(
        screen->buttonContainerView->frame(), screen->view().get());
    // Puts the sheet's top edge 86 points above the bottom of the preview. On a screen 800 high
    // with the preview ending at 500, the height is 800 - 500 + 86 = 386, so the top lies at 414.
    EXPECT_DOUBLE_EQ(sheet->midHeight(), height - previewFrame.maxY() + 86);
    // At rest the sheet's top edge lies 24 points below the button row. With the row ending at 700
    // on a screen 800 high, that leaves a height of 76.
    EXPECT_DOUBLE_EQ(sheet->minHeight(), height - rowFrame.maxY() - 24);
    EXPECT_DOUBLE_EQ(sheet->height(), sheet->minHeight());
    EXPECT_TRUE(testkit::ScreenTest::snapshot(testing::snapshotFile("avatar_result_four_tiles")));

    // Dark: the gradient and the prompt button's border follow; light again brings them back.
    const auto gradient = [&] {
        // The gradient is found by its type among the sublayers. The same layer object is then
        // checked after both style changes, so the colours have to change in place; a replaced
        // layer would leave this one with its old colours.
        for (const auto& layer : screen->view()->layer()->sublayers())
            if (auto found = std::dynamic_pointer_cast<ui::GradientLayer>(layer))
                return found;
        // Spelled out as an empty shared pointer so that both returns of the lambda have the same
        // type.
        return std::shared_ptr<ui::GradientLayer>();
    }();
    ASSERT_TRUE(gradient);
    window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    settle();
    EXPECT_EQ(gradient->colors(), ai::gradientColors(gfx::UserInterfaceStyle::Dark));
    EXPECT_EQ(screen->promptButton->layer()->borderColor(), gfx::Color::grey(0.98));
    window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    settle();
    EXPECT_EQ(gradient->colors(), ai::gradientColors(gfx::UserInterfaceStyle::Light));
    EXPECT_EQ(screen->promptButton->layer()->borderColor(), foundation::ColorUtilities::mainColor());
}

// Each tip sits at its target's top-left corner moved by its offset (the arrow's centre is that point plus
// half the arrow), in the order replace, prompt, more styles.
TEST_F(ResultScreenTest, TipsShowInOrderOnTheirButtonsAndLeaveOutReplaceWhenNothingCanReplace) {
    struct Case {
        const char* name;
        bool editingHidden;
        bool hideFullWidth;
        Strings titles;
    };
    // With prompt editing hidden, the replace tip moves to the full-width button. Hiding that
    // button as well leaves the tip no target, so the last case expects two titles, not three.
    const std::vector<Case> cases{
        {"prompt editing shown",
         false,
         false,
         {"guid_avatar_replace", "guid_edit_prompt", "guid_other_avatar"}},
        {"prompt editing hidden",
         true,
         false,
         {"guid_avatar_replace", "guid_edit_prompt", "guid_other_avatar"}},
        {"no replace button", true, true, {"guid_edit_prompt", "guid_other_avatar"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        screen->setPromptEditingHidden(c.editingHidden);
        // Hidden after the call above, so that switching the prompt editing mode cannot bring the
        // button back.
        if (c.hideFullWidth)
            screen->fullWidthChangePhotoButton->setHidden(true);
        settle();
        // The types are passed in the reverse of the expected order, which shows that the sequence
        // is set by the screen and not by the caller.
        screen->showAvatarGuides(
            {AvatarGuideType::moreStyle, AvatarGuideType::prompt, AvatarGuideType::replace});
        settle();
        auto tips = child<HelpTipsViewController>();
        ASSERT_TRUE(tips);
        const auto& overlay = *tips->view();
        // Works in the overlay's coordinates. For a target whose corner is at (200, 600), with dx
        // 50 and an arrow of 20 by 40, the centre must be at x = 200 + 50 + 10 = 260 and y = 600 -
        // 46 + 20 = 574.
        const auto expectAt = [&](const ui::View& target, double dx) {
            const auto frame = target.superview()->convert(target.frame(), &overlay);
            const auto arrow = tips->arrowImageView();
            EXPECT_NEAR(arrow->center().x, frame.minX() + dx + arrow->bounds().width() / 2, 1e-6);
            EXPECT_NEAR(arrow->center().y, frame.minY() - 46 + arrow->bounds().height() / 2, 1e-6);
        };
        Strings titles;
        // Reads one title per round and then moves on, so after the last expected title the tips
        // controller must have removed itself, as the check after the loop demands. An extra tip
        // would leave it among the children.
        for (std::size_t i = 0; i < c.titles.size(); ++i) {
            const std::string title = tips->tipLabel()->text();
            titles.push_back(title);
            if (title == foundation::LanguageUtil::stringWithKey("guid_avatar_replace")) {
                // On the narrow button the tip point lies 55 points left of the middle: a width of
                // 160 gives 80 - 55 = 25. On the full-width button it is the middle itself.
                if (c.editingHidden)
                    expectAt(*screen->fullWidthChangePhotoButton,
                             screen->fullWidthChangePhotoButton->bounds().width() * 0.5);
                else
                    expectAt(*screen->changePhotoButton,
                             screen->changePhotoButton->bounds().width() * 0.5 - 55);
            } else if (title == foundation::LanguageUtil::stringWithKey("guid_edit_prompt")) {
                expectAt(*screen->promptButton, screen->promptButton->bounds().width() * 0.5);
            } else {
                // The strip's first cell, or the strip itself while it has none.
                const auto& menu = screen->avatarListVC()->menuView;
                if (auto* cell = menu->collectionView()->cellForItem(ui::IndexPath::forItem(0, 0)))
                    expectAt(*cell, cell->bounds().width() * 0.5);
                else
                    expectAt(*menu, 50);
            }
            if (i == 0 && std::string(c.name) == "prompt editing shown") {
                EXPECT_TRUE(testkit::ScreenTest::snapshot(testing::snapshotFile("avatar_result_tips")));
            }
            // Despite its name this is the step itself: it moves to the next tip, or closes the
            // tips after the last one.
            tips->shouldShowNext();
            settle();
        }
        Strings expected;
        for (const auto& key : c.titles)
            expected.push_back(foundation::LanguageUtil::stringWithKey(key.c_str()));
        EXPECT_EQ(titles, expected);
        EXPECT_FALSE(child<HelpTipsViewController>());
        root->dismiss(false);
        settle();
    }
}

TEST_F(ResultScreenTest, TheQueuedRequestPausesInTheBackgroundAndResumesOnceActiveThenOnTheNextAppearance) {
    open();
    // The first appearance resumed what the presenter had queued.
    EXPECT_EQ(presenter->count("resumeRequest"), 1);
    // The mark says that a paused request is waiting for the next appearance. Resuming on the
    // first appearance leaves it unset.
    EXPECT_FALSE(screen->canResumeGenerate());
    presenter->calls.clear();

    // Going to the background turns automatic starting off and sets the mark, but must not resume
    // anything yet.
    ui::Application::shared().enterBackground();
    EXPECT_FALSE(presenter->autoStartRequest());
    EXPECT_TRUE(screen->canResumeGenerate());
    EXPECT_EQ(presenter->count("resumeRequest"), 0);
    // Becoming active resumes straight away, without a new appearance. It does not clear the mark,
    // which is why the next appearance resumes a second time.
    ui::Application::shared().becomeActive();
    EXPECT_EQ(presenter->count("resumeRequest"), 1);
    EXPECT_TRUE(presenter->autoStartRequest());

    // Still set: the next appearance resumes and clears it; the one after only flushes.
    coverAndUncover();
    EXPECT_EQ(presenter->count("resumeRequest"), 2);
    EXPECT_FALSE(screen->canResumeGenerate());
    coverAndUncover();
    // The count stays at 2 because the mark was cleared by the appearance before. This time the
    // pending task is taken instead.
    EXPECT_EQ(presenter->count("resumeRequest"), 2);
    EXPECT_GE(presenter->count("takePendingTask"), 1);
}

TEST_F(ResultScreenTest, BackAsksFirstCancelResumesAndExitClosesTheContainer) {
    open();
    presenter->calls.clear();
    tap(*screen->view()->viewWithAccessibilityIdentifier("back"));
    settle();
    // The request is paused as soon as the question appears, so no new results arrive behind the
    // sheet while the user decides.
    EXPECT_FALSE(presenter->autoStartRequest());
    auto* sheet = presented<ui::AlertController>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), foundation::LanguageUtil::stringWithKey("discard_title_edit"));
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertController::Style::ActionSheet);
    choose(*sheet, foundation::LanguageUtil::stringWithKey("cancel"));
    // Cancelling resumes from the sheet's own action, and the container must still be presented
    // afterwards.
    EXPECT_EQ(presenter->count("resumeRequest"), 1);
    EXPECT_TRUE(presenter->autoStartRequest());
    EXPECT_EQ(root->presentedViewController(), navigation.get());

    tap(*screen->view()->viewWithAccessibilityIdentifier("back"));
    settle();
    // The first sheet has gone, so the pointer is fetched anew instead of being reused.
    sheet = presented<ui::AlertController>();
    ASSERT_TRUE(sheet);
    choose(*sheet, foundation::LanguageUtil::stringWithKey("text_exit"));
    // Leaving dismisses the whole container from the root; it does not just pop the screen.
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(ResultScreenTest, SavePushesTheSavePageForTheLoadedTileOnly) {
    struct Case {
        const char* style;
        const char* category;
        foundation::OperationEntry from;
        const char* event;
    };
    // The same steps run for an avatar style and a hairstyle. They differ in the entry passed to
    // the save page and in the event that is logged.
    for (const Case& c : {Case{"a1", "cat-anime", foundation::OperationEntry::avatar, "Avatar_Save"},
                          Case{"h1", "cat-hair", foundation::OperationEntry::hairstyle, "Hair_Save"}}) {
        SCOPED_TRACE(c.style);
        // Tile 1 never loads: its address answers nothing.
        open(c.style, c.category, {url("r0"), "http://127.0.0.1:9/never.png", url("r2"), url("r3")});
        // Drops the events logged while opening, so the later SaveClick check sees those of this
        // case alone.
        analytics.take();
        presenter->calls.clear();
        preview().reloadData(1);
        settle();
        // Makes sure the tile really has no image; otherwise the tap on save would prove nothing.
        ASSERT_FALSE(tileImage(1));
        tap(*screen->saveButton);
        settle();
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
        EXPECT_EQ(presenter->count("logSaveEvent"), 0);

        preview().reloadData(2);
        settle();
        ASSERT_TRUE(tileImage(2));
        tap(*screen->saveButton);
        settle();
        // The whole list is compared, and it was cleared before the tap on the unloaded tile. So
        // this shows the order of the two hooks and also that the earlier tap ran none of them.
        EXPECT_EQ(presenter->calls, (Strings{"takePendingTask", "logSaveEvent"}));
        EXPECT_EQ(contents("SaveClick"), (Strings{c.event}));
        ASSERT_EQ(navigation->viewControllers().size(), 2u);
        auto page =
            std::dynamic_pointer_cast<photos::SaveResultViewController>(navigation->viewControllers().back());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->from(), c.from);
        // Compares pointers: the page gets the very image the tile shows, not a copy or a second
        // load.
        EXPECT_EQ(page->image(), tileImage(2));
        ASSERT_TRUE(page->data);
        EXPECT_EQ(page->data->styleID, std::optional<std::string>(c.style));
        root->dismiss(false);
        settle();
    }
}

TEST_F(ResultScreenTest, HoldingCompareShowsTheOriginalAndBlocksOtherTouchesUntilRelease) {
    open();
    ASSERT_TRUE(preview().compareButton);
    const auto point = centerIn(*preview().compareButton, *screen->view());
    // A hold can end by lifting the finger or by the system cancelling the touch. Both must bring
    // the result back, or the original would stay on screen.
    for (auto end : {ui::Touch::Phase::Ended, ui::Touch::Phase::Cancelled}) {
        // The id 101 ties the beginning and the end to one finger, which stays down while save is
        // tapped.
        host().sendTouches({{101, ui::Touch::Phase::Began, point}});
        EXPECT_FALSE(preview().originalImageView->isHidden());
        EXPECT_TRUE(preview().imageView->isHidden());
        // A tap on save meanwhile does nothing.
        tap(*screen->saveButton);
        settle();
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
        host().sendTouches({{101, end, point}});
        EXPECT_TRUE(preview().originalImageView->isHidden());
        EXPECT_FALSE(preview().imageView->isHidden());
        // The hold blocks other touches, so interaction must be on again afterwards or the screen
        // would stop responding.
        EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    }
}

TEST_F(ResultScreenTest, ThePreviewOpensFullScreenForALoadedTileAndItsCloseAllowsResuming) {
    open("a1", "cat-anime", {"http://127.0.0.1:9/never.png", url("r1"), url("r2"), url("r3")});
    settle();
    // Called directly for tile 0, which has no image. Nothing may open, and the request must not
    // be paused either, since no page would close later to resume it.
    screen->showPreview(preview(), 0);
    settle();
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_TRUE(presenter->autoStartRequest());

    preview().reloadData(1);
    settle();
    tap(*preview().previewButton);
    settle();
    auto* page = presented<cutout::CutoutPreviewController>();
    ASSERT_TRUE(page);
    EXPECT_FALSE(presenter->autoStartRequest());
    EXPECT_EQ(page->image(), tileImage(1));
    EXPECT_TRUE(page->onlyScale());
    EXPECT_EQ(page->contentInsert(), 0);
    // While the preview is open the request is paused but not yet marked for resuming; closing the
    // page sets the mark.
    EXPECT_FALSE(screen->canResumeGenerate());
    presenter->calls.clear();
    // The mark is checked before the settle below, because the appearance that follows uses it up.
    page->backAction();
    EXPECT_TRUE(screen->canResumeGenerate());
    // Uncovered, the screen resumes the paused request and clears the mark.
    settle();
    EXPECT_EQ(presenter->count("resumeRequest"), 1);
    EXPECT_FALSE(screen->canResumeGenerate());
    EXPECT_TRUE(presenter->autoStartRequest());
}

TEST_F(ResultScreenTest, ChangePhotoWithoutAPhotoEndsTheFlowAndResumesAtTheNextAppearance) {
    open();
    analytics.take();
    presenter->calls.clear();
    tap(*screen->changePhotoButton);
    settle();
    ASSERT_FALSE(contents("AvatarPV").empty());
    // The events of opening were taken out above, so the first page event left is the one logged
    // for changing the photo.
    EXPECT_EQ(contents("AvatarPV").front(), "AvatarOpen");
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto picker =
        std::dynamic_pointer_cast<photos::PhotoPickerViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sampleType, photos::SampleType::avatar);
    EXPECT_EQ(picker->from, foundation::OperationEntry::avatar);
    // Style "a1" asks for no face, while "a2" in the next test does, so the picker's setting
    // follows the job's style.
    EXPECT_FALSE(picker->needFace);
    EXPECT_TRUE(picker->isAIAvatar);
    EXPECT_FALSE(picker->canPopByGestureRecognizer());
    // Leaving the screen for the picker takes over the pending task once, as saving does.
    EXPECT_EQ(presenter->count("takePendingTask"), 1);

    picker->backButtonClick();
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // Back on the screen, which resumed on appearing.
    EXPECT_EQ(presenter->count("resumeRequest"), 1);
    EXPECT_FALSE(screen->canResumeGenerate());
    EXPECT_FALSE(navigation->presentedViewController());
}

TEST_F(ResultScreenTest, ChangePhotoGoesThroughCropAndProgressBackToTheScreenWithTheNewResults) {
    // A style that needs a face: the picker asks for one.
    open("a2", "cat-anime");
    // Set before the picker opens, with the same rectangle that is later passed along with the
    // chosen photo, so detector and picker agree on the face.
    detector->setFaces({gfx::Rect{40, 40, 100, 100}});
    tap(*screen->fullWidthChangePhotoButton);
    settle();
    auto picker =
        std::dynamic_pointer_cast<photos::PhotoPickerViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->needFace);

    auto newPhoto = testing::solid(400, 400, 10, 200, 10);
    // Hands over the photo as if it had been picked, which skips the picker's own grid and pushes
    // the crop page.
    picker->avatarPickerComplete(*picker, newPhoto, gfx::Rect{40, 40, 100, 100});
    settle();
    auto crop = std::dynamic_pointer_cast<AIAvatarCropViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->avatarID, std::optional<std::string>("a2"));
    EXPECT_TRUE(crop->needFace);
    EXPECT_EQ(crop->logReplace, std::optional<bool>(true));

    tap(*crop->generateButton->generateButton);
    settle();
    // This job runs on a client from the base fixture's list, not on one from "made". The
    // assertion makes sure there is one before it is asked to finish.
    ASSERT_EQ(clients.size(), 1u);
    // The stored tiles in reverse: each one can be loaded, yet the list differs from the one on
    // screen, so a screen that kept its old results would fail.
    const Strings fresh{url("r3"), url("r2"), url("r1"), url("r0")};
    ASSERT_TRUE(
        service().completePending(GenerationOutcome::success(fresh, std::string("uploads/new.webp"))));
    settle();
    // Both the picker and the crop page must be gone from the stack, which leaves the original
    // screen object and not a new one.
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(navigation->viewControllers().back(), screen);
    for (const auto& child : crop->children())
        EXPECT_FALSE(std::dynamic_pointer_cast<AIAvatarProgressViewController>(child));
    EXPECT_EQ(presenter->imageURLs(), fresh);
    EXPECT_EQ(presenter->originalImagePath(), std::optional<std::string>("uploads/new.webp"));
    EXPECT_EQ(preview().itemViews().at(0)->imageView->url, fresh[0]);
    // The image shown while comparing must be the presenter's new original; a stale one would set
    // the results against the old photo.
    EXPECT_EQ(preview().originalImageView->image(), presenter->originalImage());
}

TEST_F(ResultScreenTest, FailuresOfferTryAgainOnlyWhereRetryingHelpsAndTheSheetCollapses) {
    struct Case {
        KOServicesError error;
        bool tryAgain;
    };
    // Timeouts, failed uploads, service errors and empty output offer another try. An invalid
    // token or a network error does not, so for those the test ends at the failure page.
    const std::vector<Case> cases{
        {KOServicesError::timeout(KOServicesError::Timeout::download), true},
        {KOServicesError::uploadFailed(), true},
        {KOServicesError::serviceError(), true},
        {KOServicesError::outputEmpty(), true},
        {KOServicesError::invalidToken(), false},
        {KOServicesError::networkError(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.description());
        open();
        auto sheet = screen->avatarListVC();
        // The layout runs first because the selection below goes straight to the sheet's
        // collection view, without a tap.
        sheet->view()->layoutIfNeeded();
        // A style from the sheet: the waiting page, then the client's failure.
        sheet->didSelectItem(*sheet->collectionView, ui::IndexPath::forItem(0, 0));
        settle();
        ASSERT_TRUE(screen->loadingVC());
        // The sheet was pulled up meanwhile.
        sheet->heightConstraint->setConstant(sheet->midHeight());
        ASSERT_TRUE(mainClient().completePending(GenerationOutcome::failure(c.error)));
        settle();
        EXPECT_FALSE(screen->loadingVC());
        auto failure = child<ai::AIAvatarResultViewController>();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->showTryAgain, c.tryAgain);
        // The sheet was raised to its middle height just before the failure, so this can only hold
        // if the failure lowered it again.
        EXPECT_DOUBLE_EQ(sheet->height(), sheet->minHeight());
        if (c.tryAgain) {
            failure->tryAgain();
            settle();
            const auto calls = mainClient().regenerateCalls();
            // One call in total: choosing the style did not count as regenerating, and trying
            // again did so once.
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].entry, aiservices::testsupport::RecordingAIAvatarServices::Entry::result);
            EXPECT_TRUE(screen->loadingVC());
            // Its outcome shows as results.
            sheet->heightConstraint->setConstant(sheet->midHeight());
            // Two results instead of four, in swapped order, so the list can be told apart from
            // the one the screen opened with.
            ASSERT_TRUE(mainClient().completePending(
                GenerationOutcome::success(Strings{url("r1"), url("r0")}, "uploads/source.webp")));
            settle();
            EXPECT_FALSE(screen->loadingVC());
            EXPECT_EQ(presenter->imageURLs(), (Strings{url("r1"), url("r0")}));
            EXPECT_DOUBLE_EQ(sheet->height(), sheet->minHeight());
        }
        root->dismiss(false);
        settle();
    }
}

TEST_F(ResultScreenTest, EditPromptPresentsTheAvatarPromptPageOnTheJobsStyle) {
    open();
    tap(*screen->promptButton);
    settle();
    auto* page = presented<ai::AIPromptEditViewController>();
    // The page may have been presented by the container or by the screen itself; the test accepts
    // either.
    if (!page)
        page = dynamic_cast<ai::AIPromptEditViewController*>(screen->presentedViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    // present() returns the page's presenter; it does not present anything.
    auto edit = std::dynamic_pointer_cast<AIAvatarPromptEditPresent>(page->present());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->avatarID(), "a1");
    EXPECT_EQ(edit->aspectRatioIndex(), 4);
    EXPECT_FALSE(edit->isHairStyle());
    EXPECT_EQ(edit->originalImage(), photo);
    EXPECT_EQ(edit->originalImagePath(), std::optional<std::string>("uploads/source.webp"));
    EXPECT_EQ(edit->prompts(), std::optional<std::string>("anime sketch portrait"));
    ASSERT_TRUE(edit->service());
    // The page works on a client of its own, so its request and the screen's queued one do not
    // share a service.
    EXPECT_NE(edit->service(), presenter->service());

    // Typing reaches the presenter; a success on the page shows its results on the screen.
    ASSERT_TRUE(page->promptChanged);
    // Runs the page's callback directly. The text must reach the screen's presenter at once,
    // before any generation has succeeded.
    page->promptChanged(std::string("a bright portrait"));
    EXPECT_EQ(presenter->prompt(), std::optional<std::string>("a bright portrait"));
    ASSERT_TRUE(page->complete);
    page->complete({url("r2"), url("r3")}, "a bright portrait", "uploads/source.webp");
    settle();
    EXPECT_EQ(presenter->imageURLs(), (Strings{url("r2"), url("r3")}));
}

} // namespace
} // namespace avatar
