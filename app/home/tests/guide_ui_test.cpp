// The first-launch guide: the launch that shows it (with the program's own makers), its pages, the
// demonstration toggles and their resets on page changes, the rocking hand, and the way out to home.
#include <home/Guide/GuideCutoutViewController.h>
#include <home/Guide/GuideEditViewController.h>
#include <home/Guide/GuidePageViewController.h>
#include <home/Guide/GuideWelcomeViewController.h>
#include <home/HomeViewController.h>
#include <home/Interfaces.h>
#include <home/Startup.h>

#include <foundation/AppDelegate.h>
#include <foundation/ColorUtilities.h>
#include <foundation/Interfaces.h>
#include <foundation/LanguageUtil.h>
#include <foundation/testing/ProgramConfig.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/NavigationController.h>
#include <ui/ScrollView.h>
#include <ui/Window.h>

#include <core/UserDefaults.h>

#include <gfx/Image.h>

#include <testkit/LoopbackServer.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

namespace {

using home::GuideDemoViewController;
using home::GuidePageViewController;

// Initialised with the program's other globals, before gtest runs a test, and kept until the
// program ends, so every test below works over the same folder.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// The geometry below is worked out from these two: page i starts at 390 * i, so the last of three
// starts at 780 and the content is 1170 wide. They must equal the size of the test window, because
// the guide is expected to fill it.
constexpr double kWidth = 390;
constexpr double kHeight = 844;

core::UserDefaults& standard() {
    return core::UserDefaults::standard();
}

std::string text(const char* key) {
    return foundation::LanguageUtil::stringWithKey(key);
}

// For a rotation by t the matrix has a = cos t and b = sin t, so atan2(b, a) gives t back with its
// sign: a = 0.866, b = -0.5 is -pi/6. The layer is asked for its look at a given time, so no test
// has to wait for that moment.
double rotationOf(const ui::Layer& layer, double time) {
    const auto transform = layer.presentation(time).transform;
    return std::atan2(transform.b, transform.a);
}

// Tests enter the guide in two ways. showGuide() puts a bare guide in the window, with no delegate
// and no completion behind it; launch() goes through the program's own start-up, which decides
// between guide and home from the flag in the defaults. Tests of the pages use the first, tests of
// what comes before and after the guide the second.
class Guide : public testkit::ScreenTest {
protected:
    // gtest calls this once, before it constructs the first Guide fixture, so the setting already
    // holds when a test launches the program.
    static void SetUpTestSuite() {
        // The program's configuration stays off the network.
        foundation::testing::programReachability(foundation::testing::NetworkAtStart::Unreachable);
    }

    Guide() {
        foundation::registerInterfaces();
        home::registerInterfaces();
        // A launch that shows the guide sets this flag in the defaults. Without the removal, a
        // test that runs after such a launch could start at home instead of the guide.
        standard().removeObject(GuidePageViewController::kHasShowGuideKey);
        // A host on this machine, so that requests for resources stay local. The first test
        // replaces it with its own server's address before it launches.
        standard().setString("kResourceHost", "http://127.0.0.1:9/");
    }

    // A guide alone as the window's root.
    std::shared_ptr<GuidePageViewController> showGuide() {
        auto guide = ui::make<GuidePageViewController>();
        present(guide);
        return guide;
    }

    std::shared_ptr<foundation::AppDelegate> launch() {
        // The guide's tests end within seconds: no background model load that would outlive them.
        auto launch = home::launch();
        // Has to be cleared here, since the next line moves the launch into the delegate.
        launch.afterFirstFrame = nullptr;
        auto delegate = std::make_shared<foundation::AppDelegate>(std::move(launch), host().windowPointer());
        delegate->setupWindow();
        runTurns(2);
        return delegate;
    }

