// The background sheet on the editor: opening, previews on the canvas, confirm into the document as one
// step, cancel back to the document, photos through the picker and crop fakes, and a first user's round.
#include "support/EditorScreenFixture.h"

#include <editor/CutoutImageRenderView.h>
#include <editor/EditSortView.h>

#include <core/ManualClock.h>

#include <panels/BackgroundSettingsCell.h>
#include <panels/BackgroundSettingsNetworkCell.h>
#include <panels/BackgroundSettingsView.h>
#include <panels/ColorModel.h>
#include <panels/EditBackgroundView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/CropImage.h>
#include <foundation/FilePath.h>
#include <foundation/ImageNameAssociation.h>
#include <foundation/LanguageUtil.h>

#include <materials/testing/EncipheredMaterial.h>

#include <testkit/ZipWriter.h>

#include <core/FileManager.h>

#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/Constraint.h>
#include <ui/GradientLayer.h>
#include <ui/ImageView.h>

#include <filesystem>
#include <regex>

namespace editor {
namespace {

using fixtures::EditorScreenTest;
using Locations = EditBackgroundSetting::Locations;

panels::ColorModel swatch(std::vector<std::string> hexs, std::optional<int> orientation = std::nullopt) {
    panels::ColorModel model;
    model.hexs = std::move(hexs);
    model.orientation = orientation;
    return model;
}

// A fixed ratio as the crop screen would hand back: 16.0 / 9 gives a canvas 1.78 times as wide as
// high.
foundation::CanvasSetting ratio(double aspect, const char* title) {
    foundation::CanvasSetting setting;
    setting.layoutAspect = aspect;
    setting.titleKey = title;
    setting.title = title;
    setting.type = foundation::CanvasSettingType::value;
    return setting;
}

// Keeps the whole photo and the cut rectangle beside the cropped pixels. The rectangle must lie
// inside the photo, since the result of cropped is dereferenced at once.
std::shared_ptr<gfx::Image> cropOf(const std::shared_ptr<gfx::Image>& photo, gfx::Rect rect) {
    auto crop = std::make_shared<foundation::CropImage>(*photo->cropped(rect));
    crop->orignalImage = photo;
    crop->cropRect = rect;
    return crop;
}

bool isUuid(const std::optional<std::string>& id) {
    // Takes capital hex digits in groups of 8-4-4-4-12; an absent id is no match. The static keeps
    // the pattern from being compiled again on later calls.
    static const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    return id && std::regex_match(*id, form);
}

// Opens the real sheet on the editor and stands in for the screens around it. The picker fake
// answers at once with photoToPick, while the crop fake keeps its callback until finishCrop is
// called, so a test can look at the state in between or leave the crop unfinished.
class BackgroundSheetTest : public EditorScreenTest {
protected:
    void SetUp() override {
        auto& routes = EditorRoutes::shared();
        routes.photoPicker = [this](const EditorRoutes::Presenter&,
                                    const EditorRoutes::PhotoPickerRequest& request,
                                    EditorRoutes::PhotoPicked picked) {
            pickerRequests.push_back(request);
            // No photo: the user backed out of the picker.
            if (photoToPick)
                picked(photoToPick, nullptr, nullptr, false);
        };
        routes.imageCrop = [this](const EditorRoutes::Presenter&, EditorRoutes::ImageCropRequest request,
                                  EditorRoutes::ImageCropped cropped) {
            cropRequests.push_back(request);
            pendingCrop = std::move(cropped);
        };
    }

