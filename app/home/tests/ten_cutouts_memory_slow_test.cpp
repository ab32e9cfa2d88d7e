// One run of the program making ten cutouts of 12-megapixel photos with the app's own segmentation models,
// each taken into the editor and saved, by taps on the headless screens as a user makes them. Each bound is
// held to the same run's first cutout, whose figures move with the machine as the later ones do: the peak
// of all ten stays within the first cutout's peak and the pictures of two more (cutouts that each kept their
// pictures once saved would pass that by the fourth), and once the screens are closed the resident
// memory comes back to within the same two cutouts' pictures of where it stood after the first. The
// figures of every step are printed for the benchmark notes (the product's budget is a peak of 1.3 GB).
#include "support/RoutesFixture.h"

#include <editor/EditViewController.h>
#include <editor/EditorRoutes.h>

#include <photos/Interfaces.h>
#include <photos/PhotoPickerViewCell.h>
#include <photos/SaveResultViewController.h>

#include <cutout/AICutout.h>
#include <cutout/CutoutController.h>

#include <foundation/BaseButton.h>

#include <OrlinSegmentation/SegMat.h>

#include <media/PhotoLibrary.h>

#include <gfx/FreedMemory.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>

#include <tesselo/resize.h>

#include <testkit/PeakMemory.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace hometest;

const std::filesystem::path kAstronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
constexpr int kCutouts = 10;
constexpr int kWidth = 4000, kHeight = 3000;
constexpr double kMiB = 1024.0 * 1024.0;
// What one cutout's pictures hold: the photo and the cut-out picture, 4 bytes a pixel each.
constexpr double kCutoutPictures = 2.0 * kWidth * kHeight * 4;
// The room the later cutouts have above the first: two cutouts' pictures (183 MiB; on a 15-core machine
// they took 89 MiB of it at their peak, and kept 77 MiB once home).
constexpr double kLaterRoom = 2 * kCutoutPictures;

// The program's photo library: ten photos of 4000 × 3000 as a camera leaves them (JPEG), each the
// astronaut's 512 × 384 band from a different row scaled up, so that no two photos are the same. Written
// before the photo library is first made (it reads its folder once); none when the astronaut is missing.
const std::vector<std::filesystem::path>& libraryPhotos() {
    static const std::vector<std::filesystem::path> files = [] {
        std::vector<std::filesystem::path> made;
        auto folder = programHome().path() / "Pictures";
        setenv("CORVANE_PHOTOS", folder.c_str(), 1);
        std::filesystem::create_directories(folder);
        auto small = gfx::ImageDecoder::decodeFile(kAstronaut).valueOr(nullptr);
        if (!small)
            return made;
        auto source = small->drawable();
        const int bandHeight = source->pixelWidth() * kHeight / kWidth;
        for (int photo = 0; photo < kCutouts; ++photo) {
            const int top = photo * (source->pixelHeight() - bandHeight) / (kCutouts - 1);
            std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
            TESSELO::resize_bilinear_c4(source->pixels().data() + std::size_t(top) * source->bytesPerRow(),
                                        pixels.data(), source->pixelWidth(), bandHeight,
                                        source->bytesPerRow(), kWidth, kHeight, kWidth * 4, 0);
            auto large = gfx::Image::fromBuffer(source->format(), kWidth, kHeight, std::move(pixels), true);
            auto jpeg = large ? gfx::ImageEncoder::jpeg(*large, 0.9) : std::nullopt;
            if (!jpeg)
                return std::vector<std::filesystem::path>();
            auto path = folder / ("astronaut-" + std::to_string(photo + 1) + ".jpg");
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg->data()), std::streamsize(jpeg->size()));
            made.push_back(path);
        }
        return made;
    }();
    return files;
}
const std::vector<std::filesystem::path>& s_photos = libraryPhotos();

double residentMiB() {
    return double(testkit::PeakMemory::resident()) / kMiB;
}

class TenCutouts : public RoutesTest {
protected:
    TenCutouts() {
        photos::registerRoutes();
        standard().setBool("kHasShowResolution", true);
        // A user who has seen the cutout screen's first tips: they would stay over its save button.
        standard().setBool(cutout::CutoutController::kHasShowCutoutGuide1, true);
        // A user who has rated the app: the rating prompt would stay over the save page.
        standard().setBool("kSaveRecommend", true);
        // The app's own segmentation, with the models beside the library, as the program has it.
        cutout::AICutout::setCoreMLManagerFactory({});
    }
    ~TenCutouts() override { editor::EditorRoutes::reset(); }

    // Resident memory at each step of one cutout, in MiB, and what the closed screens should have let go.
    struct Steps {
        double cutOut{0};
        double inEditor{0};
        double saved{0};
        double home{0};
        std::weak_ptr<ui::ViewController> cutoutScreen;
        std::weak_ptr<ui::ViewController> editorScreen;
    };

