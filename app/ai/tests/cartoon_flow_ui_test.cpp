/*
 * Runs the cartoon flow against a scripted server, with fakes for the face detector and the
 * portrait mask. A waiting page steps through its texts, requests the cartoon, and then either
 * hands over cartoon, cut-out and mask or shows a failure page. The first fixture presents that
 * page from a plain root, and the second derives from it and reaches the page through the photo
 * picker's hooks. Results of both gather in handOvers. A test scripts the server and the fakes
 * first, then opens the page, moves the clock with advance() and waits for work on other threads
 * with runUntil.
 */
#include "support/AIScreenTest.h"
#include "support/ProgramConfig.h"
#include "support/SnapshotFile.h"

#include <ai/CartoonPicker.h>
#include <ai/CartoonProgressViewController.h>
#include <ai/CartoonResultViewController.h>
#include <ai/Startup.h>

#include <aiservices/CartoonProfileServices.h>

#include <photos/PhotoManager.h>
#include <photos/PhotoPickerViewController.h>

#include <help/CartoonGuideViewController.h>
#include <help/Interfaces.h>

#include <cutout/CoreMLManager.h>
#include <cutout/PortraitMaskSource.h>

#include <foundation/EventCatalogue.h>

#include <media/FakeCamera.h>
#include <media/FakeFaceDetector.h>
#include <media/FakePhotoAuthorizer.h>
#include <media/FolderImageManager.h>
#include <media/ImageManager.h>
#include <media/PhotoLibrary.h>

#include <ui/Button.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <core/DispatchQueue.h>
#include <core/UserDefaults.h>

#include <testkit/MissingGlyphs.h>

#include <gtest/gtest.h>

#include <atomic>

namespace ai {
namespace {

using aiservices::CartoonProfileServices;

// Masks as the portrait segmentation gives them, from a thread of its own: opaque over the left half of
// the image, or none.
class FakeMaskSource final : public cutout::PortraitMaskSource {
public:
    void maskForImage(std::shared_ptr<const gfx::Image> image, Completion complete) override {
        // The flag is read when the mask is asked for, not when the queued work runs, so flipping
        // it later leaves requests already queued unchanged.
        const bool give = giveMask.load();
        m_queue.async([image, complete = std::move(complete), give] {
            // Completing with null, rather than not at all, lets the caller see that there is no
            // mask and go on.
            if (!give || !image) {
                complete(nullptr);
                return;
            }
            const int width = image->pixelWidth();
            const int height = image->pixelHeight();
            std::vector<std::uint8_t> pixels;
            for (int y = 0; y < height; ++y) {
                // For the 32-pixel cartoon, columns 0 to 15 get alpha 255 and columns 16 to 31 get
                // 0, so the tests probe x = 3 and x = 28. An odd width leaves the middle column
                // clear.
                for (int x = 0; x < width; ++x)
                    pixels.insert(pixels.end(), {255, 255, 255, std::uint8_t(x < width / 2 ? 255 : 0)});
            }
            complete(gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels, 0, false));
        });
    }
    std::atomic<bool> giveMask{true};

private:
    core::DispatchQueue m_queue{"test.fake-mask"};
};

// What one completion call delivered. From the picker, cutout and mask are both null when it
// passes no pair.
struct HandOver {
    std::shared_ptr<gfx::Image> cartoon;
    std::shared_ptr<gfx::Image> cutout;
    std::shared_ptr<gfx::Image> mask;
};

class CartoonFlowTest : public testing::AIScreenTest {
protected:
    void SetUp() override {
        AIScreenTest::SetUp();
        // Page views outlive a single test, and the text test expects exactly one "ProcessPage"
        // entry, so they start afresh here.
        foundation::CartoonPV::resetPageViews();
        testing::programReachability();
        testing::setReachable(true);
        cutout::CoreMLManager::setFaceDetector(detector);
        // One face, from 10 to 30 on both axes of the 60 × 60 photo, lets the flow get past
        // detection by default. A test of the no-face path empties the list before opening the
        // page.
        detector->setFaces({gfx::Rect{10, 10, 20, 20}});
        // Blue and 60 pixels wide, while the published cartoon is red and 32 wide, so colour or
        // width tells which image came through.
        photo = solid(60, 60, 0, 0, 255);
        root = ui::make<ui::ViewController>();
        present(root);
    }
    // Lets go of the page, service and picker first, then undoes the process-wide settings so that
    // the next test doesn't inherit them.
    void TearDown() override {
        page.reset();
        service.reset();
        picker.reset();
        // The picker fixture's hook captures the fixture and holds a bare pointer to its defaults,
        // so it must be gone before the fixture is destroyed.
        photos::PhotoPickerViewController::hooks() = {};
        media::ImageManager::setDefaultManager(nullptr);
        AIScreenTest::TearDown();
        cutout::CoreMLManager::setFaceDetector(nullptr);
        testing::setReachable(true);
    }