    // The editor holds the sheet weakly, so this is null before it opens and may be null again
    // once it is closed.
    std::shared_ptr<panels::BackgroundSettingsView> sheet() const {
        return screen->backgroundSheet().backgroundSettingsView.lock();
    }
    std::shared_ptr<panels::BackgroundSettingsView> openSheet() {
        screen->backgroundSheet().showBackgroundSettings();
        settle();
        runTurns(3);
        return sheet();
    }
    // Gives the open sheet's entry `item` these colours.
    void setEntry(int item, panels::ColorModel entry) {
        auto panel = sheet();
        // at() throws for an item the list does not have, and reloadData is needed for the cells
        // to take up the changed entry.
        panel->colors.at(std::size_t(item)) = std::move(entry);
        panel->collectionView->reloadData();
        runTurns(1);
    }
    panels::BackgroundSettingsCell* cell(int item) {
        auto panel = sheet();
        // Layout first, so that cells exist for the items now in view; the result is null when the
        // item has no cell or one of another class.
        panel->collectionView->layoutIfNeeded();
        return dynamic_cast<panels::BackgroundSettingsCell*>(panel->collectionView->cellForItem({0, item}));
    }
    void tapRow(int item) {
        auto panel = sheet();
        // The row scrolls sideways; an item outside the visible part may have no cell to tap until
        // it is brought in.
        panel->collectionView->scrollToItem({0, item}, ui::CollectionView::CenteredHorizontally, false);
        runTurns(1);
        auto* shown = cell(item);
        ASSERT_TRUE(shown) << item;
        tap(*shown);
        settle();
    }
    void confirm() {
        // Calls the handler with a throwaway button, as it wants a sender. sheet() must not be
        // null, so the sheet has to be open; cancel works the same way.
        sheet()->handleConfirmButtonClick(*ui::make<ui::Button>());
        settle();
    }
    void cancel() {
        sheet()->handleCancelButtonClick(*ui::make<ui::Button>());
        settle();
    }
    // The crop screen confirms `crop` with `setting`.
    void finishCrop(std::shared_ptr<gfx::Image> crop, std::optional<foundation::CanvasSetting> setting) {
        ASSERT_TRUE(pendingCrop);
        pendingCrop(std::move(crop), std::move(setting));
        settle();
    }
    testkit::Pixel canvasPixel(gfx::Point point) { return pixelAt(onCanvas(point)); }
    // Read from the layout constraint that shapes the canvas, so it shows a preview before the
    // document changes.
    double canvasAspect() const { return screen->centerViewAspect->multiplier(); }
    const EditBackgroundSetting& background() const { return screen->editModel().background; }