    // From home: the create button, `photo` in the picker, the automatic cutout, the editor, the save page,
    // and home again.
    void cutOutEditAndSave(const std::filesystem::path& photo, Steps& steps) {
        ASSERT_TRUE(home && home->createButton());
        tap(*home->createButton());
        settle();
        ASSERT_TRUE(runUntil([&] { return picker() && picker()->isFinishedLoad(); }));
        settle();
        auto& grid = *picker()->collectionView;
        ui::CollectionViewCell* photoCell = nullptr;
        for (int item = 0; item < grid.numberOfItems(0) && !photoCell; ++item) {
            grid.scrollToItem(ui::IndexPath::forItem(item, 0), ui::CollectionView::Top, false);
            runTurns(1);
            auto* cell =
                dynamic_cast<photos::PhotoPickerViewCell*>(grid.cellForItem(ui::IndexPath::forItem(item, 0)));
            if (cell && cell->localIdentifier &&
                media::PhotoLibrary::shared()->fileForAsset(*cell->localIdentifier) == photo)
                photoCell = cell;
        }
        ASSERT_TRUE(photoCell) << photo << " is not in the picker";
        tap(*photoCell);
        ASSERT_TRUE(runUntil([&] { return presentedName() == "CutoutController"; }));
        settle();
        auto* cutoutScreen = dynamic_cast<cutout::CutoutController*>(presented());
        ASSERT_TRUE(cutoutScreen);
        // The mask of the app's own models; the loading view goes on the screen's clock.
        ASSERT_TRUE(runUntil([&] { return cutoutScreen->aiCutout().quickAIImage() != nullptr; }, 600))
            << "no mask came from the segmentation (are the models built? run scripts/setup)";
        ASSERT_TRUE(untilCutOut(*cutoutScreen));
        steps.cutOut = residentMiB();
        steps.cutoutScreen = cutoutScreen->weakAs<ui::ViewController>();

        tap(cutoutScreen->views().saveButton());
        ASSERT_TRUE(runUntil([&] { return presentedName() == "EditViewController"; }, 120));
        settle();
        auto* editorScreen = dynamic_cast<editor::EditViewController*>(presented());
        ASSERT_TRUE(editorScreen);
        steps.editorScreen = editorScreen->weakAs<ui::ViewController>();
        ASSERT_TRUE(runUntil([&] { return !editorScreen->history().records().empty(); }));
        settle();
        steps.inEditor = residentMiB();

        tap(*editorScreen->saveButton);
        settle();
        ASSERT_TRUE(editorScreen->navigationController());
        std::shared_ptr<photos::SaveResultViewController> page;
        ASSERT_TRUE(runUntil(
            [&] {
                page = std::dynamic_pointer_cast<photos::SaveResultViewController>(
                    editorScreen->navigationController()->viewControllers().back());
                return page != nullptr;
            },
            120));
        settle();
        ASSERT_TRUE(runUntil([&] { return editorScreen->history().pendingWrites() == 0; }));
        steps.saved = residentMiB();
        const auto releases = gfx::FreedMemory::releases();
        tap(*page->homeButton);
        page.reset();
        settle();
        ASSERT_TRUE(runUntil([&] { return presented() == nullptr; }));
        settle();
        ASSERT_EQ(stack(), (std::vector<std::string>{"home"}));
        // What the closed screens freed goes back to the system off the main thread.
        ASSERT_TRUE(runUntil([&] { return gfx::FreedMemory::releases() > releases; }));
        steps.home = residentMiB();
    }
};

TEST_F(TenCutouts, PeakMemoryStaysWithinItsBudgetAndComesBackOnceTheScreensAreClosed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own memory makes the figures meaningless";
#endif
    if (!std::filesystem::exists(kAstronaut)) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << "missing " << kAstronaut << " (Debian package python3-skimage)";
        GTEST_SKIP() << "missing " << kAstronaut << " (Debian package python3-skimage)";
    }
    ASSERT_EQ(s_photos.size(), std::size_t(kCutouts));
    ASSERT_EQ(media::PhotoLibrary::shared()->root(), s_photos.front().parent_path());

    // From here on: the photos above were made by the test, not the program.
    const testkit::PeakMemory memory;
    std::printf("resident at the start %.0f MiB\n", residentMiB());
    double afterFirst = 0;
    double firstPeak = 0;
    for (int cutout = 1; cutout <= kCutouts; ++cutout) {
        SCOPED_TRACE("cutout " + std::to_string(cutout));
        Steps steps;
        cutOutEditAndSave(s_photos[std::size_t(cutout - 1)], steps);
        if (HasFatalFailure())
            return;
        std::printf(
            "cutout %2d: resident cut out %.0f, in the editor %.0f, saved %.0f, home %.0f; peak %.0f MiB\n",
            cutout, steps.cutOut, steps.inEditor, steps.saved, steps.home, double(memory.peak()) / kMiB);
        std::fflush(stdout);
        if (cutout == 1) {
            afterFirst = steps.home;
            firstPeak = double(memory.peak()) / kMiB;
        }
        // Back home, nothing holds the closed screens.
        EXPECT_TRUE(steps.cutoutScreen.expired()) << "the cutout screen outlives its closing";
        EXPECT_TRUE(steps.editorScreen.expired()) << "the editor outlives its closing";
    }
    // Ten cutouts, one model load.
    EXPECT_EQ(SegMat::seg_matting_load_count(), 1);
    const double peak = double(memory.peak()) / kMiB, end = residentMiB();
    std::printf("resident after the first cutout %.0f MiB, after the tenth %.0f MiB, peak %.0f MiB\n",
                afterFirst, end, peak);
    RecordProperty("resident_after_first_MiB", std::to_string(afterFirst));
    RecordProperty("resident_after_tenth_MiB", std::to_string(end));
    RecordProperty("peak_MiB", std::to_string(peak));
    EXPECT_LE(peak - firstPeak, kLaterRoom / kMiB) << "the first cutout peaked at " << firstPeak << " MiB";
    EXPECT_LE(end - afterFirst, kLaterRoom / kMiB);
}

} // namespace