    // Every look of a demonstration page that follows from its state.
    static void expectLook(GuideDemoViewController& page, bool after) {
        using ui::ImageAssets;
        constexpr auto normal = ui::ControlState::Normal;
        // The checks up to the picture are EXPECTs, so one call reports every part of the look
        // that is wrong, not just the first.
        EXPECT_EQ(page.tapImageView->isHidden(), after);
        EXPECT_EQ(page.actionButton->titleColor(normal),
                  after ? foundation::ColorUtilities::mainColor() : gfx::Color::white());
        EXPECT_EQ(page.actionButton->backgroundImage(normal),
                  ImageAssets::named(after ? "guide_button_selected" : "guide_button_bg"));
        EXPECT_EQ(page.nextButton->backgroundImage(normal),
                  ImageAssets::named(after ? "guide_button_highlighted" : "guide_button_bg_normal"));
        EXPECT_EQ(page.nextButton->titleColor(normal),
                  after ? gfx::Color::white() : foundation::ColorUtilities::black1());
        const auto& content = page.content();
        const auto picture = ImageAssets::named(after ? content.afterImage : content.beforeImage);
        // Guards the comparison below: with the asset missing, a page without a picture would
        // compare equal to a null one and pass. A failure here leaves this function only; the
        // calling test goes on.
        ASSERT_TRUE(picture);
        EXPECT_EQ(page.imageView->image(), picture);
    }

    // The action button toggles, so a page already showing "after" must not be tapped, or it would
    // go back to "before". Callers bring the page on screen first, because the state is reached by
    // a real tap.
    void setAfter(GuideDemoViewController& page) {
        if (!page.isAfterState())
            tap(*page.actionButton);
        ASSERT_TRUE(page.isAfterState());
    }

