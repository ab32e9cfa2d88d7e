/*
 * Runs the filter sheet inside an open editor screen and judges it by window pixels, layer
 * settings and history records. SetUp builds one canvas of photo, sticker and text; openFor shows
 * the sheet for a layer, changeEverything sends edits through the sheet's model, and confirm or
 * cancel ends the session. While the sheet is open the edits show as a small preview on the layer;
 * confirm swaps it for a full render and adds one record, cancel puts the old picture back.
 * Animated changes need settle() before their end state can be checked, so a few checks
 * deliberately read values before it.
 */
#include "support/EditorScreenFixture.h"

#include <editor/EditImageRenderView.h>
#include <editor/TextRenderModel.h>

#include <panels/CustomFilter.h>
#include <panels/FilterCollectionDelegate.h>
#include <panels/FilterSettingCell.h>
#include <panels/FilterSettingModel.h>
#include <panels/FilterSettingView.h>
#include <panels/ImageFilter.h>

#include <foundation/NetworkImageView.h>
#include <foundation/SliderWithValueView.h>

#include <gfx/Image.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/Touch.h>
#include <ui/Window.h>

#include <algorithm>
#include <optional>
#include <string>

namespace editor::fixtures {
namespace {

// Serves as the sheet's expected height and as the distance it is parked below the bottom view's
// lower edge.
constexpr double kSheetHeight = 240;
// Has to be larger than the photo's width on screen in pixels, or a preview could not be told from
// the full picture by its width.
constexpr int kPhotoSide = 1600;
// Both this and kTint are positions in the model's list of adjustments, so they depend on its
// order: an entry inserted ahead of them would make changeEverything edit a different setting.
constexpr int kBrightness = 0;
constexpr int kTint = 7;

// The editor on a large photo layer (left), a sticker (right) and a text layer at the top.
class FilterPanelTest : public EditorScreenTest {
protected:
    void SetUp() override {
        open();
        // The photo sits 80 left of the centre and the sticker 80 right, so a tap at
        // fromCenter(80, 0) lands on the middle of the sticker, which lies above the photo.
        auto photo = photoLayer(kPhotoSide, gfx::AffineTransform::translation(-80, 0));
        auto text = std::make_shared<TextRenderModel>();
        text::TextModel words;
        words.title = "Hi";
        text->renderData.emplace(words);
        text->renderImage();
        text->transform = gfx::AffineTransform::translation(0, -150);
        setLayers({photo, sticker(150, gfx::AffineTransform::translation(80, 0), testkit::blue), text});
        photoView = std::dynamic_pointer_cast<EditImageRenderView>(layerView(0));
        stickerView = std::dynamic_pointer_cast<EditImageRenderView>(layerView(1));
        textView = layerView(2);
        // A failed cast leaves a null pointer. A fatal failure in SetUp keeps the test body from
        // running, so the tests can use both views without checking them again.
        ASSERT_TRUE(photoView && stickerView);
    }

    // The screen refers to the sheet weakly, so this gives null when no sheet is open. The
    // returned pointer keeps the sheet alive, which lets a test look at it after it has left the
    // screen.
    std::shared_ptr<panels::FilterSettingView> sheet() const {
        return std::dynamic_pointer_cast<panels::FilterSettingView>(
            screen->layerSheets().filterSettingView.lock());
    }
    // Settling runs the slide to its end, so callers get a sheet at rest. A test that wants to see
    // the parked position calls showFilterSettingView itself and looks before the loop turns.
    std::shared_ptr<panels::FilterSettingView> openFor(const std::shared_ptr<EditRenderView>& view,
                                                       bool isFilter = true) {
        screen->layerSheets().showFilterSettingView(view, isFilter);
        settle();
        return sheet();
    }
    // Turns a filter's id into its row, so the tests don't depend on the order of the filters. An
    // unknown id fails the test without stopping it, and the result is then the size of the list.
    int filterRow(panels::FilterSettingModel& model, const std::string& id) const {
        const auto& list = model.filterData();
        const auto found =
            std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.packageID == id; });
        EXPECT_NE(found, list.end()) << id;
        return int(found - list.begin());
    }
    // Sepia at 60 %, brightness raised and a highlight tint, as the sheet's controls send them.
    void changeEverything(panels::FilterSettingView& panel) {
        auto& model = *panel.filterModel();
        model.selectFilter(ui::IndexPath::forRow(filterRow(model, "sepia"), 0), true, true, 1.0);
        // The value goes to the filter selected just before, as the 0.3 below goes to the
        // adjustment row selected before it, so each selection must come ahead of its value. The
        // tests read 0.6 and 0.3 back from the layer.
        model.filterIntensityChanged(0.6);
        model.selectAdjust(ui::IndexPath::forRow(kBrightness, 0), false);
        model.adjustValueChanged(0.3);
        // This is a copy, so setting its highlight changes nothing in the model until updateTint
        // hands it back.
        auto tint = model.adjustData()[kTint];
        tint.highlight = {0.5, "#EF9286"};
        model.updateTint(tint);
        runTurns(1);
    }
    // The colour shown at the middle of a layer's picture.
    testkit::Pixel shownAt(const EditImageRenderView& layer) {
        // Converting to a null view gives window points, so the pixel read is the composited
        // window, with whatever lies over the layer at that spot.
        const auto& picture = *layer.imageView();
        return pixelAt(picture.convert(picture.bounds().center(), nullptr));
    }
    // Measures the bitmap the view holds, not its width on screen, and gives 0 when it holds none.
    // This is how a preview is told from the full picture.
    static int shownWidth(const EditImageRenderView& layer) {
        const auto& image = layer.imageView()->image();
        return image ? image->pixelWidth() : 0;
    }
    // During an animation the model layer already has the end position, while the presentation
    // layer has the place the sheet is drawn at now. The default therefore tells where the sheet
    // is headed.
    double sheetBottom(bool presentation = false) const {
        const auto& layer = *sheet()->layer();
        return (presentation ? layer.presentation() : layer.model()).frame().maxY();
    }
    double bottomViewBottom() const { return screen->bottomView->frame().maxY(); }

