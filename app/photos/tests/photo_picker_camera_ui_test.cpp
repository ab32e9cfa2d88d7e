/*
 * Drives the photo picker through the camera cell at item 0, the long-press menu and the image
 * preview. The camera tests script a fake camera (devices, status, answers) before the picker
 * starts, tap the cell, and run the main loop until a capture screen, an alert or a pick can be
 * checked. Captured and library photos both arrive in the fixture's `picks`. The menu test asks
 * the picker for its configuration directly instead of imitating a long press, and the last test
 * swaps the default image manager so that it knows on which turn each answer comes.
 */
#include "support/PickerFixture.h"

#include <photos/ImagePreviewViewController.h>

#include <foundation/LanguageUtil.h>

#include <media/ImageResultInfo.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Application.h>
#include <ui/ContextMenuConfiguration.h>
#include <ui/Control.h>
#include <ui/Menu.h>
#include <ui/MenuAction.h>

#include <gfx/Image.h>

namespace photos::testing {
namespace {

using Status = media::Camera::AuthorizationStatus;

// Left half red, right half blue, stored turned: shown upright it is `width` × `height` with the red
// half on the left.
PhotoPickerViewController::Image sidewaysPhoto(int width, int height) {
    // Stored as the upright picture turned 90° counter-clockwise; Right turns it back.
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 255);
    for (int y = 0; y < width; ++y) // stored rows: the upright columns, right to left
        for (int x = 0; x < height; ++x) {
            // For a 40 × 60 photo the buffer is 60 wide and 40 tall. Stored row 0 is upright
            // column 39 (blue) and row 39 is column 0 (red); the colour changes between rows 19
            // and 20, and each stored row has a single colour.
            const int uprightX = width - 1 - y;
            auto* p = pixels.data() + (std::size_t(y) * height + x) * 4;
            const bool red = uprightX < width / 2;
            p[0] = red ? 230 : 20;
            p[1] = 20;
            p[2] = red ? 20 : 230;
        }
    // Width and height are swapped on purpose: a stored row is `height` pixels long, the same
    // stride the loop above writes with.
    auto stored = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, height, width, std::move(pixels), true);
    return stored->withScale(1, gfx::Image::Orientation::Right);
}

class CameraTest : public PickerTest {
protected:
    // The application object is shared between tests and the handler captures this fixture, so it
    // is replaced with an empty one before `openedURLs` goes away.
    ~CameraTest() override { ui::Application::shared().setSchemeHandler("app-settings", {}); }

    void SetUp() override {
        ui::Application::shared().setSchemeHandler("app-settings", [this](const std::string& url) {
            openedURLs.push_back(url);
            return true;
        });
    }

    // Null when nothing is presented and also when the presented controller is not an alert, so
    // tests can use it both to wait for the alert and to check that it has left.
    ui::AlertController* alert() {
        return dynamic_cast<ui::AlertController*>(navigation->presentedViewController());
    }

    std::vector<std::string> openedURLs;
};

TEST_F(CameraTest, FirstUseAsksThenTheCapturedPhotoArrivesUpright) {
    camera->setDevices({media::Camera::Device::Rear});
    camera->scriptAnswers({Status::Authorized});
    start();
    tapItem(0);
    ASSERT_TRUE(runUntil([&] { return !camera->captureControllers().empty(); }));
    settle();
    EXPECT_EQ(camera->requestCount(), 1);
    // Kept past the pick, so the same controller can be asked afterwards whether it is still
    // presented.
    auto capture = camera->captureControllers().back();
    EXPECT_NE(capture->presentingViewController(), nullptr);

    ASSERT_TRUE(camera->finishCapture(sidewaysPhoto(40, 60)));
    ASSERT_TRUE(runUntil([&] { return !picks.picks.empty(); }));
    settle();
    EXPECT_EQ(capture->presentingViewController(), nullptr);
    // The turn must be applied to the pixels, not just passed on as a flag: the 60 × 40 buffer
    // comes out as 40 × 60 with orientation Up. The samples at x = 5 and x = 35 lie well to either
    // side of the colour edge at x = 20.
    const auto& photo = *picks.picks[0].image;
    EXPECT_EQ(photo.orientation(), gfx::Image::Orientation::Up);
    EXPECT_EQ(photo.pixelWidth(), 40);
    EXPECT_EQ(photo.pixelHeight(), 60);
    EXPECT_TRUE(testkit::pixelNear(photo, 5, 30, {230, 20, 20, 255}));
    EXPECT_TRUE(testkit::pixelNear(photo, 35, 30, {20, 20, 230, 255}));
    EXPECT_FALSE(picks.picks[0].isSample);
}