    // Makes a new service on each call and keeps it in `service`, so a test can question the very
    // service its page uses. A second call replaces the first one's service there.
    CartoonProgressViewController::Environment environment() {
        service = makeService<CartoonProfileServices>();
        return {service, maskSource};
    }
    // Scripts the reply and also publishes a red image at the path it names. Scripting the reply
    // alone leaves the download with nothing to fetch, which is how the time-out test makes it
    // fail.
    void answerCartoon(const std::string& path = "c/cartoon.png") {
        server.script(CartoonProfileServices::kFunctionName,
                      {200, reply(R"({"image_url":")" + path + R"("})")});
        publishImage(path, *solid(32, 32, 255, 0, 0));
    }
    // The waiting page on the photo, presented from the plain root.
    void openPage(std::optional<std::string> style = "style_a") {
        // environment() runs while the arguments are evaluated, so `service` is already the page's
        // own when show() begins.
        page = CartoonProgressViewController::show(
            *root, photo, std::move(style),
            [this](auto cartoon, auto cutout, auto mask) {
                handOvers.push_back({cartoon, cutout, mask});
            },
            environment());
        runTurns(2);
    }
    std::string text() const { return page->messageLabel->text(); }
    // The emoji is joined on after the lookup and isn't part of the translated string, so the
    // check holds whatever language is loaded.
    static std::string expected(const char* key, const char* emoji) {
        return foundation::LanguageUtil::stringWithKey(key) + emoji;
    }
    std::size_t cartoonRequests() const {
        return server.requests(CartoonProfileServices::kFunctionName).size();
    }
    // Lets the texts run and waits for the server's answer to come back as a failure page.
    std::shared_ptr<CartoonResultViewController> failurePage() {
        // Failures of a running job appear as a child of the waiting page and are not presented,
        // hence the search among its children. The result is null before a failure and again after
        // Try Again has removed the page.
        for (const auto& child : page->children()) {
            if (auto result = std::dynamic_pointer_cast<CartoonResultViewController>(child))
                return result;
        }
        return nullptr;
    }
    bool untilFailurePage() {
        return runUntil([&] { return failurePage() != nullptr; }, 20);
    }