    std::shared_ptr<EditImageRenderView> photoView, stickerView;
    std::shared_ptr<EditRenderView> textView;
};

TEST_F(FilterPanelTest, OnlyAnImageLayerOpensTheSheetOnTheRequestedTab) {
    // Counted before the refused calls, so a sheet that was added for the text layer or for null
    // would show up as an extra subview.
    const auto subviews = screen->view()->subviews().size();
    screen->layerSheets().showFilterSettingView(textView, true);
    screen->layerSheets().showFilterSettingView(textView, false);
    screen->layerSheets().showFilterSettingView(nullptr, true);
    settle();
    EXPECT_FALSE(sheet());
    EXPECT_EQ(screen->view()->subviews().size(), subviews);
    EXPECT_EQ(screen->topBar->alpha(), 1);

    screen->layerSheets().showFilterSettingView(photoView, false);
    // Taken without settling, because the checks that follow need the sheet before its slide has
    // begun.
    auto panel = sheet();
    ASSERT_TRUE(panel);
    // Below the banner, parked 240 out of sight; the slide starts on the next turn.
    const auto& views = screen->view()->subviews();
    const auto at = std::find(views.begin(), views.end(), panel);
    ASSERT_NE(at, views.end());
    // The sheet must not be the last subview, or there would be no element after it to compare
    // with the banner.
    ASSERT_NE(at + 1, views.end());
    EXPECT_EQ(*(at + 1), screen->adBannerView);
    EXPECT_EQ(panel->frame().height(), kSheetHeight);
    EXPECT_NEAR(sheetBottom(), bottomViewBottom() + kSheetHeight, 1e-6);
    EXPECT_EQ(screen->topBar->alpha(), 0) << "panel mode";
    EXPECT_TRUE(textView->isHidden());
    EXPECT_TRUE(screen->modelReplaceButtonView->isHidden());
    settle();
    EXPECT_NEAR(sheetBottom(true), bottomViewBottom(), 0.5);
    EXPECT_EQ(panel->selectedButton(), panel->adjustButton.get());
    EXPECT_FALSE(panel->adjustContainerView->isHidden());
    const auto& adjust = panel->adjustButton->frame();
    // The underline is centred on the chosen button: a button at 100 that is 60 wide puts its
    // centre at 130.
    EXPECT_DOUBLE_EQ(panel->underLineView()->center().x, adjust.x() + adjust.width() / 2);

    // Cancel: everything back, and the sheet slides 240 down before it goes.
    tap(*panel->mainContentView()->subviews().front()->subviews().front());
    EXPECT_EQ(screen->topBar->alpha(), 1);
    EXPECT_FALSE(textView->isHidden());
    // Read before settling: the model layer already has the parked position while the sheet is
    // still in the view tree and sliding.
    EXPECT_NEAR(sheetBottom(), bottomViewBottom() + kSheetHeight, 1e-6);
    EXPECT_TRUE(panel->superview());
    settle();
    EXPECT_FALSE(panel->superview());

    panel = openFor(stickerView, true);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->selectedButton(), panel->filterButton.get());
    EXPECT_FALSE(panel->filterContainerView->isHidden());
    EXPECT_TRUE(textView->isHidden());
    panel->handleConfirmButtonClick(*panel->filterButton);
    settle();
    EXPECT_FALSE(textView->isHidden());
}