    std::shared_ptr<gfx::Image> photoToPick;
    std::vector<EditorRoutes::PhotoPickerRequest> pickerRequests;
    std::vector<EditorRoutes::ImageCropRequest> cropRequests;
    EditorRoutes::ImageCropped pendingCrop;
};

TEST_F(BackgroundSheetTest, OpeningFoldsTheLayerListAndSlidesTheSheetUp) {
    // The bottom inset of 34 makes the sheet's content inset differ from zero below.
    window().setSafeAreaInsets({47, 0, 34, 0});
    open();
    setLayers({photoLayer(200, gfx::AffineTransform::translation(-60, 0)),
               sticker(100, gfx::AffineTransform::translation(80, 0))});
    EditorRoutes::shared().sortHelpPage = nullptr;
    screen->layerOrder().sortView->expandMenu();
    settle();
    ASSERT_TRUE(screen->layerOrder().sortView->isExpand);

    screen->backgroundSheet().showBackgroundSettings();
    // Read before settle, while the slide is still running; the frame is already the final one,
    // and the movement shows in the layer's presentation.
    auto panel = sheet();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(screen->layerOrder().sortView->isExpand);
    const auto screenSize = screen->view()->bounds().size;
    const gfx::Rect open{0, screenSize.height - 269, screenSize.width, 269};
    EXPECT_EQ(panel->frame(), open);
    EXPECT_DOUBLE_EQ(panel->minHeight, 269);
    // It starts just below the screen and is up after a quarter of a second.
    const double now = clock().now();
    EXPECT_DOUBLE_EQ(panel->layer()->presentation(now).frame().minY(), screenSize.height);
    // At 0.125 s, half of 0.25 s, the top edge must be between start and end; the exact place
    // depends on the easing, so it is not checked.
    const double halfway = panel->layer()->presentation(now + 0.125).frame().minY();
    EXPECT_LT(halfway, screenSize.height);
    EXPECT_GT(halfway, open.minY());
    EXPECT_TRUE(panel->layer()->hasRunningAnimations(now + 0.24));
    EXPECT_FALSE(panel->layer()->hasRunningAnimations(now + 0.26));
    const auto inset = panel->collectionView->contentInset();
    EXPECT_EQ(inset, (gfx::EdgeInsets{12, 0, screen->view()->safeAreaInsets().bottom, 0}));
    EXPECT_DOUBLE_EQ(inset.bottom, 34);
    settle();
    EXPECT_EQ(panel->superview(), screen->view().get());
    EXPECT_TRUE(screen->modelReplaceButtonView->isHidden());
    // The document's own choice is selected: the transparent swatch.
    EXPECT_EQ(panel->selectedIndexPath(), background().selectedIndexPath);
}

TEST_F(BackgroundSheetTest, AOneColourSwatchIsStoredTwiceWithItsPoints) {
    open();
    const auto records = screen->history().records().size();
    openSheet();
    // Orientation 2 is the left to right direction: its stored points run from (0, 0.5) to (1,
    // 0.5). The code comes back in capitals with the alpha added.
    setEntry(4, swatch({"#1a2b3c"}, 2));
    tapRow(4);
    EXPECT_TRUE(testkit::near(canvasPixel({4, 4}), {0x1a, 0x2b, 0x3c, 255}, 3));
    // The preview is on the canvas alone; no step is recorded until confirm.
    EXPECT_EQ(screen->history().records().size(), records);

    // Held across the confirm, to check that the sheet itself has left the screen.
    auto panel = sheet();
    confirm();
    EXPECT_EQ(background().colors, (std::vector<std::string>{"#1A2B3CFF", "#1A2B3CFF"}));
    EXPECT_EQ(background().locations, (Locations{{0, 0.5}, {1, 0.5}}));
    EXPECT_FALSE(background().isPalette);
    EXPECT_EQ(background().selectedIndexPath, (ui::IndexPath{0, 4}));
    ASSERT_EQ(screen->history().records().size(), records + 1);
    EXPECT_EQ(kinds().back(), EditRecordType::changeBackground);
    EXPECT_FALSE(panel->superview());
    EXPECT_FALSE(screen->modelReplaceButtonView->isHidden());
}

TEST_F(BackgroundSheetTest, AnEyedropperColourIsStoredTwiceTopToBottomAndReopensInTheEyedropper) {
    open();
    // Times 255 these are 51, 102 and 153, or 33, 66 and 99 in hex, the colour looked for below.
    const gfx::Color picked = gfx::Color::rgb(0.2, 0.4, 0.6);
    // The sampler is replaced before the sheet opens, so the colour does not depend on what is
    // drawn under the eyedropper.
    screen->colorPicking().pickerColorSampler = [picked](gfx::Point) { return picked; };
    openSheet();
    // Item 1 is the eyedropper and item 0 the photo entry; the colour is taken over at once,
    // without a touch on the canvas.
    tapRow(1);
    EXPECT_TRUE(screen->colorPicking().isPickingUpColor);
    EXPECT_TRUE(screen->backgroundSheet().isPaletteBackgroundColor);
    EXPECT_TRUE(testkit::near(canvasPixel({4, 4}), {0x33, 0x66, 0x99, 255}, 3));
    confirm();
    EXPECT_FALSE(screen->colorPicking().isPickingUpColor);
    EXPECT_EQ(background().colors, (std::vector<std::string>{"#336699FF", "#336699FF"}));
    // An eyedropper colour runs top to bottom, from (0.5, 0) to (0.5, 1), unlike the sideways
    // swatch above; isPalette marks where it came from.
    EXPECT_EQ(background().locations, (Locations{{0.5, 0}, {0.5, 1}}));
    EXPECT_TRUE(background().isPalette);
    EXPECT_EQ(background().selectedIndexPath, (ui::IndexPath{0, 1}));

    auto panel = openSheet();
    EXPECT_EQ(panel->selectedIndexPath(), (ui::IndexPath{0, 1}));
    ASSERT_TRUE(panel->colorFromPicker());
    EXPECT_EQ(foundation::ColorUtilities::toHexString(*panel->colorFromPicker(), true), "#336699FF");
    EXPECT_EQ(cell(1)->imageView()->backgroundColor(), panel->colorFromPicker());
    ASSERT_TRUE(panel->selectedColor && panel->selectedColor->hexs);
    // One code here and two in the document: the sheet folds the doubled colour back into one.
    EXPECT_EQ(*panel->selectedColor->hexs, std::vector<std::string>{"#336699FF"});
    // Nothing changed: no step.
    const auto records = screen->history().records().size();
    // Reopening must rebuild exactly what confirm would store, or this would count as a change.
    confirm();
    EXPECT_EQ(screen->history().records().size(), records);
}

TEST_F(BackgroundSheetTest, AThreeColourGradientKeepsEveryStopInTheDocumentTheSavedPictureAndTheHistory) {
    open();
    std::vector<std::shared_ptr<gfx::Image>> saved;
    EditorRoutes::shared().savePage = [&](const EditorRoutes::Presenter&, EditorRoutes::SaveRequest request) {
        saved.push_back(request.image);
    };
    openSheet();
    // Three distinct colours, so that a lost middle stop would show as a wrong colour at the
    // centre.
    setEntry(5, swatch({"#FF0000", "#00FF00", "#0000FF"}, 2));
    tapRow(5);
    confirm();
    EXPECT_EQ(background().colors, (std::vector<std::string>{"#FF0000FF", "#00FF00FF", "#0000FFFF"}));
    EXPECT_EQ(background().locations, (Locations{{0, 0.5}, {1, 0.5}}));

    const double width = screen->centerView->bounds().width();
    // Left, middle and right along the top edge, clear of the layer.
    const std::vector<std::pair<gfx::Point, testkit::Pixel>> bands{
        {{1, 3}, testkit::red}, {{width / 2, 3}, testkit::green}, {{width - 1, 3}, testkit::blue}};
    // Run after confirming, after undo and redo, and on reopening; the trace names the stage that
    // failed.
    const auto canvasShowsBands = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const auto& [at, colour] : bands)
            EXPECT_TRUE(testkit::near(canvasPixel(at), colour, 16)) << at.x << ": " << canvasPixel(at);
    };
    canvasShowsBands("confirmed");

