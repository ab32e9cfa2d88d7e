/*
 * Drives the result cell with touches sent through the window and checks which of its two image
 * views is visible, which image its compare button carries and what the owner's callback was
 * asked. A press takes effect at once, while a release waits for the next turn of the main queue,
 * so the tests call runTurns(1) between letting go and looking for the avatar. The fixture's
 * `asked` records the callback's arguments in order: true for a press, false for a release.
 */
#include <avatar/AIAvatarResultPreviewCell.h>

#include <foundation/NetworkImageView.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/Touch.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <core/ManualClock.h>

#include <testkit/ScreenTest.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace avatar {
namespace {

// A 200 × 300 result cell at (50, 100) on a 390 × 844 screen at scale 1.
class ResultPreviewCell : public testkit::ScreenTest {
protected:
    ResultPreviewCell() : ScreenTest({390, 844}, 1.0) {
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        cell = ui::make<AIAvatarResultPreviewCell>(gfx::Rect{50, 100, 200, 300});
        root->addSubview(cell);
        window().setRootView(root);
        runTurns(1);
    }

    // Installs a callback answering `answer` that records what it is asked.
    void answer(bool answer) {
        // The lambda keeps its own copy of the reply but writes to the fixture's `asked`. A second
        // call replaces the callback and leaves earlier records in place, so tests clear `asked`
        // between rounds.
        cell->shouldShowOriginalImage = [this, answer](bool showing) {
            asked.push_back(showing);
            return answer;
        };
    }

    gfx::Point buttonCenter() {
        gfx::Rect frame = cell->compareButton()->frame();
        // Converting to nullptr yields window coordinates, which sendTouches takes. For the
        // initial layout the button's centre (173, 273) in the cell becomes (223, 373).
        return cell->convert(gfx::Point{frame.midX(), frame.midY()}, nullptr);
    }
    void press() { touch(ui::Touch::Phase::Began, buttonCenter()); }
    // Delivers the touch without running a turn, so that what the cell defers is still to come.
    void touch(ui::Touch::Phase phase, gfx::Point at) {
        const std::vector<ui::Window::TouchInput> touches{{1, phase, at}};
        window().sendTouches(clock().now(), touches);
    }

    // Both views are checked, so a half-done switch, with both visible or both hidden, satisfies
    // neither this nor showsAvatar().
    bool showsPhoto() const {
        return !cell->originalImageView()->isHidden() && cell->networkImageView()->isHidden();
    }
    bool showsAvatar() const {
        return cell->originalImageView()->isHidden() && !cell->networkImageView()->isHidden();
    }
    // The button shows `name` in both states.
    ::testing::AssertionResult buttonShows(const char* name) const {
        auto image = ui::ImageAssets::named(name);
        // A missing asset has to fail here, because a null image would compare equal to a button
        // that has no image.
        if (!image)
            return ::testing::AssertionFailure() << "no image " << name;
        const ui::Button& button = *cell->compareButton();
        if (button.image(ui::ControlState::Normal) != image ||
            button.image(ui::ControlState::Highlighted) != image)
            return ::testing::AssertionFailure() << "the button does not show " << name;
        return ::testing::AssertionSuccess();
    }

    std::shared_ptr<ui::View> root;
    std::shared_ptr<AIAvatarResultPreviewCell> cell;
    std::vector<bool> asked;
};

TEST_F(ResultPreviewCell, TheCardIsRoundedWithItsButtonInTheLowerRightCorner) {
    // The button keeps 7 points from the right and bottom edges: 200 - 40 - 7 = 153 and 300 - 40 -
    // 7 = 253.
    EXPECT_EQ(cell->compareButton()->frame(), (gfx::Rect{153, 253, 40, 40}));
    EXPECT_EQ(cell->originalImageView()->frame(), cell->bounds());
    EXPECT_EQ(cell->networkImageView()->frame(), cell->bounds());
    EXPECT_TRUE(showsAvatar());
    EXPECT_TRUE(buttonShows("remove_compared"));
    EXPECT_DOUBLE_EQ(cell->layer()->cornerRadius(), 16);
    EXPECT_DOUBLE_EQ(cell->layer()->shadowOpacity(), 0.15);
    EXPECT_TRUE(cell->networkImageView()->clipsToBounds());
    EXPECT_TRUE(cell->originalImageView()->clipsToBounds());

    // The button follows a new size.
    cell->setFrame({0, 0, 120, 90});
    cell->layoutIfNeeded();
    // The same margins in the smaller cell: 120 - 47 = 73 and 90 - 47 = 43.
    EXPECT_EQ(cell->compareButton()->frame(), (gfx::Rect{73, 43, 40, 40}));
}

TEST_F(ResultPreviewCell, APressShowsThePhotoOnlyWhenTheOwnerAgrees) {
    answer(true);
    press();
    // No turn has run since the press, so this also proves that the reveal is not deferred.
    EXPECT_TRUE(showsPhoto());
    EXPECT_TRUE(buttonShows("remove_compared_disable"));
    EXPECT_EQ(asked, std::vector<bool>{true});

    touch(ui::Touch::Phase::Ended, buttonCenter());
    runTurns(1);
    EXPECT_TRUE(showsAvatar());
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));

    asked.clear();
    answer(false);
    press();
    EXPECT_TRUE(showsAvatar());
    EXPECT_TRUE(buttonShows("remove_compared"));
    EXPECT_EQ(asked, std::vector<bool>{true});
    touch(ui::Touch::Phase::Ended, buttonCenter());
    runTurns(1);
    // Told of the release even though it said no.
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
}

