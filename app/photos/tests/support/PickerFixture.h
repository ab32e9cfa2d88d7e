/*
 * Runs a real photo picker against a temporary folder and keeps what it hands back. The
 * constructor and destructor set and clear process-wide state, such as the shared ads, around each
 * test. Between them a test calls makePicker() and then show(), or start() for both, and
 * afterwards reads the grid, taps items and looks in picks. The library, image manager and photo
 * manager are built on one another in makePicker(), so the helpers that reach through the picker
 * need it to have run.
 */
#pragma once

#include <photos/Interfaces.h>
#include <photos/PhotoAlbumView.h>
#include <photos/PhotoManager.h>
#include <photos/PhotoPickerViewCell.h>
#include <photos/PhotoPickerViewController.h>

#include <foundation/Interfaces.h>

#include <media/FakeCamera.h>
#include <media/FakePhotoAuthorizer.h>
#include <media/FolderImageManager.h>
#include <media/ImageManager.h>
#include <media/PhotoLibrary.h>

#include <ui/CollectionView.h>
#include <ui/ImageView.h>
#include <ui/NavigationController.h>
#include <ui/ProgressHUD.h>

#include <core/UserDefaults.h>

#include <services/Ads.h>
#include <services/RecordingAds.h>

#include <testkit/PhotoFolder.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace photos::testing {

// Made on the first call and kept until the process ends, so the tests of one program share a
// single folder.
inline const testkit::TemporaryFolder& home() {
    static const testkit::TemporaryFolder folder = testkit::TemporaryFolder::asHome();
    return folder;
}

// What the picker's completions received.
struct Picks {
    struct Pick {
        PhotoPickerViewController::Image image;
        // Empty when the completion came without a cutout.
        std::optional<PhotoPickerViewController::CutoutPair> cutout;
        bool isSample{false};
        std::optional<gfx::Rect> face;
    };
    // One entry per completion, in the order they arrived.
    std::vector<Pick> picks;
};

// A picker over a temporary photo folder (the shared five-photo sample unless a test writes its own
// before start()), with scripted access and camera, inside a navigation controller.
class PickerTest : public testkit::ScreenTest {
protected:
    // The members are already built when this body runs, so the authorizer and ads can be set up
    // here, before any picker exists.
    PickerTest() {
        (void)home();
        foundation::registerInterfaces();
        photos::registerInterfaces();
        authorizer->setAnswer(media::PhotoAuthorizationStatus::Authorized);
        // The banner fills at once (the local ad service never does, and then reaches for remote settings).
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);
    }

    // Hooks, the default image manager and the shared ads outlive the fixture object, so they are
    // reset here; otherwise the next test in the process would start with this one's.
    ~PickerTest() override {
        ui::ProgressHUD::dismiss();
        PhotoPickerViewController::hooks() = {};
        media::ImageManager::setDefaultManager(nullptr);
        services::Ads::setShared(nullptr);
    }

    // Makes the picker (settings may be changed before present()).
    std::shared_ptr<PhotoPickerViewController> makePicker() {
        // Each step feeds the next: the library reads root() with the scripted access, the image
        // manager works over that library, and the photo manager takes both.
        library = media::PhotoLibrary::create(root(), authorizer);
        images = std::make_shared<media::FolderImageManager>(library);
        media::ImageManager::setDefaultManager(images);
        manager = PhotoManager::create(library, images);
        // The picker gets a plain pointer to defaults, which is declared before picker and so is
        // destroyed after the fixture lets go of it.
        picker = ui::make<PhotoPickerViewController>(
            PhotoPickerViewController::Environment{manager, camera, &defaults});
        // This completion carries no face, so that field is left empty. The callback writes into
        // the fixture and must not run after it is gone.
        picker->pickerComplete = [this](PhotoPickerViewController&, auto image, auto cutout, bool isSample) {
            picks.picks.push_back({std::move(image), std::move(cutout), isSample, std::nullopt});
        };
        return picker;
    }

    // Presents the picker in a navigation controller and waits for the first load.
    void show() {
        // A blank root screen lies under the picker, so the picker is a pushed screen with
        // something to go back to.
        navigation = ui::make<ui::NavigationController>(ui::make<ui::ViewController>());
        // The app's screens draw their own top bars.
        navigation->setNavigationBarHidden(true, false);
        present(navigation);
        navigation->pushViewController(picker, false);
        settle();
        // A failed assertion returns from show() alone; the calling test carries on unless it
        // checks for the failure itself.
        ASSERT_TRUE(runUntil([&] { return picker->isFinishedLoad(); }));
        settle();
    }

    // For tests that change no picker settings; the others call the two steps themselves.
    void start() {
        makePicker();
        show();
    }

    const std::filesystem::path& root() const { return folder.root(); }

    // Needs makePicker() first, as picker is null until then.
    ui::CollectionView& grid() { return *picker->collectionView; }
    int itemCount() { return grid().numberOfItems(0); }
    // Null when the grid has no cell for the item or the cell is of another type, so check it
    // before use.
    PhotoPickerViewCell* cell(int item) {
        return dynamic_cast<PhotoPickerViewCell*>(grid().cellForItem(ui::IndexPath::forItem(item, 0)));
    }
    // Taps the item (scrolled into view first).
    void tapItem(int item) {
        // The lookup below can give null for an item that has no cell, hence the scroll and two
        // turns before it.
        grid().scrollToItem(ui::IndexPath::forItem(item, 0), ui::CollectionView::Top, false);
        runTurns(2);
        auto* shown = cell(item);
        ASSERT_NE(shown, nullptr) << "item " << item;
        tap(*shown);
    }
    // The text must match the whole status, and a HUD that is still current but no longer visible
    // does not count.
    bool hudShows(const std::string& text) {
        auto hud = ui::ProgressHUD::current();
        return ui::ProgressHUD::isVisible() && hud && hud->status() == text;
    }

    testkit::SamplePhotoFolder folder;
    // Declared before defaults, whose file path is built from it.
    testkit::TemporaryFolder defaultsFolder;
    core::UserDefaults defaults{defaultsFolder.path() / "defaults.json"};
    std::shared_ptr<media::FakePhotoAuthorizer> authorizer = std::make_shared<media::FakePhotoAuthorizer>();
    std::shared_ptr<media::FakeCamera> camera = std::make_shared<media::FakeCamera>();
    std::shared_ptr<media::PhotoLibrary> library;
    std::shared_ptr<media::ImageManager> images;
    std::shared_ptr<PhotoManager> manager;
    std::shared_ptr<PhotoPickerViewController> picker;
    std::shared_ptr<ui::NavigationController> navigation;
    Picks picks;
    std::shared_ptr<services::RecordingAds> ads = std::make_shared<services::RecordingAds>();
};

} // namespace photos::testing
