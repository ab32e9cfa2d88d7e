// The AI avatar photo guide, presented over a picker screen as the picker presents it, the picker hook
// that start-up sets, and the before-and-after sample animation.
#include "support/AvatarScreenTest.h"

#include <avatar/AIAvatarGuideViewController.h>
#include <avatar/AvatarAnimation.h>
#include <avatar/Startup.h>

#include <foundation/CardAnimation.h>
#include <foundation/LanguageUtil.h>

#include <photos/PhotoPickerViewController.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/ScrollView.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <core/RunLoop.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace avatar {
namespace {

// Reads the presentation layer, which holds the value in the middle of an animation; the layer's
// own value may already be the final one.
double alphaOf(const ui::View& view) {
    return view.layer()->presentation().opacity;
}
// The transform's "a" entry is the horizontal scale, as long as nothing is rotated.
double scaleOf(const ui::View& view) {
    return view.layer()->presentation().transform.a;
}

class GuideTest : public testing::AvatarScreenTest {
protected:
    // Shows a plain red controller in the picker's place. The strong colour lets the backdrop test
    // work out exactly which pixel value has to shine through.
    void SetUp() override {
        AvatarScreenTest::SetUp();
        root = ui::make<ui::ViewController>();
        present(root);
        picker->view()->setBackgroundColor(gfx::Color::rgb(1, 0, 0));
        picker->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        root->present(picker, false);
        runTurns(2);
    }
    void TearDown() override {
        picker.reset();
        AvatarScreenTest::TearDown();
    }

    // Returns a weak pointer, so after the call the presentation alone keeps the guide alive and a
    // test can see whether dismissing it frees it. Just one turn is run, which leaves the opening
    // animation at its start.
    std::weak_ptr<AIAvatarGuideViewController> presentGuide() {
        auto guide = ui::make<AIAvatarGuideViewController>();
        // The custom style keeps the picker visible beneath the guide, which the pixel check on
        // the backdrop needs.
        guide->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        picker->present(guide, false);
        runTurns(1);
        return guide;
    }