TEST_F(CameraTest, RefusedOrUndecidedAccessShowsThePermissionAlert) {
    struct Case {
        Status status;
        std::vector<Status> answers;
        int requests;
    };
    // Each row gives the status before the tap, the answers the system will return in turn, and
    // how many questions that must cost. A settled refusal costs none, since asking again could
    // not change it.
    const Case cases[] = {
        {Status::Denied, {}, 0},
        {Status::Restricted, {}, 0},
        {Status::NotDetermined, {Status::Denied}, 1},
        // Still undecided after a second question: no third one.
        {Status::NotDetermined, {Status::NotDetermined, Status::NotDetermined}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.status));
        // A new camera for each case starts the request count and the list of capture controllers
        // from nothing; it has to be in place before start() builds the picker.
        auto fresh = std::make_shared<media::FakeCamera>();
        camera = fresh;
        camera->setDevices({media::Camera::Device::Rear, media::Camera::Device::Front});
        camera->setStatus(c.status);
        camera->scriptAnswers(c.answers);
        openedURLs.clear();
        start();
        tapItem(0);
        ASSERT_TRUE(runUntil([&] { return alert() != nullptr; }));
        settle();
        EXPECT_EQ(camera->requestCount(), c.requests);
        EXPECT_TRUE(camera->captureControllers().empty());
        EXPECT_EQ(alert()->title(), "Allow Corvane to access Camera");
        EXPECT_EQ(alert()->message(), "");
        // Must hold before the indexing below: the actions are then read by position, Cancel
        // first.
        ASSERT_EQ(alert()->actions().size(), 2u);
        EXPECT_EQ(alert()->actions()[0]->title(), "Cancel");
        EXPECT_EQ(alert()->actions()[0]->style(), ui::AlertAction::Style::Cancel);
        EXPECT_EQ(alert()->actions()[1]->title(), "Allow");
        auto* allow = alert()->controlFor(*alert()->actions()[1]);
        ASSERT_NE(allow, nullptr);
        tap(*allow);
        settle(); // the alert leaves, then its action runs
        EXPECT_EQ(alert(), nullptr);
        // Exactly one URL, recorded by the handler from SetUp; the list was cleared at the start
        // of this case, so an earlier case cannot satisfy the check.
        EXPECT_EQ(openedURLs, std::vector<std::string>{ui::Application::openSettingsURLString});
        // start() runs again in the next case, so the old picker and navigation are dropped and a
        // plain controller takes the screen first.
        picker.reset();
        navigation.reset();
        present(ui::make<ui::ViewController>());
        settle();
    }
}

TEST_F(CameraTest, WithoutACameraTheCameraCellDoesNothing) {
    // Access is already granted, so no question or permission alert is due, and the absence of a
    // device alone has to stop the tap.
    camera->setStatus(Status::Authorized);
    start();
    tapItem(0);
    settle();
    EXPECT_EQ(camera->requestCount(), 0);
    EXPECT_TRUE(camera->captureControllers().empty());
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_TRUE(picks.picks.empty());
}

// ---- Preview ---------------------------------------------------------------------------------------------