    screen->saveFlow().saveContent(*screen->saveButton);
    ASSERT_TRUE(runUntil([&] { return !saved.empty(); }));
    ASSERT_EQ(saved.size(), 1u);
    // Goes through PNG and back, so the check is on the picture as a file would hold it.
    const auto png = gfx::ImageEncoder::png(*saved.front());
    ASSERT_TRUE(png);
    const auto picture = gfx::ImageDecoder::decode(*png);
    ASSERT_TRUE(picture);
    // Canvas points to picture pixels: 360 points saved at 1080 pixels give k = 3. The clamp keeps
    // x between 1 and the last column, so the edge samples stay inside the picture.
    const double k = (*picture)->size().width / width;
    for (const auto& [at, colour] : bands)
        EXPECT_TRUE(testkit::near(
            pixelAt(**picture, std::clamp(at.x * k, 1.0, (*picture)->size().width - 1), at.y * k), colour,
            16))
            << at.x;

    screen->undo();
    settle();
    // The document's first colour has no alpha, while the canvas pixel must stay opaque.
    EXPECT_EQ(background().colors, (std::vector<std::string>{"#00000000"}));
    EXPECT_EQ(canvasPixel({width / 2, 3}).a, 255);
    EXPECT_FALSE(testkit::near(canvasPixel({width / 2, 3}), testkit::green, 16));
    screen->redo();
    settle();
    EXPECT_EQ(background().colors->size(), 3u);
    canvasShowsBands("undone and redone");

    auto panel = openSheet();
    EXPECT_EQ(panel->selectedIndexPath(), (ui::IndexPath{0, 5}));
    EXPECT_TRUE(cell(5) && cell(5)->showBoard);
    canvasShowsBands("sheet reopened");
}