    std::shared_ptr<media::FakeFaceDetector> detector{std::make_shared<media::FakeFaceDetector>()};
    std::shared_ptr<FakeMaskSource> maskSource{std::make_shared<FakeMaskSource>()};
    std::shared_ptr<CartoonProfileServices> service;
    std::shared_ptr<gfx::Image> photo;
    // Set by openPage and left null by the picker tests, so text(), failurePage() and
    // untilFailurePage() may be called only after openPage.
    std::shared_ptr<CartoonProgressViewController> page;
    std::shared_ptr<photos::PhotoPickerViewController> picker;
    std::vector<HandOver> handOvers;
};

// Probes just before and at each change: the first text still stands at 1.4 and has gone at 1.5,
// and the request is absent at 2.9 and follows once the third text starts at 3.0.
TEST_F(CartoonFlowTest, TheTextsChangeEveryOneAndAHalfSecondsAndTheRequestFollowsTheThird) {
    answerCartoon();
    openPage();
    EXPECT_EQ(text(), expected("cartoon_loading_desc1", "\U0001F60D"));
    // Each text's emoji draws.
    const auto drawn = [&] { return testkit::textsWithMissingGlyphs(*page->view()); };
    EXPECT_EQ(drawn(), std::vector<std::string>{});
    EXPECT_EQ(page->imageView->image(), ui::ImageAssets::named("cartoon_placeholder"));
    EXPECT_EQ(contents("CartoonPV"), std::vector<std::string>{"ProcessPage"});
    advance(1.4);
    EXPECT_EQ(text(), expected("cartoon_loading_desc1", "\U0001F60D"));
    advance(0.1);
    EXPECT_EQ(text(), expected("cartoon_loading_desc2", "\U0001F389"));
    EXPECT_EQ(drawn(), std::vector<std::string>{});
    advance(1.4);
    // Gives a request sent too early the chance to show up, otherwise the zero counts below would
    // prove little.
    runTurns(3);
    EXPECT_EQ(cartoonRequests(), 0u);
    EXPECT_TRUE(server.uploadRequests().empty());
    advance(0.1);
    EXPECT_EQ(text(), expected("cartoon_loading_desc3", "\U0001F381"));
    EXPECT_EQ(drawn(), std::vector<std::string>{});
    // The request reaches the server some time after the text changes, so it is waited for and not
    // checked at once.
    ASSERT_TRUE(runUntil([&] { return cartoonRequests() == 1; }, 20));
    EXPECT_EQ(server.requests(CartoonProfileServices::kFunctionName)[0].field("style_name"), "style_a");
}

TEST_F(CartoonFlowTest, NoFaceShowsTheDetectFailureWhoseButtonGoesBackToThePicker) {
    detector->setFaces({});
    openPage();
    // Two text changes of 1.5 each bring up the third text, after which the job starts.
    advance(1.5);
    advance(1.5);
    ASSERT_TRUE(untilFailurePage());
    auto failure = failurePage();
    runTurns(2);
    EXPECT_EQ(failure->type, CartoonHandleStatus::detectEmpty);
    EXPECT_EQ(failure->view()->frame(), page->view()->bounds());
    EXPECT_EQ(failure->messageLabel->text(),
              foundation::LanguageUtil::stringWithKey("cartoon_loading_failed_desc1"));
    EXPECT_EQ(failure->imageView->image(), ui::ImageAssets::named("cartoon_detect_empty"));
    EXPECT_FALSE(failure->button->isHidden());
    EXPECT_EQ(failure->button->title(ui::ControlState::Normal), "Change Photo");
    // Faces are looked for before anything is sent, so a photo without one costs no upload.
    EXPECT_TRUE(server.uploadRequests().empty());
    ASSERT_TRUE(snapshot(testing::snapshotFile("cartoon_failure_detect_empty")));
    tap(*failure->button);
    settle();
    // The button sits on the child page but closes the whole waiting page, leaving the root with
    // nothing presented.
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// The server names an image that was never published, so the service uses up its download tries
// and the page reports a time-out.
TEST_F(CartoonFlowTest, ATimeOutOffersTryAgainWhichRestartsTheTextsAndTheRequest) {
    server.script(CartoonProfileServices::kFunctionName, {200, reply(R"({"image_url":"c/late.png"})")});
    // Counted before the page starts the job: its first attempt may come before the page is open.
    const auto before = server.downloadRequests().size();
    openPage();
    advance(1.5);
    advance(1.5);
    // Each round waits for the next download to reach the server, then for the service to begin
    // its pause, and only then moves the clock. Advancing earlier would spend the time before the
    // pause had started, and the loop would stall. With `before` at 0, round 2 needs two downloads
    // in all.
    for (int attempt = 1; attempt <= CartoonProfileServices::kDownloadTries; ++attempt) {
        ASSERT_TRUE(runUntil([&] { return server.downloadRequests().size() >= before + attempt; }, 20));
        ASSERT_TRUE(runUntil([&] { return service->isWaitingToDownload(); }, 20));
        advance(3);
    }
    ASSERT_TRUE(untilFailurePage());
    auto failure = failurePage();
    runTurns(2);
    EXPECT_EQ(failure->type, CartoonHandleStatus::networkTimeout);
    EXPECT_EQ(failure->messageLabel->text(),
              foundation::LanguageUtil::stringWithKey("cartoon_loading_failed_desc2"));
    EXPECT_EQ(failure->imageView->image(), ui::ImageAssets::named("cartoon_network_unavailable"));
    EXPECT_EQ(failure->button->title(ui::ControlState::Normal), "Try Again");
    ASSERT_TRUE(snapshot(testing::snapshotFile("cartoon_failure_timeout")));

    // The new answer must be scripted before the tap, since the tap starts the run that will use
    // it. This time the image is published as well.
    answerCartoon("c/again.png");
    tap(*failure->button);
    EXPECT_FALSE(failurePage());
    EXPECT_EQ(text(), expected("cartoon_loading_desc1", "\U0001F60D"));
    // The texts start over from zero: at 2.9 the count is still the 1 request of the failed run,
    // and the last 0.1 brings the second.
    advance(1.5);
    advance(1.4);
    runTurns(3);
    EXPECT_EQ(cartoonRequests(), 1u);
    advance(0.1);
    ASSERT_TRUE(runUntil([&] { return cartoonRequests() == 2; }, 20));
    // One hand-over in total also shows that the timed-out run delivered none.
    ASSERT_TRUE(runUntil([&] { return handOvers.size() == 1; }, 20));
}

TEST_F(CartoonFlowTest, AnInvalidTokenShowsUnavailableWithoutAButton) {
    // The HTTP answer is a plain 200 and the failure lies in the body's status, so the page must
    // judge by the body.
    server.script(CartoonProfileServices::kFunctionName, {200, R"({"status":"107","data":{}})"});
    openPage();
    advance(1.5);
    advance(1.5);
    ASSERT_TRUE(untilFailurePage());
    auto failure = failurePage();
    runTurns(2);
    EXPECT_EQ(failure->type, CartoonHandleStatus::networkUnavailable);
    // The network answered: what failed is the service, not the network.
    EXPECT_EQ(failure->messageLabel->text(), foundation::LanguageUtil::stringWithKey("went_wrong") + "\n" +
                                                 foundation::LanguageUtil::stringWithKey("please_try_again"));
    EXPECT_TRUE(failure->button->isHidden());
    ASSERT_TRUE(snapshot(testing::snapshotFile("cartoon_failure_unavailable")));
    // Its close takes the waiting page away.
    failure->close();
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(CartoonFlowTest, WithoutAMaskNothingIsHandedOverAndThePageStays) {
    answerCartoon();
    // Set before the page opens, because the mask source reads it at the moment it is asked.
    maskSource->giveMask = false;
    openPage();
    advance(1.5);
    advance(1.5);
    // The cartoon, 32 pixels wide, still replaces the placeholder although its mask will be
    // missing.
    ASSERT_TRUE(runUntil(
        [&] { return page->imageView->image() && page->imageView->image()->pixelWidth() == 32; }, 20));
    // Waiting for the "AICutout" entry makes sure the flow got as far as the cut-out before the
    // test claims that nothing was handed over. The emptiness check comes first because back() on
    // an empty vector is undefined.
    ASSERT_TRUE(runUntil(
        [&] {
            return !contents("CartoonProcess").empty() && contents("CartoonProcess").back() == "AICutout";
        },
        20));
    runTurns(3);
    settle();
    EXPECT_TRUE(handOvers.empty());
    EXPECT_EQ(root->presentedViewController(), page.get());
}

// ---- Through the picker --------------------------------------------------------------------------------

class CartoonPickerTest : public CartoonFlowTest {
protected:
    void SetUp() override {
        CartoonFlowTest::SetUp();
        // A file left from an earlier test could already hold the guide-shown flag, and the guide
        // would then never appear.
        std::filesystem::remove(home / "CartoonDefaults.json");
        defaults = std::make_unique<core::UserDefaults>(home / "CartoonDefaults.json");
        std::filesystem::create_directories(home / "Photos");
        authorizer->setAnswer(media::PhotoAuthorizationStatus::Authorized);
        library = media::PhotoLibrary::create(home / "Photos", authorizer);
        images = std::make_shared<media::FolderImageManager>(library);
        media::ImageManager::setDefaultManager(images);
        // The hook calls environment() anew for each page, so `service` belongs to the page opened
        // last.
        CartoonPicker::installHooks([this] { return environment(); }, defaults.get());
    }
    // May be called repeatedly in one test: each call builds a new picker and navigation
    // controller over the same defaults, which is how the once-only guide is tested.
    void openPicker(std::optional<std::string> style) {
        picker = ui::make<photos::PhotoPickerViewController>(photos::PhotoPickerViewController::Environment{
            photos::PhotoManager::create(library, images), camera, defaults.get()});
        // Has to be set before the push, since whether the guide shows on opening depends on it.
        picker->cartoon = std::move(style);
        picker->pickerComplete = [this](photos::PhotoPickerViewController& from, auto image, auto cutout,
                                        bool isSample) {
            // Read inside the callback to record whether the picker already counted the image as
            // sent when it handed it over. Checking after the callback couldn't tell the order.
            sentBefore = from.hasSendImage();
            handOvers.push_back({image, cutout ? cutout->first : nullptr, cutout ? cutout->second : nullptr});
            samples.push_back(isSample);
        };
        auto navigation = ui::make<ui::NavigationController>(ui::make<ui::ViewController>());
        navigation->setNavigationBarHidden(true, false);
        present(navigation);
        navigation->pushViewController(picker, false);
        settle();
    }
    // Looks at the picker's own presentation first and then at its navigation controller's, so a
    // test needn't know which of the two presented the page. Needs openPicker to have run.
    ui::ViewController* presented() const {
        if (auto* own = picker->presentedViewController())
            return own;
        return picker->navigationController()->presentedViewController();
    }

    // The picker and the hooks hold this as a bare pointer. Derived members are destroyed before
    // base ones, so TearDown drops both while it still exists.
    std::unique_ptr<core::UserDefaults> defaults;
    std::shared_ptr<media::FakePhotoAuthorizer> authorizer{std::make_shared<media::FakePhotoAuthorizer>()};
    std::shared_ptr<media::FakeCamera> camera{std::make_shared<media::FakeCamera>()};
    std::shared_ptr<media::PhotoLibrary> library;
    std::shared_ptr<media::FolderImageManager> images;
    // Grows in step with handOvers in the picker tests: samples[i] belongs to handOvers[i].
    std::vector<bool> samples;
    bool sentBefore{false};
};

TEST_F(CartoonPickerTest, ASuccessHandsTheCartoonItsCutOutAndTheMaskToThePicker) {
    answerCartoon();
    openPicker("style_a");
    picker->handlePickedImage(photo, false);
    runTurns(2);
    // The cast gives null both when nothing is presented and when another page is, so the
    // assertion below covers either case.
    auto* progress = dynamic_cast<CartoonProgressViewController*>(presented());
    ASSERT_TRUE(progress);
    advance(1.5);
    advance(1.5);
    ASSERT_TRUE(runUntil([&] { return handOvers.size() == 1; }, 20));
    const auto& handed = handOvers[0];
    ASSERT_TRUE(handed.cartoon && handed.cutout && handed.mask);
    EXPECT_EQ(handed.cartoon->pixelWidth(), 32);
    // At x = 28 the cartoon is red while mask and cut-out are clear, and at x = 3 both are opaque,
    // so the cut-out really follows the mask.
    EXPECT_TRUE(testkit::near(testkit::pixelAt(*handed.cartoon, 28, 5), {255, 0, 0, 255}));
    EXPECT_EQ(testkit::pixelAt(*handed.mask, 28, 5).a, 0);
    EXPECT_EQ(testkit::pixelAt(*handed.mask, 3, 5).a, 255);
    EXPECT_EQ(testkit::pixelAt(*handed.cutout, 28, 5).a, 0) << "the cut-out is the cartoon masked";
    EXPECT_EQ(testkit::pixelAt(*handed.cutout, 3, 5).a, 255);
    EXPECT_EQ(samples, std::vector<bool>{false});
    EXPECT_TRUE(sentBefore);
    EXPECT_TRUE(picker->hasSendImage());
    settle();
    EXPECT_EQ(presented(), nullptr) << "the page closed";
}

TEST_F(CartoonPickerTest, APickWhileOfflineShowsTheUnavailablePageInstead) {
    openPicker("style_a");
    // Goes offline after the picker has opened, so it is the pick itself that meets the missing
    // network.
    testing::setReachable(false);
    picker->handlePickedImage(photo, false);
    runTurns(2);
    auto* failure = dynamic_cast<CartoonResultViewController*>(presented());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->type, CartoonHandleStatus::networkUnavailable);
    EXPECT_EQ(failure->messageLabel->text(),
              foundation::LanguageUtil::stringWithKey("network_unavailable_topic"));
    // Here the failure page is presented in its own right, with no waiting page around it, so it
    // is found through presented() and not failurePage().
    EXPECT_EQ(failure->showType, CartoonResultViewController::ShowType::present);
    EXPECT_EQ(failure->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    EXPECT_TRUE(failure->button->isHidden());
    failure->close();
    settle();
    EXPECT_EQ(presented(), nullptr);
    EXPECT_TRUE(server.uploadRequests().empty());
}

TEST_F(CartoonPickerTest, TheGuideShowsOnlyOnTheFirstOpeningWithAStyle) {
    int guides = 0;
    // A plain controller takes the guide's place, and the counter shows how often one was asked
    // for.
    AIRoutes::shared().makeCartoonGuide = [&guides] {
        ++guides;
        return ui::make<ui::ViewController>();
    };
    // A style of nothing but white space counts as no style: no guide is made and the flag stays
    // unset, so the next opening still counts as the first.
    openPicker(" \n ");
    EXPECT_EQ(guides, 0);
    EXPECT_FALSE(defaults->boolForKey(CartoonPicker::kGuideShownKey).value_or(false));
    openPicker("style_a");
    EXPECT_EQ(guides, 1);
    ASSERT_TRUE(presented());
    EXPECT_EQ(presented()->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
    EXPECT_TRUE(defaults->boolForKey(CartoonPicker::kGuideShownKey).value_or(false));
    // A new picker over the same defaults finds the stored flag, so the count stays at 1.
    openPicker("style_a");
    EXPECT_EQ(guides, 1);
}

TEST_F(CartoonPickerTest, FromStartUpTheFirstCartoonOpeningPresentsThePhotoGuide) {
    // Both registrations come before the picker opens, so that the guide is the real one and not a
    // plain controller.
    help::registerInterfaces();
    registerStartup();
    // Start-up installs the hooks over the standard defaults; this picker keeps its own.
    CartoonPicker::installHooks([this] { return environment(); }, defaults.get());
    openPicker("style_a");
    auto* guide = dynamic_cast<help::CartoonGuideViewController*>(presented());
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
    EXPECT_EQ(guide->titleLabel->text(), foundation::LanguageUtil::stringWithKey("best_profile"));
    EXPECT_TRUE(defaults->boolForKey(CartoonPicker::kGuideShownKey).value_or(false));
    tap(*guide->button);
    settle();
    EXPECT_EQ(presented(), nullptr);
    // Closing the guide must leave the picker on top of its navigation stack, ready for a pick.
    EXPECT_EQ(picker->navigationController()->topViewController(), picker.get()) << "the picker stays";
    openPicker("style_a");
    EXPECT_EQ(presented(), nullptr) << "once only";
}

} // namespace
} // namespace ai
