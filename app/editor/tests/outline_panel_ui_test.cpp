// The outline sheet on the editor: opening, cancel back to the exact outline, one border step on
// confirm, none without a change, and a second opening replacing the first sheet.
#include "support/EditorScreenFixture.h"

#include <editor/EditImageRenderView.h>
#include <editor/TextRenderModel.h>

#include <panels/BorderSettingView.h>

#include <foundation/ColorUtilities.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>
#include <ui/ImageView.h>
#include <ui/Slider.h>

#include <gfx/Image.h>

namespace editor::fixtures {
namespace {

// Drives the outline sheet through the editor screen and checks what it does to the layer, the
// picture and the history. The fixture lays an outlined photo under a text layer; the helpers then
// open the sheet, tap its cells and close it, and the tests compare border fields, rendered
// outline bytes and record counts with values taken beforehand. Picks in the sheet reach the
// layer's model while the sheet is still open, so cancel has to put the old values back and
// confirm has to record them. Opening and closing are followed by settle(), which the later
// lookups depend on.
gfx::Color hex(const char* text) {
    return foundation::ColorUtilities::fromHex(text);
}

// The editor on a photo layer with a red single outline and a text layer.
class OutlinePanelTest : public EditorScreenTest {
protected:
    // The photo goes in first, so it is layer 0 and the text layer 1. Single style, #FF3B30 and
    // width 0.5 are the baseline that the cancel and undo tests expect back; change them here and
    // there together.
    void SetUp() override {
        open();
        auto photo = photoLayer(200, gfx::AffineTransform::translation(0, 60));
        photo->borderStyle = panels::BorderStyle::single;
        photo->borderColors = {hex("#FF3B30")};
        photo->borderWidth = 0.5;
        auto text = std::make_shared<TextRenderModel>();
        text::TextModel words;
        words.title = "Hi";
        text->renderData.emplace(words);
        text->renderImage();
        text->transform = gfx::AffineTransform::translation(0, -150);
        setLayers({photo, text});
        photoView = layerView(0);
        textView = layerView(1);
    }

    // Null when no sheet is alive any more and also when the one held is of another type, so a
    // false result means no outline sheet.
    std::shared_ptr<panels::BorderSettingView> sheet() const {
        return std::dynamic_pointer_cast<panels::BorderSettingView>(
            screen->layerSheets().borderSettingView.lock());
    }
    // May return null, as for a text layer; callers assert the result before using it.
    std::shared_ptr<panels::BorderSettingView> openFor(const std::shared_ptr<EditRenderView>& view) {
        screen->layerSheets().showBorderSetting(view);
        settle();
        return sheet();
    }
    // Section 0 holds the colour swatches and section 1 the styles. Layout runs first so that the
    // cell exists when it is asked for. A failed ASSERT leaves this helper but not the calling
    // test, which goes on without the tap.
    void choose(panels::BorderSettingView& panel, int section, int row) {
        panel.collectionView->layoutIfNeeded();
        auto* cell = panel.collectionView->cellForItem({section, row});
        ASSERT_TRUE(cell) << section << ", " << row;
        tap(*cell);
        runTurns(2);
    }
    // Calls the sheet's handlers directly; the button made here merely fills the parameter and is
    // gone after the call.
    void close(panels::BorderSettingView& panel, bool confirmed) {
        if (confirmed)
            panel.handleConfirmButtonClick(*ui::make<ui::Button>());
        else
            panel.handleCancelButtonClick(*ui::make<ui::Button>());
        settle();
    }
    // The outline image the layer shows, as straight RGBA bytes.
    std::vector<std::uint8_t> outlineBytes() const {
        // The view is looked up on each call, so the bytes come from whatever view shows layer 0
        // now. No image and a failed conversion both give an empty vector.
        auto view = std::dynamic_pointer_cast<EditImageRenderView>(layerView(0));
        auto image = view ? view->borderImageView()->image() : nullptr;
        if (!image)
            return {};
        auto straight = image->converted(gfx::Image::Format::RGBA8);
        if (!straight)
            return {};
        const auto pixels = straight->pixels();
        return {pixels.begin(), pixels.end()};
    }