TEST_F(BackgroundSheetTest, APhotoGetsANewIdAndTheSamePhotoKeepsIt) {
    open();
    // 400 x 200, from which the crop takes the middle square: 100 off either side.
    photoToPick = fixtures::solid(400, 200, testkit::blue);
    auto panel = openSheet();
    tapRow(0);
    ASSERT_EQ(pickerRequests.size(), 1u);
    EXPECT_EQ(pickerRequests[0].from, screen->from);
    EXPECT_FALSE(pickerRequests[0].aiCutout);
    ASSERT_EQ(cropRequests.size(), 1u);
    EXPECT_EQ(cropRequests[0].image, photoToPick);
    EXPECT_DOUBLE_EQ(cropRequests[0].originalAspect, screen->editModel().resize.originalAspect);
    EXPECT_EQ(cropRequests[0].selectedAspectSetting, screen->editModel().resize.aspectSetting);
    const auto crop = cropOf(photoToPick, {100, 0, 200, 200});
    finishCrop(crop, std::nullopt);
    // The canvas and the sheet hold the crop itself, by pointer, while the document gets it on
    // confirm.
    EXPECT_EQ(screen->backgroundView->imageView()->image(), crop);
    EXPECT_EQ(panel->selectedImage, crop);
    EXPECT_EQ(panel->selectedIndexPath(), (ui::IndexPath{0, 0}));
    EXPECT_EQ(panel->superview(), screen->view().get());

    const auto records = screen->history().records().size();
    confirm();
    // The id also names the stored picture file, so a new picture needs a new one and an unchanged
    // picture must keep it.
    ASSERT_TRUE(isUuid(background().id)) << background().id.value_or("none");
    EXPECT_EQ(background().image, crop);
    EXPECT_FALSE(background().colors);
    EXPECT_FALSE(background().isPalette);
    EXPECT_EQ(background().selectedIndexPath, (ui::IndexPath{0, 0}));
    EXPECT_EQ(screen->history().records().size(), records + 1);
    const auto firstId = *background().id;

    // The same photo: same id, and no step.
    openSheet();
    confirm();
    EXPECT_EQ(background().id, firstId);
    EXPECT_EQ(screen->history().records().size(), records + 1);

    // Another photo: a new id.
    openSheet();
    tapRow(0);
    // Same photo, other rectangle: a different crop counts as a different picture.
    finishCrop(cropOf(photoToPick, {0, 0, 200, 200}), std::nullopt);
    confirm();
    EXPECT_TRUE(isUuid(background().id));
    EXPECT_NE(background().id, firstId);
    EXPECT_EQ(screen->history().records().size(), records + 2);
}

TEST_F(BackgroundSheetTest, BackingOutOfThePickerOrTheCropScreenChangesNothing) {
    open();
    auto panel = openSheet();
    const auto selection = panel->selectedIndexPath();
    // auto drops the reference, so this is a copy that later changes cannot touch.
    const auto document = background();
    const double aspect = canvasAspect();

    // The picker comes back without a photo.
    tapRow(0);
    EXPECT_EQ(pickerRequests.size(), 1u);
    EXPECT_TRUE(cropRequests.empty());
    // The crop screen is left without a crop.
    photoToPick = fixtures::solid(300, 300, testkit::blue);
    // pendingCrop is left uncalled, which is how the fake plays leaving the crop screen.
    tapRow(0);
    EXPECT_EQ(cropRequests.size(), 1u);
    settle();
    for (const char* when : {"after the picker", "after the crop screen"}) {
        SCOPED_TRACE(when);
        EXPECT_EQ(panel->superview(), screen->view().get());
        EXPECT_EQ(panel->selectedIndexPath(), selection);
        EXPECT_FALSE(panel->selectedImage);
        EXPECT_FALSE(screen->backgroundView->imageView()->image());
        EXPECT_EQ(background(), document);
        EXPECT_DOUBLE_EQ(canvasAspect(), aspect);
    }
    ASSERT_TRUE(selection);
    EXPECT_TRUE(cell(selection->item)->showBoard);
    EXPECT_FALSE(cell(0)->showBoard);
}

// Starts its tests with the sheet open and a 16:9 crop previewed but not confirmed, on a document
// whose canvas was square. The two layers sit off centre, so a change of the canvas shows in their
// offsets as well as their size.
class CroppedAspectTest : public BackgroundSheetTest {
protected:
    void SetUp() override {
        BackgroundSheetTest::SetUp();
        open(fixtures::solid(300, 300));
        setLayers({photoLayer(200, gfx::AffineTransform::translation(-40, 30)),
                   sticker(100, gfx::AffineTransform::translation(90, -50))});
        // Taken before the sheet opens, so both tests compare with the untouched document.
        records = screen->history().records().size();
        for (const auto& view : screen->renderViews())
            before.push_back(view->trans());
        photoToPick = fixtures::solid(640, 360, testkit::blue);
        openSheet();
        tapRow(0);
        // The full 640 x 360 photo is kept; 640 / 360 is 16 / 9, the same as the ratio handed over
        // with it.
        finishCrop(cropOf(photoToPick, {0, 0, 640, 360}), wide);
    }
    void expectLayersAsInTheDocument() {
        // View and document hold the placement separately, and the two must agree once the sheet
        // is closed.
        for (const auto& view : screen->renderViews())
            EXPECT_EQ(view->trans(), view->editRenderModel()->transform);
    }

