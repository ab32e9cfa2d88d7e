/*
 * Checks an alert controller through real touches: tests add actions, present the alert from a
 * root view controller in a 390 by 844 window, and tap at points worked out from the current
 * layout. Handlers append to a shared log, and the log together with the root's presented
 * controller shows what a tap did. The tests drive time by hand, so those that present settle
 * first, before reading frames or tapping, and settle again after a tap to see a dismissal
 * through.
 */
#include "support/UiTest.h"

#include <ui/AlertController.h>
#include <ui/Control.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <string>
#include <vector>

class AlertTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 1.0);
        window->makeKeyAndVisible();
        root = ui::make<ui::ViewController>();
        window->setRootViewController(root);
        settle();
    }
    // Lets presentations and dismissals run to their end.
    void settle() {
        // Ten steps of 0.2 s make 2 s in all. The turn after each step gives queued work a chance
        // to run before the clock moves on.
        for (int i = 0; i < 10; ++i) {
            advance(0.2);
            turn();
        }
    }
    void tap(gfx::Point p) {
        // The finger goes down and up at one point under the same number, 0.05 s apart. Just one
        // turn follows, so an animated dismissal is still running when this returns and the caller
        // has to settle().
        Fingers fingers(*window);
        fingers.down(++touchId, p);
        advance(0.05);
        fingers.up(touchId, p);
        turn();
    }
    gfx::Point centreOf(const ui::View& view) {
        // Converted with a null target, the middle is used as a window point for tap(). It holds
        // for the layout at the time of the call, so ask for it after the alert has settled.
        return view.convert(gfx::Point{view.bounds().midX(), view.bounds().midY()}, nullptr);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::vector<std::string> log;
    // Raised before each tap, so no two taps of a test share a touch number.
    std::int64_t touchId{0};
};

TEST_F(AlertTest, DestructiveHandlerRunsAfterTheDismissal) {
    auto alert = ui::make<ui::AlertController>("Delete photo?", "It cannot be undone.");
    auto cancel = ui::AlertAction::make("Cancel", ui::AlertAction::Style::Cancel,
                                        [&](ui::AlertAction&) { log.push_back("cancel"); });
    auto destroy =
        ui::AlertAction::make("Delete", ui::AlertAction::Style::Destructive, [&](ui::AlertAction&) {
            // By now the alert has left the screen.
            log.push_back(root->presentedViewController() ? "delete while shown" : "delete after dismissal");
        });
    // The destructive action is added first, so the later check that cancel stands on the left
    // cannot pass by the order of adding alone.
    alert->addAction(destroy);
    alert->addAction(cancel);
    root->present(alert, true);
    settle();
    ASSERT_EQ(root->presentedViewController(), alert.get());

    auto* control = alert->controlFor(*destroy);
    ASSERT_NE(control, nullptr);
    // Two actions sit side by side, cancel on the left.
    EXPECT_LT(alert->controlFor(*cancel)->frame().minX(), control->frame().minX());
    tap(centreOf(*control));
    EXPECT_TRUE(log.empty()); // the dismissal is still running
    settle();
    EXPECT_EQ(log, std::vector<std::string>{"delete after dismissal"});
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // A second tap on the gone alert does nothing more.
    tap(centreOf(*control));
    settle();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(AlertTest, DisabledActionsAndTapsOnTheCardDoNothing) {
    auto alert = ui::make<ui::AlertController>("Title", "Message");
    auto off = ui::AlertAction::make("Off", ui::AlertAction::Style::Default,
                                     [&](ui::AlertAction&) { log.push_back("off"); });
    // The action keeps its handler, so an empty log at the end means that the tap on it was
    // ignored, not that there was nothing to call.
    off->setEnabled(false);
    alert->addAction(off);
    root->present(alert, false);
    settle();
    tap(centreOf(*alert->controlFor(*off)));
    auto card = alert->cardFrame();
    tap({card.midX(), card.minY() + 5}); // on the title
    tap({10, 10});                       // outside an alert: no cancel by tapping
    settle();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(root->presentedViewController(), alert.get());
}

TEST_F(AlertTest, ActionSheetSitsAtTheBottomAndATapOutsideCancels) {
    auto sheet = ui::make<ui::AlertController>("", "Choose", ui::AlertController::Style::ActionSheet);
    auto cancel = ui::AlertAction::make("Cancel", ui::AlertAction::Style::Cancel,
                                        [&](ui::AlertAction&) { log.push_back("cancel"); });
    // Cancel is added first, so its place below the others comes from its style and not from the
    // order of adding.
    sheet->addAction(cancel);
    sheet->addAction(ui::AlertAction::make("Camera", ui::AlertAction::Style::Default));
    sheet->addAction(ui::AlertAction::make("Library", ui::AlertAction::Style::Default));
    // One cancel action only.
    sheet->addAction(ui::AlertAction::make("Cancel again", ui::AlertAction::Style::Cancel));
    EXPECT_EQ(sheet->actions().size(), 3u);
    root->present(sheet, true);
    settle();
    auto card = sheet->cardFrame();
    EXPECT_GT(card.midY(), 844 / 2.0);
    EXPECT_LE(card.maxY(), 844);
    // The cancel action goes last, below the others.
    EXPECT_GT(sheet->controlFor(*cancel)->frame().minY(),
              sheet->controlFor(*sheet->actions()[2])->frame().minY());
    // The middle of the window's width and 40 below its top, away from the card at the bottom. One
    // tap has to do both: run the cancel handler and take the sheet away.
    tap({195, 40});
    settle();
    EXPECT_EQ(log, std::vector<std::string>{"cancel"});
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(AlertTest, TapsOnAnActionSheetsCardAreNoTapOutside) {
    auto sheet =
        ui::make<ui::AlertController>("Photo", "Choose a source", ui::AlertController::Style::ActionSheet);
    auto cancel = ui::AlertAction::make("Cancel", ui::AlertAction::Style::Cancel,
                                        [&](ui::AlertAction&) { log.push_back("cancel"); });
    auto off = ui::AlertAction::make("Camera", ui::AlertAction::Style::Default,
                                     [&](ui::AlertAction&) { log.push_back("camera"); });
    off->setEnabled(false);
    sheet->addAction(off);
    // With a cancel action present, a tap wrongly taken as one outside would log "cancel" and
    // dismiss the sheet, so both checks at the end would notice it.
    sheet->addAction(cancel);
    root->present(sheet, false);
    settle();
    auto card = sheet->cardFrame();
    tap({card.midX(), card.minY() + 5});     // on the title
    tap(centreOf(*sheet->controlFor(*off))); // on a disabled action
    settle();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(root->presentedViewController(), sheet.get());
}

TEST_F(AlertTest, PreferredActionMustBelongToTheAlert) {
    auto alert = ui::make<ui::AlertController>("T", "M");
    auto ok = ui::AlertAction::make("OK", ui::AlertAction::Style::Default);
    alert->addAction(ok);
    // This action was never added to the alert, so setting it leaves the preferred action null;
    // the same call with an added action takes effect.
    alert->setPreferredAction(ui::AlertAction::make("Stranger", ui::AlertAction::Style::Default));
    EXPECT_EQ(alert->preferredAction(), nullptr);
    alert->setPreferredAction(ok);
    EXPECT_EQ(alert->preferredAction(), ok.get());
}