    std::shared_ptr<ui::ViewController> picker = ui::make<ui::ViewController>();
};

TEST_F(GuideTest, TheCardGrowsInOverTheDimmedPickerWithItsTexts) {
    // This test keeps a strong reference for its whole length, as it checks contents and not
    // lifetime.
    auto guide = presentGuide().lock();
    ASSERT_EQ(picker->presentedViewController(), guide.get());
    struct Row {
        std::string text;
        const char* key;
    };
    const Row rows[] = {
        {guide->titleLabel->text(), "best_profile"},
        {guide->subtitleLabel->text(), "choose_face_desc"},
        {guide->smallFaceLabel->text(), "small_face"},
        {guide->groupShotsLabel->text(), "group_shots"},
        {guide->maskFaceLabel->text(), "mask_face"},
        {guide->nudesLabel->text(), "nudes"},
        {guide->animalsLabel->text(), "text_animals"},
        {guide->button->title(ui::ControlState::Normal).value_or(""), "got_it"},
    };
    for (const Row& row : rows) {
        // If the lookup gave back the key for a missing text, the comparison below would still
        // hold. This check catches that case.
        EXPECT_NE(row.text, row.key) << "no text for the key";
        EXPECT_EQ(row.text, foundation::LanguageUtil::stringWithKey(row.key)) << row.key;
    }
    EXPECT_EQ(guide->scrollView->contentInset().left, 12);
    EXPECT_EQ(guide->scrollView->contentInset().right, 12);

    auto& card = *guide->containerView;
    // Only one turn has run, so the card is still near its starting values: invisible and at a
    // fifth of its size. The tolerance covers the little progress made so far.
    EXPECT_NEAR(alphaOf(card), 0, 0.05);
    EXPECT_NEAR(scaleOf(card), 0.2, 0.05);
    // A quarter of a second completes the fade, while the scale is checked only after the
    // animations have settled.
    advance(0.25);
    EXPECT_NEAR(alphaOf(card), 1, 1e-9);
    auto backdrop = guide->view()->backgroundColor();
    ASSERT_TRUE(backdrop);
    EXPECT_NEAR(backdrop->components().alpha, 0.6, 1e-9);
    EXPECT_EQ(backdrop->components().red, 0);
    settle();
    EXPECT_EQ(card.layer()->presentation().transform, gfx::AffineTransform::identity());
    // The point (6, 6) lies outside the card. Red under a black backdrop of 0.6 leaves 255 * 0.4 =
    // 102.
    EXPECT_TRUE(pixelNear({6, 6}, {102, 0, 0, 255}, 3)) << "the picker shows through the backdrop";
    snapshot(testing::snapshotFile("avatar_guide"));
}

TEST_F(GuideTest, GotItAndCloseBothDismissAfterAQuarterSecond) {
    for (bool gotIt : {true, false}) {
        auto weak = presentGuide();
        settle();
        // The temporary strong pointer ends with this statement. Holding on to it would keep the
        // guide alive and make the expiry check below fail.
        auto* guide = weak.lock().get();
        ASSERT_TRUE(guide);
        tap(centerOf(gotIt ? *guide->button : *guide->closeButton));
        advance(0.1);
        EXPECT_EQ(picker->presentedViewController(), guide) << "the card shrinks first";
        EXPECT_LT(scaleOf(*guide->containerView), 1);
        // Together with the 0.1 seconds above this makes 0.25, the time after which the guide is
        // dismissed. The two turns that follow let the dismissal finish and release it.
        advance(0.15);
        runTurns(2);
        EXPECT_EQ(picker->presentedViewController(), nullptr) << gotIt;
        EXPECT_TRUE(weak.expired()) << gotIt;
    }
}

TEST_F(GuideTest, StartUpGivesThePickerTheGuide) {
    auto& hook = photos::PhotoPickerViewController::hooks().makeAIAvatarGuide;
    // The hook is shared by all pickers, so it is emptied first; otherwise one set earlier could
    // pass for the work of registerStartup().
    hook = nullptr;
    registerStartup();
    ASSERT_TRUE(hook);
    EXPECT_TRUE(std::dynamic_pointer_cast<AIAvatarGuideViewController>(hook()));
    // Emptied again so that later tests do not find it set.
    hook = nullptr;
}

// ---- AvatarAnimation ----------------------------------------------------------------------------------

class AvatarAnimationTest : public testing::AvatarScreenTest {
protected:
    // Writes a blue model and a red effect image, so the snapshot shows at a glance which side of
    // the line belongs to which.
    void SetUp() override {
        AvatarScreenTest::SetUp();
        root = ui::make<ui::ViewController>();
        present(root);
        folder = home / "AvatarSample" / "images";
        std::filesystem::create_directories(folder);
        writeWebP("model.webp", *testing::solid(100, 100, 0, 0, 255));
        writeWebP("effect.webp", *testing::solid(100, 100, 255, 0, 0));
    }

    void writeWebP(const std::string& name, const gfx::Image& image) {
        auto bytes = gfx::ImageEncoder::webp(image, 1.0);
        ASSERT_TRUE(bytes);
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before a view reads it.
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    }

    // The folder and the reference time are set before the view joins the window, because the
    // animation starts within the turns that follow. The x offset places a second 200-point view
    // beside the first.
    std::shared_ptr<AvatarAnimation> make(std::optional<double> reference, double x = 0) {
        auto view = ui::make<AvatarAnimation>(gfx::Rect{x, 100, 200, 200});
        view->imagesURL = folder;
        view->referenceTime = reference;
        root->view()->addSubview(view);
        runTurns(2);
        return view;
    }

    struct Sample {
        double lineX, maskWidth, effectScale, modelScale;
    };
    // Asks each layer for its state at a given time, so points ahead of the clock can be checked
    // without waiting for them.
    static Sample sample(const AvatarAnimation& view, double time) {
        return {view.indicatorView()->layer()->presentation(time).position.x,
                view.imageMaskView()->layer()->presentation(time).bounds.size.width,
                view.effectImageView()->layer()->presentation(time).transform.a,
                view.modelImageView()->layer()->presentation(time).transform.a};
    }