    // A swipe across the page, right to left (forwards) or back.
    void swipe(bool forwards) {
        // The finger travels 270 of the page's 390 points, well over half, so paging comes to rest
        // on the neighbouring page. A drag to the left raises the content offset by one page
        // width; settle() lets the scroll finish before the caller reads the offset.
        const gfx::Point left{60, 700};
        const gfx::Point right{330, 700};
        drag(forwards ? right : left, forwards ? left : right, 10, 0.2);
        settle();
    }
};

TEST_F(Guide, AFirstLaunchShowsTheGuideAndStartsTheTemplateListAtOnce) {
    testkit::LoopbackServer server;
    // Atomic because the server answers on its own thread while the test reads the count on the
    // main one.
    std::atomic<int> listRequests{0};
    // Only the request matters here, so the reply is a plain 404 and no list has to be made up.
    server.server().Get(R"(/corvane/ios/template/.*)",
                        [&](const httplib::Request&, httplib::Response& reply) {
                            ++listRequests;
                            reply.status = 404;
                        });
    server.start();
    // Must come before launch(), which already asks for the list; the host set by the constructor
    // would leave the count at 0.
    standard().setString("kResourceHost", server.url("/"));

    auto delegate = launch();
    auto guide = std::dynamic_pointer_cast<GuidePageViewController>(window().rootViewController());
    ASSERT_TRUE(guide);
    ASSERT_TRUE(runUntil([&] { return listRequests.load() == 1; }));
    EXPECT_EQ(window().rootViewController(), guide) << "still on the welcome page";
    EXPECT_EQ(guide->scrollView()->contentOffset().x, 0);
    // The flag is set as soon as the guide is shown, not when it is finished, so a user who quits
    // halfway does not see it again.
    EXPECT_EQ(standard().boolForKey(GuidePageViewController::kHasShowGuideKey), true);

    // Quit on the welcome page: the next launch puts home at the root at once.
    std::weak_ptr<GuidePageViewController> weakGuide = guide;
    // Drops the test's own strong pointer. From here only the program can keep the guide alive,
    // which gives the weak pointer's check after the second launch its meaning.
    guide.reset();
    // The second launch sets up the same window before the assignment lets go of the first
    // delegate, so for a moment both exist.
    delegate = launch();
    EXPECT_TRUE(weakGuide.expired());
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(window().rootViewController());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(dynamic_cast<home::HomeViewController*>(navigation->topViewController()));
}

TEST_F(Guide, ThePagesLieSideBySideWithTheirTexts) {
    auto guide = showGuide();
    auto& scroll = *guide->scrollView();
    EXPECT_FALSE(scroll.bounces());
    EXPECT_TRUE(scroll.isPagingEnabled());
    EXPECT_EQ(scroll.frame(), (gfx::Rect{0, 0, kWidth, kHeight}));
    EXPECT_EQ(scroll.contentSize(), (gfx::Size{3 * kWidth, kHeight}));
    const auto& pages = guide->dataArray();
    // An ASSERT, since the lines below index the array and would read past its end if a page were
    // missing.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1], guide->cutoutVC());
    EXPECT_EQ(pages[2], guide->editVC());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i]->view()->frame(), (gfx::Rect{kWidth * double(i), 0, kWidth, kHeight})) << i;
        EXPECT_EQ(pages[i]->view()->superview(), &scroll);
        EXPECT_EQ(pages[i]->parent(), guide.get());
    }
    EXPECT_EQ(guide->view()->backgroundColor(), gfx::Color::white());

    // The guide has accessors for the two demonstration pages but the welcome page is reached
    // through the array, hence the cast from the common type.
    auto welcome = std::dynamic_pointer_cast<home::GuideWelcomeViewController>(pages[0]);
    ASSERT_TRUE(welcome);
    auto& cutout = *guide->cutoutVC();
    auto& edit = *guide->editVC();
    constexpr auto normal = ui::ControlState::Normal;
    struct Row {
        std::string shown;
        std::string expected;
    };
    // A button without a title yields an empty string through value_or and so fails against its
    // expected word. Label texts are looked up by key, button titles are compared with literals.
    const Row rows[] = {
        {welcome->titleLabel->text(), text("text_welcome")},
        {welcome->subtitleLabel->text(), text("splash_guid_desc1")},
        {welcome->nextButton->title(normal).value_or(""), "Next"},
        {cutout.titleLabel->text(), text("remove_background")},
        {cutout.subtitleLabel->text(), text("splash_guid_desc2")},
        {cutout.actionButton->title(normal).value_or(""), "Remove background"},
        {cutout.nextButton->title(normal).value_or(""), "Next"},
        {edit.titleLabel->text(), text("change_background")},
        {edit.subtitleLabel->text(), text("splash_guid_desc3")},
        {edit.actionButton->title(normal).value_or(""), "Change background"},
        {edit.nextButton->title(normal).value_or(""), "Start"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.shown, row.expected);
    // The table above looks up both sides in the same way, so a key shown in place of a missing
    // text would still match. This makes sure that these keys really have a text.
    for (const char* key : {"text_welcome", "splash_guid_desc1", "splash_guid_desc2", "splash_guid_desc3"})
        EXPECT_NE(text(key), key) << "no text for " << key;

    expectLook(cutout, false);
    expectLook(edit, false);

    // Relative to the working directory, and made first so that the pictures below have a folder
    // to go to.
    std::filesystem::create_directories("snapshots");
    const char* names[] = {"guide_welcome", "guide_cutout", "guide_edit"};
    for (int page = 0; page < 3; ++page) {
        scroll.setContentOffset({kWidth * page, 0});
        runTurns(1);
        EXPECT_TRUE(snapshot("snapshots/" + std::string(names[page]) + ".png"));
    }
}