    std::shared_ptr<EditRenderView> photoView, textView;
};

TEST_F(OutlinePanelTest, TextLayersOpenNothing) {
    screen->layerSheets().showBorderSetting(textView);
    settle();
    EXPECT_FALSE(sheet());
}

TEST_F(OutlinePanelTest, CancelAfterStyleColourAndWidthChangesLeavesTheOutlineExactly) {
    const auto records = screen->history().records().size();
    const auto before = outlineBytes();
    // Without this check, two empty results would compare equal and the later comparisons would
    // prove nothing.
    ASSERT_FALSE(before.empty());
    auto panel = openFor(photoView);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(textView->isHidden());
    EXPECT_EQ(outlineBytes(), before) << "opening changes nothing";

    choose(*panel, 1, 3); // dash
    choose(*panel, 0, 2); // a swatch
    // The value is set first because the handler is then called by hand, standing in for a drag.
    panel->sliderView->setValue(0.9f);
    panel->sliderValueChanged(*panel->sliderView);
    EXPECT_EQ(photoView->editRenderModel()->borderStyle, panels::BorderStyle::dash);
    EXPECT_NE(outlineBytes(), before);

    close(*panel, false);
    EXPECT_EQ(screen->history().records().size(), records);
    // Read through layerView(0) rather than photoView, so the check holds for the view now on the
    // canvas.
    const auto& layer = *layerView(0)->editRenderModel();
    EXPECT_EQ(layer.borderStyle, panels::BorderStyle::single);
    EXPECT_EQ(layer.borderColors, std::vector<gfx::Color>{hex("#FF3B30")});
    EXPECT_DOUBLE_EQ(layer.borderWidth, 0.5);
    EXPECT_EQ(outlineBytes(), before);
    EXPECT_FALSE(textView->isHidden());
}

// Opening centres the layer's style in the style row as far as the row scrolls, so that the first and
// the last style both show whole.
TEST_F(OutlinePanelTest, OpeningShowsTheLayersStyleWholeInTheRow) {
    struct Case {
        const char* name;
        panels::BorderStyle style;
        int row;
    };
    for (const auto& c : {Case{"none", panels::BorderStyle::clear, 0},
                          Case{"the last style", panels::BorderStyle::polygons, 6}}) {
        SCOPED_TRACE(c.name);
        // The style is written straight into the model before opening, so the sheet has to find it
        // there. Each round overwrites what the one before left.
        photoView->editRenderModel()->borderStyle = c.style;
        auto panel = openFor(photoView);
        ASSERT_TRUE(panel);
        ASSERT_TRUE(panel->selectedStyle());
        EXPECT_EQ(panel->selectedStyle()->borderStyle, c.style);
        auto& list = *panel->collectionView;
        list.layoutIfNeeded();
        const auto* band = list.scrollViewForSection(1);
        auto* tile = list.cellForItem({1, c.row});
        ASSERT_TRUE(band);
        ASSERT_TRUE(tile);
        const gfx::Rect shown = tile->convert(tile->bounds(), nullptr);
        // Tile and row are both converted to window coordinates. The row is then cut down to what
        // the list and the window leave visible, so a tile that is laid out but lies past the
        // screen edge fails the checks below.
        const gfx::Rect row = band->convert(band->bounds(), nullptr)
                                  .intersection(list.convert(list.bounds(), nullptr))
                                  .intersection(window().bounds());
        EXPECT_GE(shown.minX(), row.minX()) << "row from " << row.minX() << " to " << row.maxX();
        EXPECT_LE(shown.maxX(), row.maxX()) << "row from " << row.minX() << " to " << row.maxX();
        close(*panel, false);
    }
}

TEST_F(OutlinePanelTest, ConfirmRecordsOneBorderStepOnlyWhenSomethingChanged) {
    const auto records = screen->history().records().size();
    auto panel = openFor(photoView);
    ASSERT_TRUE(panel);
    close(*panel, true);
    EXPECT_EQ(screen->history().records().size(), records) << "no change, no step";

    // The first sheet was closed by confirm, so a new one is opened, on the view layer 0 has now.
    panel = openFor(layerView(0));
    choose(*panel, 1, 4); // neon
    panel->sliderView->setValue(0.7f);
    panel->sliderValueChanged(*panel->sliderView);
    close(*panel, true);
    // Style and width were both changed, yet the count grows by one: the step is taken at confirm,
    // not per change.
    ASSERT_EQ(screen->history().records().size(), records + 1);
    EXPECT_EQ(kinds().back(), EditRecordType::border);
    EXPECT_EQ(screen->editModel().renderData[0]->borderStyle, panels::BorderStyle::neon);

    // A single undo has to bring back style, colours and width together.
    screen->undo();
    settle();
    const auto& layer = *layerView(0)->editRenderModel();
    EXPECT_EQ(layer.borderStyle, panels::BorderStyle::single);
    EXPECT_EQ(layer.borderColors, std::vector<gfx::Color>{hex("#FF3B30")});
    EXPECT_DOUBLE_EQ(layer.borderWidth, 0.5);
}

TEST_F(OutlinePanelTest, OpeningAgainReplacesTheSheetWithoutRecordingOrRestoring) {
    const auto records = screen->history().records().size();
    auto first = openFor(photoView);
    ASSERT_TRUE(first);
    choose(*first, 1, 3); // dash
    // The second sheet is opened while the first is still up, with neither confirm nor cancel in
    // between.
    screen->layerSheets().showBorderSetting(layerView(0));
    settle();
    auto second = sheet();
    ASSERT_TRUE(second);
    // The test still holds the first sheet, so its address cannot be reused and the inequality
    // really means a new object.
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->superview());
    EXPECT_EQ(screen->history().records().size(), records);
    // The dash stays on the layer and the new sheet shows it.
    EXPECT_EQ(layerView(0)->editRenderModel()->borderStyle, panels::BorderStyle::dash);
    EXPECT_EQ(second->selectedStyle()->borderStyle, panels::BorderStyle::dash);
    close(*second, false);
}

} // namespace
} // namespace editor::fixtures
