/*
 * Checks that registerStartup() fills the shared hook tables through which other modules open the
 * home module's screens and services. Each test registers first, then takes a maker or hook from
 * its table, and in most cases calls it and casts the result to the concrete class expected behind
 * it. The tables are shared by the whole process and outlast a single test, so entries set by one
 * test are still there in the next unless they are cleared.
 */
#include <home/FeatureScreens.h>
#include <home/MoreTools/MoreToolsView.h>
#include <home/NewVersion/NewVersionViewController.h>
#include <home/Settings/SettingController.h>
#include <home/Startup.h>

#include <ai/AIRoutes.h>
#include <ai/EnhancerViewController.h>
#include <ai/RemoveObjectsViewController.h>

#include <photos/PhotoPickerViewController.h>
#include <photos/SaveResultViewController.h>

#include <foundation/AppSettings.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/HomeServices.h>
#include <foundation/MoreToolsView.h>
#include <foundation/testing/ProgramConfig.h>

#include <services/MailComposer.h>

#include <gfx/Image.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace home {
namespace {

// Built during static initialisation, before any test runs, and kept until the program ends, so
// the whole run shares one temporary home folder.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

class StartupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The screens' clients read the program's configuration: keep it off the network.
        foundation::testing::programReachability();
    }
};

// Both makers wrap their screen on the photo in a full-screen navigation controller with a hidden bar,
// and hand the screen's done callback on.
template <typename Screen> void expectMaker(const FeatureScreens::PhotoScreen& make) {
    // A failed ASSERT here leaves only this helper, not the test that called it, so the second
    // maker is still checked when the first one fails.
    ASSERT_TRUE(make);
    auto photo =
        gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 2, 2, std::vector<std::uint8_t>(16, 200), 0, true);
    // Filled through a reference captured by the callback below, which is therefore good only
    // until this helper returns.
    std::vector<std::shared_ptr<gfx::Image>> done;
    auto made =
        make(photo, [&](ui::ViewController&, std::shared_ptr<gfx::Image> image) { done.push_back(image); });

    auto navigation = std::dynamic_pointer_cast<foundation::BaseNavigationController>(made);
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    auto* screen = dynamic_cast<Screen*>(navigation->viewControllers().front().get());
    ASSERT_TRUE(screen);
    // These compare pointers, not pixels: the screen must start with the very photo it was given,
    // both as the working image and as the original.
    EXPECT_EQ(screen->image, photo);
    EXPECT_EQ(screen->originalImage, photo);
    ASSERT_TRUE(screen->doneHandle);
    // Plays the part of the screen finishing. The callback given to the maker must then have run
    // exactly once, with the same image.
    screen->doneHandle(*screen, photo);
    EXPECT_EQ(done, std::vector<std::shared_ptr<gfx::Image>>{photo});
}

TEST_F(StartupTest, TheEnhanceAndRemoveObjectsMakersWrapTheirScreenOnThePhoto) {
    registerStartup();
    {
        SCOPED_TRACE("enhance");
        expectMaker<ai::EnhancerViewController>(FeatureScreens::shared().enhancer);
    }
    {
        SCOPED_TRACE("remove objects");
        expectMaker<ai::RemoveObjectsViewController>(FeatureScreens::shared().removeObjects);
    }
}

TEST_F(StartupTest, TheCartoonHooksAndTheAIScreensSavePageAreSet) {
    // Clears hooks that an earlier test may have set, so the checks below can pass only through
    // the registration that follows.
    photos::PhotoPickerViewController::hooks() = {};
    registerStartup();
    EXPECT_TRUE(photos::PhotoPickerViewController::hooks().offerCartoonGuide);
    EXPECT_TRUE(photos::PhotoPickerViewController::hooks().showCartoonProgress);

    const auto& make = ai::AIRoutes::shared().makeSavePage;
    ASSERT_TRUE(make);
    auto image =
        gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 1, 1, std::vector<std::uint8_t>(4, 9), 0, true);
    auto page = std::dynamic_pointer_cast<photos::SaveResultViewController>(
        make(image, foundation::OperationEntry::remove));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->image(), image);
    EXPECT_EQ(page->from(), foundation::OperationEntry::remove);
}

TEST_F(StartupTest, SettingsAndTheFeedbackMailAreBuiltIn) {
    registerStartup();
    ASSERT_TRUE(FeatureScreens::shared().settings);
    auto settings = FeatureScreens::shared().settings();
    EXPECT_TRUE(std::dynamic_pointer_cast<SettingController>(settings));
    EXPECT_EQ(settings->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);

    auto mail = std::make_shared<services::RecordingMailComposer>();
    // The recorder has to be in place before the feedback hook runs, as the hook is given only a
    // presenter and the recipients, not a composer.
    services::MailComposer::setShared(mail);
    ASSERT_TRUE(FeatureScreens::shared().feedbackMail);
    FeatureScreens::shared().feedbackMail(ui::make<ui::ViewController>(),
                                          {foundation::AppSettings::current().supportEmail});
    // Taken out before the checks, so that one failing below cannot leave the recorder installed
    // for later tests; the local pointer keeps its messages readable.
    services::MailComposer::setShared(nullptr);
    ASSERT_EQ(mail->messages().size(), 1u);
    EXPECT_EQ(mail->messages()[0].toRecipients,
              std::vector<std::string>{foundation::AppSettings::current().supportEmail});
}

// Each save page gets a new tile row of its own, through the home services the save page asks.
TEST_F(StartupTest, EverySavePageGetsItsOwnToolRow) {
    registerStartup();
    auto first = foundation::HomeServices::shared().makeMoreToolsView();
    auto second = foundation::HomeServices::shared().makeMoreToolsView();
    EXPECT_TRUE(std::dynamic_pointer_cast<MoreToolsView>(first));
    EXPECT_TRUE(std::dynamic_pointer_cast<MoreToolsView>(second));
    // Both rows are still held here, so different addresses do mean two objects and not one
    // address used twice.
    EXPECT_NE(first, second);
}

TEST_F(StartupTest, TheVersionCheckAndTheNewVersionPageAreBuiltIn) {
    registerStartup();
    // The version check is only tested for being set, not run, while the page maker below is
    // called and its result cast.
    EXPECT_TRUE(FeatureScreens::shared().versionCheck);
    ASSERT_TRUE(FeatureScreens::shared().newVersionPage);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<NewVersionViewController>(FeatureScreens::shared().newVersionPage()));
}

} // namespace
} // namespace home