TEST_F(Guide, TheWelcomeLogoIsNeverStretchedBeyondItsImage) {
    auto guide = showGuide();
    auto welcome = std::dynamic_pointer_cast<home::GuideWelcomeViewController>(guide->dataArray()[0]);
    ASSERT_TRUE(welcome);
    ui::ImageView* logo = nullptr;
    // Takes the first image view among the page's direct subviews, so the logo has to stay ahead
    // of any other picture there and must not be wrapped in a container.
    for (const auto& view : welcome->view()->subviews())
        if (auto* image = dynamic_cast<ui::ImageView*>(view.get()); image && !logo)
            logo = image;
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(logo->image(), nullptr);
    // Aspect fit: the logo fills the frame's width or height; its image must have at least those points.
    const gfx::Size image = logo->image()->size();
    const gfx::Size frame = logo->bounds().size;
    // Aspect fit scales by the smaller ratio. A 600 x 200 image in a 300 x 200 frame gives
    // min(0.5, 1) = 0.5 and is drawn 300 x 100.
    const double fit = std::min(frame.width / image.width, frame.height / image.height);
    EXPECT_LE(fit, 1.0) << "drawn " << fit << " times the image's own size";
    // The other half of the rule: an image may not be so tall that height limits it and leaves the
    // frame's sides empty. In the example above 300 passes, as it is more than 270.
    EXPECT_GT(image.width * fit, frame.width * 0.9) << "the logo spans the frame it was given";
}

TEST_F(Guide, TheActionButtonTogglesBeforeAndAfter) {
    auto guide = showGuide();
    guide->scrollView()->setContentOffset({kWidth, 0});
    runTurns(1);
    auto& cutout = *guide->cutoutVC();
    tap(*cutout.actionButton);
    expectLook(cutout, true);
    tap(*cutout.actionButton);
    expectLook(cutout, false);
    // The state belongs to each page: toggling one leaves the other alone.
    expectLook(*guide->editVC(), false);
}

TEST_F(Guide, ArrivingOnOneDemonstrationPageResetsTheOther) {
    auto guide = showGuide();
    auto& scroll = *guide->scrollView();
    auto& cutout = *guide->cutoutVC();
    auto& edit = *guide->editVC();
    auto welcome = std::dynamic_pointer_cast<home::GuideWelcomeViewController>(guide->dataArray()[0]);
    ASSERT_TRUE(welcome);

    tap(*welcome->nextButton);
    settle();
    ASSERT_EQ(scroll.contentOffset().x, kWidth);

    // The cutout page's next button while it shows "after": once the scroll has ended on the edit page,
    // the cutout page is back to "before".
    setAfter(cutout);
    tap(*cutout.nextButton);
    // Checked before settle(): the tap only starts the scroll, and the reset waits for its end, so
    // the page does not change while it is still sliding out of view.
    expectLook(cutout, true);
    settle();
    ASSERT_EQ(scroll.contentOffset().x, 2 * kWidth);
    expectLook(cutout, false);

    // Swiping back to the cutout page resets the edit page.
    setAfter(edit);
    swipe(false);
    ASSERT_EQ(scroll.contentOffset().x, kWidth);
    expectLook(edit, false);

    // Back to the welcome page: nothing is reset.
    setAfter(cutout);
    swipe(false);
    ASSERT_EQ(scroll.contentOffset().x, 0);
    expectLook(cutout, true);

    // Forwards again onto the cutout page: the edit page is reset, the cutout page keeps its state.
    swipe(true);
    // The edit page has shown "before" since the swipe above, so only the cutout page has a state
    // worth checking here.
    ASSERT_EQ(scroll.contentOffset().x, kWidth);
    expectLook(cutout, true);
}