// With no callback the press changes nothing, so the release would have nothing visible to undo.
// The test therefore swaps the two views by hand before letting go, which makes the restoring
// observable.
TEST_F(ResultPreviewCell, WithoutACallbackNothingIsRevealedAndTheReleaseStillRestores) {
    press();
    EXPECT_TRUE(showsAvatar());
    EXPECT_TRUE(buttonShows("remove_compared"));
    // Whatever state the views were left in, a release puts the avatar back.
    cell->originalImageView()->setHidden(false);
    cell->networkImageView()->setHidden(true);
    touch(ui::Touch::Phase::Ended, buttonCenter());
    runTurns(1);
    EXPECT_TRUE(showsAvatar());
    EXPECT_TRUE(buttonShows("remove_compared"));
}

TEST_F(ResultPreviewCell, EveryWayOfLettingGoEndsTheComparisonOnTheNextTurn) {
    struct Release {
        const char* name;
        ui::Touch::Phase phase;
        // Where the finger drags before letting go; empty means it stays on the button's centre.
        // The point (380, 800) is on the screen but far outside the cell, which ends at (250,
        // 400).
        std::optional<gfx::Point> movedTo;
    };
    const std::vector<Release> releases{
        {"up inside", ui::Touch::Phase::Ended, std::nullopt},
        {"up outside", ui::Touch::Phase::Ended, gfx::Point{380, 800}},
        {"cancelled", ui::Touch::Phase::Cancelled, std::nullopt},
    };
    answer(true);
    // One cell serves the three releases in turn, so each round also depends on the previous one
    // having put the avatar back.
    for (const auto& release : releases) {
        SCOPED_TRACE(release.name);
        asked.clear();
        press();
        ASSERT_TRUE(showsPhoto());
        gfx::Point at = buttonCenter();
        if (release.movedTo) {
            at = *release.movedTo;
            touch(ui::Touch::Phase::Moved, at);
            // Dragging off the button does not end the comparison; that takes the release.
            EXPECT_TRUE(showsPhoto());
        }
        touch(release.phase, at);
        // Deferred to the next turn of the main queue.
        EXPECT_TRUE(showsPhoto());
        // The callback's false is deferred together with the view switch, so it has not been
        // recorded yet.
        EXPECT_EQ(asked, std::vector<bool>{true});
        runTurns(1);
        EXPECT_TRUE(showsAvatar());
        EXPECT_TRUE(buttonShows("remove_compared"));
        EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    }
}

TEST_F(ResultPreviewCell, AReleaseAfterTheCellIsGoneDoesNothing) {
    answer(true);
    press();
    touch(ui::Touch::Phase::Ended, buttonCenter());
    // The weak pointer shows whether the deferred release keeps the cell alive. The root view and
    // the fixture each hold a strong reference, so both must be given up before it can expire.
    std::weak_ptr<AIAvatarResultPreviewCell> weak = cell;
    cell->removeFromSuperview();
    cell.reset();
    EXPECT_TRUE(weak.expired());
    runTurns(1);
    // The turn has run the pending work, yet no false was added: with the cell gone, its owner is
    // not told of the release.
    EXPECT_EQ(asked, std::vector<bool>{true});
}

} // namespace
} // namespace avatar