    foundation::CanvasSetting wide = ratio(16.0 / 9, "16:9");
    std::size_t records = 0;
    // The layers' placements before the sheet opened.
    std::vector<gfx::AffineTransform> before;
};

TEST_F(CroppedAspectTest, AFixedRatioChangesTheCanvasAtOnceAndCancelPutsEverythingBack) {
    EXPECT_NEAR(canvasAspect(), 16.0 / 9, 1e-9);
    EXPECT_EQ(sheet()->imageCropAspect, wide);
    // The sheet carries the ratio during the preview; the document keeps its own until confirm.
    EXPECT_NE(screen->editModel().resize.aspectSetting, wide);
    // The layers were scaled with the canvas.
    ASSERT_EQ(before.size(), 2u);
    EXPECT_NE(layerView(0)->trans(), before[0]);

    cancel();
    // The preview left the document's aspect alone, so cancel has to bring the canvas back to it.
    EXPECT_NEAR(canvasAspect(), screen->editModel().resize.aspect(), 1e-9);
    EXPECT_EQ(background().colors, (std::vector<std::string>{"#00000000"}));
    EXPECT_FALSE(screen->backgroundView->imageView()->image());
    expectLayersAsInTheDocument();
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Views and document are both checked against the saved placements, since agreeing with
        // each other would not show that both had moved.
        EXPECT_EQ(layerView(i)->trans(), before[i]) << i;
        EXPECT_EQ(screen->editModel().renderData[i]->transform, before[i]) << i;
    }
    EXPECT_EQ(screen->history().records().size(), records);
    EXPECT_FALSE(sheet() && sheet()->superview());
}

TEST_F(CroppedAspectTest, ConfirmKeepsTheNewAspectInTheDocument) {
    confirm();
    EXPECT_EQ(screen->editModel().resize.aspectSetting, wide);
    EXPECT_NEAR(canvasAspect(), 16.0 / 9, 1e-9);
    EXPECT_TRUE(background().image);
    expectLayersAsInTheDocument();
    // Background, aspect and layer placements go into a single step, so one undo takes back the
    // lot.
    ASSERT_EQ(screen->history().records().size(), records + 1);
    EXPECT_EQ(kinds().back(), EditRecordType::changeBackground);

    // Undo brings the square canvas and the clear background back.
    screen->undo();
    settle();
    EXPECT_NEAR(canvasAspect(), 1, 1e-9);
    EXPECT_FALSE(background().image);
}

TEST_F(BackgroundSheetTest, ConfirmingWithoutAChangeRecordsNothingAndCancelKeepsThePreviewOff) {
    open();
    const auto records = screen->history().records().size();
    const auto document = background();
    openSheet();
    confirm();
    EXPECT_EQ(screen->history().records().size(), records);
    EXPECT_EQ(background(), document);
    EXPECT_EQ(background().colors, document.colors);

    // A previewed swatch goes away on cancel.
    openSheet();
    setEntry(4, swatch({"#FF0000"}));
    tapRow(4);
    EXPECT_TRUE(testkit::near(canvasPixel({4, 4}), testkit::red, 3));
    cancel();
    EXPECT_FALSE(testkit::near(canvasPixel({4, 4}), testkit::red, 3));
    EXPECT_EQ(background(), document);
    EXPECT_EQ(screen->history().records().size(), records);
}

TEST_F(BackgroundSheetTest, ClosingGivesASelectedCutOutFreshCornerButtons) {
    open();
    // A tap in the middle selects the photo layer that open() put there.
    tap(fromCenter(0, 0));
    settle();
    const auto target = selected();
    ASSERT_TRUE(std::dynamic_pointer_cast<CutoutImageRenderView>(target));
    const auto before = screen->editOperationView->actionViewOptions();
    ASSERT_TRUE(before && before->topLeft);

    openSheet();
    confirm();
    EXPECT_EQ(selected(), target);
    const auto after = screen->editOperationView->actionViewOptions();
    ASSERT_TRUE(after && after->topLeft);
    // Compared by pointer: before keeps the old button alive, so a new one cannot turn up at the
    // same address.
    EXPECT_NE(after->topLeft, before->topLeft);
    EXPECT_FALSE(after->topLeft->isHidden());
}