TEST_F(PickerTest, TheLongPressMenuPreviewsAndPicksLikeATap) {
    start();
    // Item 0 is the camera cell, which has nothing to preview. Items count from 0, so itemCount()
    // in the next check is one past the last.
    EXPECT_EQ(picker->contextMenuConfigurationForItem(grid(), ui::IndexPath::forItem(0, 0), {}), nullptr);
    EXPECT_EQ(picker->contextMenuConfigurationForItem(grid(), ui::IndexPath::forItem(itemCount(), 0), {}),
              nullptr);

    // A sample previews its bundle image and never asks the library.
    auto sample = picker->contextMenuConfigurationForItem(grid(), ui::IndexPath::forItem(1, 0), {});
    ASSERT_NE(sample, nullptr);
    auto samplePreview = std::dynamic_pointer_cast<ImagePreviewViewController>(sample->previewProvider()());
    ASSERT_NE(samplePreview, nullptr);
    ASSERT_NE(samplePreview->image, nullptr);
    EXPECT_FALSE(samplePreview->asset);
    samplePreview->loadViewIfNeeded();
    EXPECT_EQ(samplePreview->preferredContentSize(), samplePreview->image->size());

    // The newest photo (30 × 40, portrait) previews taller than wide, without the HUD.
    const int newest = 1 + int(picker->builtInImages().size());
    auto photo = picker->contextMenuConfigurationForItem(grid(), ui::IndexPath::forItem(newest, 0), {});
    ASSERT_NE(photo, nullptr);
    auto photoPreview = std::dynamic_pointer_cast<ImagePreviewViewController>(photo->previewProvider()());
    ASSERT_NE(photoPreview, nullptr);
    ASSERT_TRUE(photoPreview->asset);
    EXPECT_EQ(photoPreview->asset->localIdentifier, *cell(newest)->localIdentifier);
    photoPreview->view()->setFrame({0, 0, 300, 300});
    photoPreview->loadViewIfNeeded();
    ASSERT_TRUE(runUntil([&] { return photoPreview->imageView->image() != nullptr; }));
    EXPECT_FALSE(ui::ProgressHUD::isVisible());
    // The width stays that of the 300-point view and the height follows the photo's shape: 300 ×
    // 40 / 30 = 400.
    EXPECT_DOUBLE_EQ(photoPreview->preferredContentSize().width, 300);
    EXPECT_DOUBLE_EQ(photoPreview->preferredContentSize().height, 400);

    // The menu's one action picks the item.
    auto menu = photo->actionProvider()();
    EXPECT_EQ(menu.title, "");
    ASSERT_EQ(menu.children.size(), 1u);
    EXPECT_EQ(menu.children[0]->title(), foundation::LanguageUtil::stringWithKey("text_select"));
    // The handler is called directly, since the menu itself is never put on the screen. The pick
    // arrives later, hence the wait.
    menu.children[0]->handler()(*menu.children[0]);
    ASSERT_TRUE(runUntil([&] { return !picks.picks.empty(); }));
    EXPECT_FALSE(picks.picks[0].isSample);
    EXPECT_EQ(picks.picks[0].image->pixelHeight(), 40);
}

// Answers library requests as if the photo were only in the cloud: no image without network access;
// with it, the image on a later turn.
class CloudImageManager final : public media::ImageManager {
public:
    explicit CloudImageManager(std::shared_ptr<gfx::Image> image) : m_image(std::move(image)) {}
    // One entry for each request, in order, telling whether it allowed network access. Its length
    // also supplies the request identifiers, which therefore start at 1.
    std::vector<bool> networkRequests;

    media::ImageRequestID requestImage(const media::PhotoAsset&, gfx::Size, media::ImageContentMode,
                                       const media::ImageRequestOptions& options,
                                       ResultHandler handler) override {
        networkRequests.push_back(options.networkAccessAllowed);
        media::ImageResultInfo info;
        std::shared_ptr<const gfx::Image> image;
        if (options.networkAccessAllowed)
            image = m_image;
        else
            info.inCloud = true;
        // Even the refusal is answered through the main queue, never from inside requestImage, so
        // a caller has its request identifier before its handler runs. The lambda owns copies of
        // the image and info until then.
        core::DispatchQueue::main().async(
            [handler = std::move(handler), image, info] { handler(image, info); });
        return media::ImageRequestID(networkRequests.size());
    }
    // Cancelling does nothing here: an answer already queued is still delivered.
    void cancelImageRequest(media::ImageRequestID) override {}

private:
    std::shared_ptr<gfx::Image> m_image;
};

TEST_F(PickerTest, ACloudOnlyPhotoLoadsBehindTheBlockingHud) {
    start();
    // 20 × 10 pixels of 4 bytes each make the 800 bytes.
    auto image =
        gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 20, 10, std::vector<std::uint8_t>(800, 120), true);
    auto cloud = std::make_shared<CloudImageManager>(image);
    // Installed only once the picker is up, so the list checked below holds just the preview's two
    // requests.
    media::ImageManager::setDefaultManager(cloud);
    auto preview = ui::make<ImagePreviewViewController>();
    preview->asset = picker->allPhotos()->object(0);
    preview->view()->setFrame({0, 0, 300, 300});
    preview->loadViewIfNeeded();
    // This turn delivers the local refusal, upon which the preview asks again with network access
    // and shows the HUD. The second answer is queued for the following turn, so between the two
    // the HUD is up and the image still missing. Running more turns here would skip past that
    // state.
    runTurns(1);
    EXPECT_EQ(cloud->networkRequests, (std::vector<bool>{false, true}));
    ASSERT_TRUE(ui::ProgressHUD::isVisible());
    EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUD::MaskType::Clear);
    EXPECT_EQ(preview->imageView->image(), nullptr);
    runTurns(1);
    // Compares pointers: the preview shows the very image the manager handed out. Its height
    // follows as 300 × 10 / 20 = 150.
    EXPECT_EQ(preview->imageView->image(), image);
    EXPECT_DOUBLE_EQ(preview->preferredContentSize().height, 150);
    settle();
    EXPECT_FALSE(ui::ProgressHUD::isVisible());
}

} // namespace
} // namespace photos::testing