TEST_F(FilterPanelTest, ConfirmRendersInFullAndRecordsOneStepThatOneUndoTakesBack) {
    const auto records = screen->history().records().size();
    const auto plain = shownAt(*photoView);
    // The full width comes from the layer's source picture before the sheet opens; the preview
    // must stay below it and the confirmed picture must reach it again.
    const int full = photoView->editRenderModel()->gpuImage()->pixelWidth();
    auto panel = openFor(photoView);
    ASSERT_TRUE(panel);
    changeEverything(*panel);

    // While open the layer shows a preview at its size on screen.
    const auto& model = *photoView->editRenderModel();
    EXPECT_TRUE(photoView->showsFilterPreview());
    EXPECT_LT(shownWidth(*photoView), full);
    // The preview needs a pixel for each screen pixel the layer covers, less one for rounding: 100
    // points at a scale of 3 would need at least 299. A smaller one would look blurred while
    // editing.
    EXPECT_GE(
        shownWidth(*photoView),
        int(photoView->imageView()->convert(photoView->imageView()->bounds(), nullptr).width() * kScale) - 1);
    ASSERT_TRUE(model.filter && model.adjust);
    EXPECT_EQ(model.filter->id, "sepia");
    EXPECT_DOUBLE_EQ(model.filter->filterIntensity, 0.6);
    EXPECT_DOUBLE_EQ(model.adjust->brightness, 0.3);
    EXPECT_EQ(model.adjust->highlightsTint.color, "#EF9286");
    const auto filtered = shownAt(*photoView);
    // Makes sure the look really differs from the plain picture; otherwise the comparisons after
    // confirm and undo would pass without proving anything.
    EXPECT_FALSE(testkit::near(filtered, plain, 8)) << filtered << " vs " << plain;

    panel->handleConfirmButtonClick(*panel->filterButton);
    settle();
    EXPECT_FALSE(photoView->showsFilterPreview());
    EXPECT_EQ(shownWidth(*photoView), full);
    // The full picture is the chain's output for the stored settings.
    const auto expected =
        panels::ImageFilter::convert(LayerFilter::filtered(model.gpuImage(), model.filter, model.adjust));
    EXPECT_EQ(rgbaBytes(*model.hdImage()), rgbaBytes(*expected));
    // The tolerance is needed because the first pixel came from the reduced preview and this one
    // comes from the full picture, which are scaled differently on their way to the screen.
    EXPECT_TRUE(testkit::near(shownAt(*photoView), filtered, 6));
    ASSERT_EQ(screen->history().records().size(), records + 1);
    EXPECT_EQ(screen->history().records().back().type, EditRecordType::filter);

    screen->undo();
    settle();
    // The layer is fetched again instead of going through photoView, so the checks hold whether
    // undo keeps the view or puts another in its place.
    const auto& restored = *layerView(0)->editRenderModel();
    EXPECT_FALSE(restored.filter);
    EXPECT_FALSE(restored.adjust);
    EXPECT_TRUE(
        testkit::near(shownAt(*std::dynamic_pointer_cast<EditImageRenderView>(layerView(0))), plain, 4));
}

TEST_F(FilterPanelTest, CancelPutsThePicturesBackAndRecordsNothing) {
    const auto records = screen->history().records().size();
    const auto plain = shownAt(*photoView);
    auto panel = openFor(photoView);
    ASSERT_TRUE(panel);
    changeEverything(*panel);
    // Without a visible change here, finding the plain colour after cancel would say nothing about
    // restoring it.
    ASSERT_FALSE(testkit::near(shownAt(*photoView), plain, 8));

    panel->handleCancelButtonClick(*panel->filterButton);
    settle();
    const auto layer = std::dynamic_pointer_cast<EditImageRenderView>(layerView(0));
    EXPECT_TRUE(testkit::near(shownAt(*layer), plain, 4));
    EXPECT_FALSE(layer->showsFilterPreview());
    // The width shows that the full picture is back, not a preview that happens to have the plain
    // colour.
    EXPECT_EQ(shownWidth(*layer), kPhotoSide);
    EXPECT_FALSE(layer->editRenderModel()->filter);
    EXPECT_FALSE(layer->editRenderModel()->adjust);
    EXPECT_EQ(screen->history().records().size(), records);
}