    std::filesystem::path folder;
};

TEST_F(AvatarAnimationTest, TheLoopSweepsAndZoomsOnTheTable) {
    // One second ahead of the clock, so the view is set up before the first sampled moment.
    const double start = core::RunLoop::main().now() + 1;
    auto view = make(start);
    ASSERT_TRUE(view->modelImageView()->image());
    ASSERT_TRUE(view->effectImageView()->image());
    EXPECT_FALSE(view->indicatorView()->isHidden());
    struct Row {
        double time;
        Sample expected;
    };
    // The line runs from one point beyond the right edge to one point beyond the left edge of the
    // 200-point view. Between 0.5 and 3 seconds the middle is 1.75, where it stands at (201 - 1) /
    // 2 = 100 and both scales are 1.1. At 5.5 the starting state is back.
    const Row rows[] = {
        {0.5, {201, 201, 1, 1.2}},
        {1.75, {100, 100, 1.1, 1.1}},
        {3, {-1, -1, 1.2, 1}},
        {5.5, {201, 201, 1, 1.2}},
    };
    for (const Row& row : rows) {
        const Sample s = sample(*view, start + row.time);
        EXPECT_NEAR(s.lineX, row.expected.lineX, 1e-6) << row.time;
        EXPECT_NEAR(s.maskWidth, row.expected.maskWidth, 1e-6) << row.time;
        EXPECT_NEAR(s.effectScale, row.expected.effectScale, 1e-6) << row.time;
        EXPECT_NEAR(s.modelScale, row.expected.modelScale, 1e-6) << row.time;
    }
    // Styled image left of the line, model right of it.
    advance(1 + 1.75 - 0.0);
    // The clock has passed the one-second lead and another 1.75 seconds, which puts the line near
    // the middle.
    snapshot(testing::snapshotFile("avatar_animation"));
}

TEST_F(AvatarAnimationTest, ViewsWithTheSameReferenceTimeAgreeWhenStartedApart) {
    // (A begin time of 0 means "when added" to the layers: the clock is past it.)
    advance(1);
    const double reference = core::RunLoop::main().now();
    auto first = make(reference);
    // The second view starts 0.7 seconds later with the same reference. If the phase came from the
    // moment of adding, the two would be that far apart.
    advance(0.7);
    auto second = make(reference, 200);
    // The earliest moment lies after the second view's start at 0.7, and the later ones reach
    // beyond the 5.5 seconds checked in the table above.
    for (double t : {1.0, 1.3, 2.2, 3.9, 4.4, 7.1}) {
        const Sample a = sample(*first, reference + t), b = sample(*second, reference + t);
        EXPECT_NEAR(a.lineX, b.lineX, 1e-9) << t;
        EXPECT_NEAR(a.maskWidth, b.maskWidth, 1e-9) << t;
        EXPECT_NEAR(a.effectScale, b.effectScale, 1e-9) << t;
    }
}

TEST_F(AvatarAnimationTest, MissingFilesAndStopping) {
    // Without a folder: no images and no line.
    auto bare = ui::make<AvatarAnimation>(gfx::Rect{0, 0, 200, 200});
    root->view()->addSubview(bare);
    runTurns(2);
    EXPECT_FALSE(bare->modelImageView()->image());
    EXPECT_FALSE(bare->effectImageView()->image());
    EXPECT_TRUE(bare->indicatorView()->isHidden());
    EXPECT_FALSE(bare->indicatorView()->layer()->hasAnimations());

    // Without "effect.webp" the effect stays empty while the line still sweeps.
    std::filesystem::remove(folder / "effect.webp");
    // No reference time is given here, and the animation still has to start.
    auto view = make(std::nullopt);
    EXPECT_TRUE(view->modelImageView()->image());
    EXPECT_FALSE(view->effectImageView()->image());
    EXPECT_FALSE(view->indicatorView()->isHidden());
    EXPECT_TRUE(view->indicatorView()->layer()->animation("position.x"));

    view->stopAnimation();
    EXPECT_TRUE(view->indicatorView()->isHidden());
    // The casts give the four parts one common pointer type, which the braced list needs. The mask
    // and both images must stop along with the line.
    for (const ui::View* part : {static_cast<const ui::View*>(view->indicatorView().get()),
                                 static_cast<const ui::View*>(view->imageMaskView().get()),
                                 static_cast<const ui::View*>(view->effectImageView().get()),
                                 static_cast<const ui::View*>(view->modelImageView().get())})
        EXPECT_FALSE(part->layer()->hasAnimations());
}

} // namespace
} // namespace avatar