TEST_F(BackgroundSheetTest, AFirstUserPicksAGradientThenASquarePhotoAndUndoes) {
    // A wide photo: the canvas starts at 1.5.
    open(fixtures::solid(300, 200));
    std::vector<std::shared_ptr<gfx::Image>> saved;
    EditorRoutes::shared().savePage = [&](const EditorRoutes::Presenter&, EditorRoutes::SaveRequest request) {
        saved.push_back(request.image);
    };
    const double wideAspect = canvasAspect();
    ASSERT_NEAR(wideAspect, 1.5, 1e-9);
    // The tool is found by its title. editItems and editBarItems run in parallel, so the index in
    // the one picks the view in the other; on failure the bar itself is returned, since a
    // reference is needed.
    const auto backgroundTool = [&]() -> const ui::View& {
        const auto title = foundation::LanguageUtil::stringWithKey("background");
        for (std::size_t i = 0; i < screen->editBarView->editItems->size(); ++i)
            if ((*screen->editBarView->editItems)[i].title == title)
                return *screen->editBarView->editBarItems[i];
        ADD_FAILURE() << "no background tool";
        return *screen->editBarView;
    };

    // A gradient from the built-in list.
    tap(backgroundTool());
    settle();
    runTurns(3);
    // Kept to the end, because the iterator into its colors is used after confirm has closed the
    // sheet.
    auto panel = sheet();
    ASSERT_TRUE(panel);
    // Searched for instead of fixed by number, so the built-in list may change its order.
    const auto gradient =
        std::find_if(panel->colors.begin(), panel->colors.end(),
                     [](const panels::ColorModel& entry) { return entry.hexs && entry.hexs->size() >= 2; });
    ASSERT_NE(gradient, panel->colors.end());
    const int gradientRow = int(gradient - panel->colors.begin());
    // Compared as colours and not as text, because the document writes codes in its own form, such
    // as #1a2b3c as #1A2B3CFF.
    const auto topColour = foundation::ColorUtilities::fromHex(gradient->hexs->front());
    tapRow(gradientRow);
    confirm();
    const auto gradientColors = background().colors;
    ASSERT_TRUE(gradientColors && gradientColors->size() == gradient->hexs->size());
    EXPECT_EQ(foundation::ColorUtilities::fromHex(gradientColors->front()), topColour);
    // Kept as a sample and compared after the undo, when the same gradient must be back.
    const auto gradientShot = canvasPixel({screen->centerView->bounds().width() / 2, 1});

    // A photo, cropped square.
    photoToPick = fixtures::solid(400, 300, testkit::blue);
    tap(backgroundTool());
    settle();
    runTurns(3);
    tapRow(0);
    // 400 x 300 cut to the middle 300 x 300: 50 off either side, with the 1:1 ratio that changes
    // the canvas from 1.5 to 1.
    finishCrop(cropOf(photoToPick, {50, 0, 300, 300}), ratio(1, "1:1"));
    EXPECT_NEAR(canvasAspect(), 1, 1e-9);
    confirm();
    screen->saveFlow().saveContent(*screen->saveButton);
    ASSERT_TRUE(runUntil([&] { return !saved.empty(); }));
    ASSERT_EQ(saved.size(), 1u);
    const auto png = gfx::ImageEncoder::png(*saved.front());
    ASSERT_TRUE(png);
    const auto picture = gfx::ImageDecoder::decode(*png);
    ASSERT_TRUE(picture);
    const auto size = (*picture)->size();
    EXPECT_EQ(size.width, size.height);
    // The photo behind the layer: blue at the corner, the red layer in the middle.
    EXPECT_TRUE(testkit::near(pixelAt(**picture, 3, 3), testkit::blue, 8));
    EXPECT_TRUE(testkit::near(pixelAt(**picture, size.width / 2, size.height / 2), testkit::red, 8));

    // One undo: the gradient and the wide canvas again.
    screen->undo();
    settle();
    EXPECT_NEAR(canvasAspect(), wideAspect, 1e-9);
    EXPECT_EQ(background().colors, gradientColors);
    EXPECT_FALSE(background().image);
    EXPECT_TRUE(testkit::near(canvasPixel({screen->centerView->bounds().width() / 2, 1}), gradientShot, 3));
}