TEST_F(FilterPanelTest, HoldingCompareShowsThePlainPictureAndReleasingTheLook) {
    const auto plain = shownAt(*photoView);
    auto panel = openFor(photoView);
    ASSERT_TRUE(panel);
    changeEverything(*panel);
    const auto look = shownAt(*photoView);
    ASSERT_FALSE(panel->compareButton->isHidden());

    const auto compare = centerOf(*panel->compareButton);
    // The touch begins and is held, with no settling, so the plain picture has to show from the
    // event itself. The release uses the same touch id to end the same press.
    host().sendTouches({{1, ui::Touch::Phase::Began, compare}});
    EXPECT_TRUE(testkit::near(shownAt(*photoView), plain, 4));
    host().sendTouches({{1, ui::Touch::Phase::Ended, compare}});
    EXPECT_TRUE(testkit::near(shownAt(*photoView), look, 2));
    const auto& model = *photoView->editRenderModel();
    // Comparing changes what is shown and must leave the settings alone, or confirming after a
    // compare would lose the edits.
    EXPECT_DOUBLE_EQ(model.filter->filterIntensity, 0.6);
    EXPECT_DOUBLE_EQ(model.adjust->brightness, 0.3);
}

TEST_F(FilterPanelTest, SelectingAnotherImageLayerWhileOpenEditsThatLayer) {
    // The sticker gets its filter before the sheet opens, at 0.5, so that switching to it has
    // something to load: the sepia row and a slider label of 50.
    panels::EditFilter sepia{"sepia", "Sepia", 0.5, "CISepiaTone", std::nullopt};
    stickerView->setFilter(nullptr, sepia, std::nullopt);
    auto panel = openFor(photoView);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->filterModel()->filterSelectedIndexPath().row(), 0);

    tap(fromCenter(80, 0));
    settle();
    EXPECT_EQ(selected(), stickerView);
    auto& model = *panel->filterModel();
    EXPECT_EQ(model.filterSelectedIndexPath().row(), filterRow(model, "sepia"));
    EXPECT_EQ(panel->filterSliderView->valueLabel()->text(), "50");

    model.filterIntensityChanged(0.8);
    // After the switch an edit must reach the sticker alone; a sheet still bound to the photo
    // would give the photo a filter.
    EXPECT_DOUBLE_EQ(stickerView->editRenderModel()->filter->filterIntensity, 0.8);
    EXPECT_FALSE(photoView->editRenderModel()->filter);
    panel->handleConfirmButtonClick(*panel->filterButton);
    settle();
    // Index 1 is the sticker's place in the document, which shows that confirm wrote the setting
    // there and not just to the view.
    EXPECT_DOUBLE_EQ(screen->editModel().renderData[1]->filter->filterIntensity, 0.8);
    EXPECT_EQ(screen->history().records().back().type, EditRecordType::filter);
}

TEST_F(FilterPanelTest, FilterTilesDrawnHereShowTheSelectedLayerThroughTheirFilter) {
    auto panel = openFor(photoView);
    ASSERT_TRUE(panel && panel->filterCollectionViewDelegate);
    auto& model = *panel->filterModel();
    auto& strip = *panel->filterCollectionViewDelegate->collectionView();
    // The middle of a tile as the window shows it, the tile first brought into view.
    const auto tileCentre = [&](const std::string& id) -> std::optional<testkit::Pixel> {
        const auto indexPath = ui::IndexPath::forItem(filterRow(model, id), 0);
        strip.scrollToItem(indexPath, ui::CollectionView::CenteredHorizontally, false);
        // The strip makes cells for what it shows, so it has to scroll without animation and lay
        // out before cellForItem can find the tile. A tile still missing gives nullopt, which the
        // caller's assertion reports.
        strip.layoutIfNeeded();
        auto* cell = dynamic_cast<panels::FilterSettingCell*>(strip.cellForItem(indexPath));
        if (!cell)
            return std::nullopt;
        return pixelAt(cell->imageView->convert(cell->imageView->bounds().center(), nullptr));
    };
    const auto effectOf = [](const char* name, testkit::Pixel colour) {
        // One pixel is enough, as the layers are of one solid colour and the filter gives the same
        // result all over the tile. A filter without output yields a default pixel.
        auto out = panels::CustomFilter{name, 1.0}.outputImage(*solid(1, 1, colour));
        return out ? testkit::pixelAt(*out, 0, 0) : testkit::Pixel{};
    };
    struct Case {
        const char* id;
        const char* effect;
    };
    const Case cases[] = {{"sepia", "sepia"}, {"grayscale", "grayscale"}, {"monochrome", "monochrome"}};
    for (const auto& [layer, colour] :
         {std::pair{photoView, testkit::green}, std::pair{stickerView, testkit::blue}}) {
        // The sheet was opened on the photo, so the first round needs no tap. The second round
        // selects the sticker with the sheet still open, and the same tiles must then be redrawn
        // from its picture.
        if (layer == stickerView) {
            tap(fromCenter(80, 0));
            settle();
            ASSERT_EQ(selected(), stickerView);
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(c.id);
            const auto shown = tileCentre(c.id);
            ASSERT_TRUE(shown);
            EXPECT_TRUE(testkit::near(*shown, effectOf(c.effect, colour), 6)) << *shown;
        }
    }
}

} // namespace
} // namespace editor::fixtures