TEST_F(Guide, TheHandRocksEndlessly) {
    auto guide = showGuide();
    // The casts give both entries of the braced list one type, without which it cannot be deduced.
    for (GuideDemoViewController* page : {static_cast<GuideDemoViewController*>(guide->cutoutVC().get()),
                                          static_cast<GuideDemoViewController*>(guide->editVC().get())}) {
        const auto& layer = *page->tapImageView->layer();
        ASSERT_EQ(layer.animationKeys().size(), 1u);
        const auto animation = layer.animation(layer.animationKeys().front());
        EXPECT_FALSE(animation->isRemovedOnCompletion());
        const double start = animation->beginTime();
        const double tilt = -std::numbers::pi / 6;
        struct Sample {
            double at;
            double angle;
        };
        // One round takes two seconds: tilted by -30 degrees at even seconds, upright at odd ones,
        // and at -15 degrees halfway, as at 100.5. The samples at 100 and later fall fifty rounds
        // in and fail if the animation has a limited repeat count.
        for (const Sample sample : {Sample{0, tilt}, Sample{1, 0}, Sample{2, tilt}, Sample{100, tilt},
                                    Sample{100.5, tilt / 2}, Sample{101, 0}})
            EXPECT_NEAR(rotationOf(layer, start + sample.at), sample.angle, 1e-9) << sample.at;
        // Hiding the hand neither stops nor restarts it.
        page->actionButtonClick();
        EXPECT_EQ(layer.animation(layer.animationKeys().front())->beginTime(), start);
        EXPECT_NEAR(rotationOf(layer, start + 1), 0, 1e-9);
        // Only the presentation rocks; the layer's own transform stays untouched.
        EXPECT_EQ(page->tapImageView->layer()->model().transform, gfx::AffineTransform::identity());
    }
}

TEST_F(Guide, StartRunsTheCompletionThatPutsHomeInPlace) {
    auto delegate = launch();
    // Held weakly throughout, and locked only within single expressions, because a strong pointer
    // in the test would keep the guide alive and break the last check.
    std::weak_ptr<GuidePageViewController> weak =
        std::dynamic_pointer_cast<GuidePageViewController>(window().rootViewController());
    ASSERT_FALSE(weak.expired());
    auto welcome = std::dynamic_pointer_cast<home::GuideWelcomeViewController>(weak.lock()->dataArray()[0]);
    tap(*welcome->nextButton);
    settle();
    tap(*weak.lock()->cutoutVC()->nextButton);
    settle();
    auto& start = *weak.lock()->editVC()->nextButton;
    // The last strong pointer the test holds to a page. The button is held by reference alone and
    // lives as long as the edit page does.
    welcome.reset();
    tap(start);
    // The root is replaced during the tap itself. The two turns that follow are for whatever still
    // holds the guide on the run loop.
    EXPECT_EQ(window().rootViewController(), delegate->navigationController());
    runTurns(2);
    EXPECT_TRUE(weak.expired()) << "the guide goes with its pages";
}

TEST_F(Guide, WithoutACompletionOrAWidthNothingHappens) {
    auto guide = showGuide();
    auto& scroll = *guide->scrollView();
    scroll.setContentOffset({2 * kWidth, 0});
    runTurns(1);
    // This guide was made without a completion, so Start has nothing to run and the guide stays at
    // the root.
    tap(*guide->editVC()->nextButton);
    settle();
    EXPECT_EQ(window().rootViewController(), guide);

    // A scroll that ends without a width is on no page.
    auto& cutout = *guide->cutoutVC();
    cutout.actionButtonClick();
    // Dividing the offset by the width would mean 390 / 0 here. Both ways for a scroll to end,
    // after a swipe and after an animated move, have to cope with that. The cutout page's "after"
    // serves as the witness, since a wrong arrival on the edit page would reset it.
    scroll.setFrame({0, 0, 0, kHeight});
    scroll.setContentOffset({kWidth, 0});
    guide->scrollViewDidEndDecelerating(scroll);
    guide->scrollViewDidEndScrollingAnimation(scroll);
    EXPECT_TRUE(cutout.isAfterState());

    // Indexes outside the pages change nothing either.
    for (int index : {-1, 0, 3, 1000})
        guide->pageDidChange(index);
    // Index 0 is a real page, the welcome page, but arriving there resets nothing.
    EXPECT_TRUE(cutout.isAfterState());
    // The counter-check: a valid arrival on the edit page does reset the cutout page, so the
    // unchanged state above was no accident.
    guide->pageDidChange(2);
    EXPECT_FALSE(cutout.isAfterState());
}

} // namespace