// A downloaded picture with transparent pixels: the canvas shows it, the document keeps it as PNG and
// undo and redo bring it back with its alpha.
TEST_F(BackgroundSheetTest, ADownloadedPictureKeepsItsTransparencyThroughConfirmUndoAndRedo) {
    // The left half is clear, and in the right half the colour depends on the position, as in
    // (100, 20, 56) at x = 50, y = 10. A flipped, shifted or flattened copy would thus not match.
    const auto picture = fixtures::makeImage(96, 96, [](int x, int y) {
        return x < 48 ? testkit::transparent : testkit::Pixel{x * 2, y * 2, (x ^ y) & 0xff, 255};
    });
    const auto plain = gfx::ImageEncoder::png(*picture);
    ASSERT_TRUE(plain);
    // The package lies under the documents directory at the same path that packageURL gives in the
    // list below.
    const auto packagePath = core::FileManager::documentsDirectory() / "b/glass/bg_1.zip";
    testkit::writeZip(
        packagePath,
        {{"glass.png", materials::fixtures::encipherHead(std::string(plain->begin(), plain->end()))}});
    const std::string list =
        R"({"category": [{"titleMap": {"en": {"title": "Glass"}},
                          "items": [{"iconURL": "b/glass/icon_1.png", "packageURL": "b/glass/bg_1.zip"}]}]})";
    ASSERT_TRUE(core::FileManager::writeAtomically(
        std::filesystem::path(foundation::FilePath::configurePath()) / "background.json", list));

    open(fixtures::solid(300, 200));
    auto panel = openSheet();
    ASSERT_TRUE(panel);
    // Section 0 holds the colour entries of the other tests; the listed category comes as section
    // 1.
    const ui::IndexPath glass{1, 0};
    panel->collectionView->scrollToItem(glass, ui::CollectionView::Top, false);
    panel->collectionView->layoutIfNeeded();
    auto* tile =
        dynamic_cast<panels::BackgroundSettingsNetworkCell*>(panel->collectionView->cellForItem(glass));
    ASSERT_TRUE(tile);
    tap(*tile);
    settle();
    const auto shown = screen->backgroundView->imageView()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(fixtures::rgbaBytes(*shown), fixtures::rgbaBytes(*picture));
    EXPECT_EQ(foundation::imageNameAssociation().get(shown), "Glass1");

    confirm();
    // Same object as on the canvas: confirm stores the picture without making a copy.
    ASSERT_EQ(background().image, shown);
    EXPECT_EQ(background().selectedIndexPath, glass);
    ASSERT_TRUE(background().id);
    const auto stored = EditBackgroundSetting::pngPath(*background().id);
    // The file may be written after confirm returns, so the test waits for it.
    ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(stored); })) << "stored as PNG";
    // JPEG cannot hold transparency, so no file may be stored in that form.
    EXPECT_FALSE(std::filesystem::exists(EditBackgroundSetting::jpegPath(*background().id)));

    // A failed ASSERT leaves just the lambda; the trace then says after which step it failed.
    const auto kept = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(background().image);
        EXPECT_EQ(fixtures::rgbaBytes(*background().image), fixtures::rgbaBytes(*picture));
        const auto canvas = screen->backgroundView->imageView()->image();
        ASSERT_TRUE(canvas);
        EXPECT_EQ(fixtures::rgbaBytes(*canvas), fixtures::rgbaBytes(*picture));
    };
    // Undo to the first look, redo to the picture.
    screen->undo();
    settle();
    EXPECT_FALSE(background().image);
    screen->redo();
    settle();
    kept("redone");

    // A swatch on top, undone: the picture again.
    openSheet();
    // The swatch takes the image out of the document, so the undo has to bring the picture and its
    // alpha back once more.
    tapRow(3);
    confirm();
    EXPECT_FALSE(background().image);
    screen->undo();
    settle();
    kept("undone");
}

} // namespace
} // namespace editor
