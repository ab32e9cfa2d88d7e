// The road a new user takes: a composition in the editor, the first save asks for the export size, the
// next one opens the save page, which files the picture in the library's "Corvane" album, previews it
// and hands it to another program from the share row. Everything here is the program's own wiring
// (photos::registerRoutes), over a photo library in the test's folder.

#include "support/SavePageFixture.h"

#include <photos/ResolutionOptionItemView.h>
#include <photos/ResolutionOptionViewController.h>
#include <photos/SaveResultImageScaleView.h>
#include <photos/ShareToolsView.h>

#include <editor/EditViewController.h>
#include <editor/EditorRoutes.h>
#include <editor/EditorScale.h>
#include <editor/Interfaces.h>

#include <cutout/CutoutStyleModel.h>

#include <services/ShareService.h>

#include <media/PhotoLibrary.h>

#include <ui/InterfaceRegistry.h>

#include <gfx/ImageDecoder.h>

#include <core/RunLoop.h>

#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
// Pango loads fontconfig on a thread of its own and hands the result over through GLib's futex-based
// locks, which ThreadSanitizer does not see; the page's first text layout would report that hand-over.
// The threads under test here are the photo library's, which never lay out text.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libpango-1.0.so\n";
}
#endif

namespace photos::testing {
namespace {

namespace fs = std::filesystem;

class SaveFlowTest : public testkit::ScreenTest {
protected:
    SaveFlowTest() {
        (void)savePageHome();
        editor::setEditorScale(3);
        foundation::registerInterfaces();
        registerInterfaces();
        editor::registerInterfaces();
        editor::EditorRoutes::reset();
        registerRoutes();
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);
        services::ShareService::setShared(shareService);
        auto& defaults = core::UserDefaults::standard();
        for (const char* key : {"kDefaultResolutionKey", "kHasShowResolution", "kSaveCount", "isHasSave"})
            defaults.removeObject(key);
        defaults.setBool("kSaveRecommend", true);
    }

    ~SaveFlowTest() override {
        if (editorScreen)
            core::RunLoop::main().runUntil([&] { return editorScreen->history().pendingWrites() == 0; }, 20);
        editor::EditorRoutes::reset();
        runTurns(3);
        services::ShareService::setShared(nullptr);
        services::Ads::setShared(nullptr);
        ui::InterfaceRegistry::shared().unregisterInterface("EditViewController");
        editor::setEditorScale(std::nullopt);
    }

    fs::path album() const { return media::PhotoLibrary::shared()->root() / "Corvane"; }

    std::vector<fs::path> albumFiles() const {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(album(), error))
            files.push_back(entry.path());
        return files;
    }

    std::shared_ptr<services::RecordingAds> ads = std::make_shared<services::RecordingAds>();
    std::shared_ptr<services::RecordingShareService> shareService =
        std::make_shared<services::RecordingShareService>();
    std::shared_ptr<editor::EditViewController> editorScreen;
    std::shared_ptr<ui::NavigationController> stack;
};

TEST_F(SaveFlowTest, AComposedPictureEndsUpInTheAlbumPreviewedAndShared) {
    const auto before = albumFiles().size();
    editorScreen = ui::make<editor::EditViewController>();
    editorScreen->from = foundation::OperationEntry::create;
    editorScreen->defaultData = cutout::CutoutStyleModel(solidImage(300, 200, 220, 40, 40));
    stack = ui::make<ui::NavigationController>(editorScreen);
    stack->setNavigationBarHidden(true, false);
    present(stack);
    ASSERT_TRUE(runUntil([&] { return !editorScreen->history().records().empty(); }));
    settle();

    // The first save asks for the export size first.
    tap(*editorScreen->saveButton);
    settle();
    auto* menu = dynamic_cast<ResolutionOptionViewController*>(stack->presentedViewController());
    ASSERT_NE(menu, nullptr);
    tap(*menu->itemViews()[0]->actionButton); // 1080P
    settle();
    EXPECT_EQ(stack->presentedViewController(), nullptr);
    EXPECT_EQ(core::UserDefaults::standard().integerForKey("kDefaultResolutionKey"), 1080);
    EXPECT_DOUBLE_EQ(editorScreen->editModel().resolution, 1080);

    // The next one opens the save page once the picture is drawn on its queue; the page saves it once.
    tap(*editorScreen->saveButton);
    settle();
    ASSERT_TRUE(runUntil([&] {
        return std::dynamic_pointer_cast<SaveResultViewController>(stack->viewControllers().back()) !=
               nullptr;
    }));
    settle();
    auto page = std::dynamic_pointer_cast<SaveResultViewController>(stack->viewControllers().back());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->image(), nullptr);
    EXPECT_EQ(page->image()->pixelHeight(), 1080);
    ASSERT_TRUE(
        runUntil([&] { return !page->previewButton->isHidden() || page->presentedViewController(); }));
    ASSERT_TRUE(drain(*media::PhotoLibrary::shared()));
    settle();
    EXPECT_FALSE(page->previewButton->isHidden());
    const auto files = albumFiles();
    ASSERT_EQ(files.size(), before + 1);
    auto saved = gfx::ImageDecoder::decodeFile(files.back());
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)->pixelHeight(), 1080);

    // The preview opens over the page and goes again with a tap.
    tap(*page->previewButton);
    settle();
    auto preview = page->scaleView();
    ASSERT_NE(preview, nullptr);
    tap(centerOf(*preview));
    settle();
    EXPECT_EQ(preview->superview(), nullptr);
    preview.reset();

    // "Other" in the share row hands a file of the picture to another program.
    const auto& targets = ShareToolsView::shareTypes();
    const auto other = std::find(targets.begin(), targets.end(), SharePlatformType::other) - targets.begin();
    tap(*page->shareView->buttons().at(std::size_t(other)));
    settle();
    ASSERT_EQ(shareService->calls().size(), 1u);
    EXPECT_EQ(shareService->calls()[0].operation, "openIn");
    ASSERT_EQ(shareService->calls()[0].items.files.size(), 1u);
    EXPECT_TRUE(fs::exists(shareService->calls()[0].items.files[0]));
}

} // namespace
} // namespace photos::testing
