// The create road as a user walks it, by taps on the headless screen: a second launch over a library of
// three photos, the create button, the newest photo, the cut-out, the editor and a saved picture in the
// library's "Corvane" album. The screens are the program's own (photos' routes for the save page).
#include "support/RoutesFixture.h"

#include <editor/EditViewController.h>
#include <editor/EditorRoutes.h>

#include <photos/Interfaces.h>
#include <photos/PhotoPickerViewCell.h>
#include <photos/SaveResultViewController.h>

#include <cutout/CutoutController.h>
#include <cutout/CutoutStyleModel.h>

#include <foundation/BaseButton.h>

#include <media/PhotoLibrary.h>

#include <gfx/ImageDecoder.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>

#include <testkit/PhotoFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace hometest;
using foundation::OperationEntry;
using Names = std::vector<std::string>;

// The program's photo library, in its own folder (the shared one is written by other test programs at the
// same time): three photos, the newest the largest, larger than the cutout screen takes.
const std::filesystem::path& photoLibrary() {
    static const std::filesystem::path root = [] {
        auto folder = programHome().path() / "Pictures";
        setenv("CORVANE_PHOTOS", folder.c_str(), 1);
        testkit::writePhoto(folder / "beach.jpg", {64, 48, testkit::year(2019), std::nullopt});
        testkit::writePhoto(folder / "park.jpg", {80, 60, testkit::year(2021), std::nullopt});
        testkit::writePhoto(folder / "street.jpg", {2400, 1200, testkit::year(2024), std::nullopt});
        return folder;
    }();
    return root;
}
const std::filesystem::path& s_photos = photoLibrary();

class CreateRoadByTaps : public RoutesTest {
protected:
    CreateRoadByTaps() {
        photos::registerRoutes();
        // The export-size hint of a first save is the editor's own business.
        standard().setBool("kHasShowResolution", true);
    }
    ~CreateRoadByTaps() override { editor::EditorRoutes::reset(); }

    std::vector<std::filesystem::path> albumFiles() const {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(media::PhotoLibrary::shared()->root() / "Corvane", error))
            files.push_back(entry.path());
        return files;
    }
    // The create button on the home screen, then the picker with its photos loaded.
    void openPicker() {
        ASSERT_TRUE(home && home->createButton());
        tap(*home->createButton());
        settle();
        ASSERT_EQ(stack(), (Names{"home", "picker"}));
        ASSERT_TRUE(runUntil([&] { return picker()->isFinishedLoad(); }));
        settle();
    }
};

TEST_F(CreateRoadByTaps, FromTheCreateButtonToAPictureInTheAlbum) {
    ASSERT_EQ(media::PhotoLibrary::shared()->root(), s_photos);
    const auto before = albumFiles().size();

    openPicker();
    tap(*picker()->backButton);
    settle();
    EXPECT_EQ(stack(), (Names{"home"})) << "back opens nothing";
    EXPECT_EQ(presentedName(), "");

    openPicker();
    // The camera and the samples come first, then the library's photos newest first.
    auto& grid = *picker()->collectionView;
    int newest = -1;
    int libraryPhotos = 0;
    for (int item = 0; item < grid.numberOfItems(0); ++item) {
        grid.scrollToItem(ui::IndexPath::forItem(item, 0), ui::CollectionView::Top, false);
        runTurns(1);
        auto* cell =
            dynamic_cast<photos::PhotoPickerViewCell*>(grid.cellForItem(ui::IndexPath::forItem(item, 0)));
        ASSERT_TRUE(cell) << item;
        if (!cell->localIdentifier)
            continue;
        ++libraryPhotos;
        if (newest < 0)
            newest = item;
    }
    EXPECT_EQ(libraryPhotos, 3);
    ASSERT_GE(newest, 0);
    grid.scrollToItem(ui::IndexPath::forItem(newest, 0), ui::CollectionView::Top, false);
    runTurns(2);
    auto* newestCell = grid.cellForItem(ui::IndexPath::forItem(newest, 0));
    ASSERT_TRUE(newestCell);
    tap(*newestCell);
    ASSERT_TRUE(runUntil([&] { return presentedName() == "CutoutController"; }));
    settle();

    EXPECT_EQ(stack(), (Names{"home", "picker"}));
    auto* cutoutScreen = dynamic_cast<cutout::CutoutController*>(presented());
    ASSERT_TRUE(cutoutScreen && cutoutScreen->data());
    const auto photo = cutoutScreen->data()->originalImage;
    ASSERT_TRUE(photo);
    // The newest photo (2400 × 1200), brought down to 2048 on its long side.
    EXPECT_EQ(photo->pixelWidth(), 2048);
    EXPECT_EQ(photo->pixelHeight(), 1024);
    EXPECT_FALSE(cutoutScreen->data()->isSample);
    // The automatic cut-out runs first, as the user waits for it.
    ASSERT_TRUE(untilCutOut(*cutoutScreen));

    // Done: the editor takes the cutout screen's place over the stack popped to home.
    tap(cutoutScreen->views().saveButton());
    ASSERT_TRUE(runUntil([&] { return presentedName() == "EditViewController"; }));
    settle();
    EXPECT_EQ(stack(), (Names{"home"}));
    auto* editorScreen = dynamic_cast<editor::EditViewController*>(presented());
    ASSERT_TRUE(editorScreen);
    EXPECT_EQ(editorScreen->from, OperationEntry::create);
    const auto* model = std::get_if<cutout::CutoutStyleModel>(&editorScreen->defaultData);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->originalImage, photo);
    ASSERT_TRUE(runUntil([&] { return !editorScreen->history().records().empty(); }));
    settle();

    // Save: the save page files the picture in the album.
    tap(*editorScreen->saveButton);
    settle();
    ASSERT_TRUE(editorScreen->navigationController());
    // The picture is drawn off the main thread: the save page follows once it is there.
    ASSERT_TRUE(runUntil([&] {
        return std::dynamic_pointer_cast<photos::SaveResultViewController>(
                   editorScreen->navigationController()->viewControllers().back()) != nullptr;
    }));
    ASSERT_TRUE(runUntil([&] { return albumFiles().size() == before + 1; }));
    settle();
    const auto files = albumFiles();
    ASSERT_EQ(files.size(), before + 1);
    auto saved = gfx::ImageDecoder::decodeFile(files.back());
    ASSERT_TRUE(saved);
    EXPECT_GT((*saved)->pixelWidth(), 0);
    EXPECT_TRUE(runUntil([&] { return editorScreen->history().pendingWrites() == 0; }));
}

} // namespace
