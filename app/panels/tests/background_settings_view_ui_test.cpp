// The background sheet on its own: the first row's layout, taps and selection, the opening selection,
// the confirm arguments and the sheet's height under drags and outside touches.
#include <panels/BackgroundSettingsCell.h>
#include <panels/BackgroundSettingsView.h>
#include <panels/Interfaces.h>

#include <foundation/ColorUtilities.h>

#include <testkit/ScreenTest.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/GradientLayer.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/Touch.h>
#include <ui/Window.h>

#include <core/ManualClock.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace panels {
namespace {

using ui::IndexPath;

// Drives the background sheet through real touches, direct calls and a controllable clock, and
// observes it through its callbacks, public state and rendered cells. The fixture places the sheet
// at the bottom of an 844-point screen and records what each callback delivers. Most selection
// tests first swap in a predictable colour row with useColors, then tap items and compare the
// selected index path, the recorded changes and the ringed tiles. Height tests move one finger in
// window coordinates, where the sheet's bottom edge stays fixed and its top follows the finger
// between two limits.
ColorModel named(const char* name, std::optional<bool> placeholder = std::nullopt) {
    ColorModel model;
    model.name = name;
    model.isPlaceholder = placeholder;
    return model;
}

// Leaves name and isPlaceholder unset, the reverse of named(), which leaves the colours unset. One
// hex string makes a solid swatch and several make a gradient.
ColorModel swatch(std::vector<std::string> hexs, std::optional<int> orientation = std::nullopt) {
    ColorModel model;
    model.hexs = std::move(hexs);
    model.orientation = orientation;
    return model;
}

// Photo entry, eyedropper, divider, then `count` solid swatches.
std::vector<ColorModel> firstRow(int count) {
    // Three fixed entries come first, so swatch i is item i + 3: item 5 is the third swatch, and
    // firstRow(30) has 33 items.
    std::vector<ColorModel> colors{named("photo"), named("picker"), named("divider", true)};
    for (int i = 0; i < count; ++i) {
        char hex[16];
        // Red rises and blue falls by 5 per swatch, which gives each its own colour: i = 0 is
        // #0040FF and i = 3 is #0F40F0. The masks keep each channel at two digits, so the result
        // fits the buffer.
        std::snprintf(hex, sizeof hex, "#%02X40%02X", unsigned(5 * i) & 0xFFu, unsigned(255 - 5 * i) & 0xFFu);
        colors.push_back(swatch({hex}));
    }
    return colors;
}

constexpr double kScreenHeight = 844;
constexpr double kSheetTop = kScreenHeight - BackgroundSettingsView::kMinimumHeight;

class BackgroundSettingsViewTest : public testkit::ScreenTest {
protected:
    // The callbacks capture this and write to the fixture's counters, so the tests read what the
    // sheet reported without replacing these handlers. Only confirm and cancel are left for a test
    // to set.
    BackgroundSettingsViewTest() {
        registerInterfaces();
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, kScreenHeight});
        window().setRootView(root);
        panel = ui::make<BackgroundSettingsView>();
        panel->setFrame({0, kSheetTop, 390, BackgroundSettingsView::kMinimumHeight});
        panel->selectPhoto = [this](BackgroundSettingsView&) { ++photoRequests; };
        // The colour is set while the sheet is still inside its own showColorPicker call, so the
        // sheet must accept being called back before its tap handling has finished.
        panel->showColorPicker = [this](BackgroundSettingsView& sheet) {
            ++pickerStarts;
            // As the editor does: the colour under the loupe arrives at once.
            sheet.setColorFromPicker(picked);
        };
        panel->removeColorPicker = [this](BackgroundSettingsView&) { ++pickerEnds; };
        panel->backgroundChanged = [this](BackgroundSettingsView&, std::shared_ptr<gfx::Image> image,
                                          std::optional<ColorModel> color) {
            changes.push_back({std::move(image), std::move(color)});
        };
        root->addSubview(panel);
        runTurns(1);
    }

    // Assigning colors does not redraw the list by itself, hence the reload, the layout and one
    // turn. The pointers returned by cell() should be fetched again after this.
    void useColors(std::vector<ColorModel> colors) {
        panel->colors = std::move(colors);
        panel->collectionView->reloadData();
        panel->collectionView->layoutIfNeeded();
        runTurns(1);
    }
    // Lays out first, so the answer reflects pending changes. The result is null when the item has
    // no cell at the moment, for example when it is scrolled away, or when the cell is of another
    // type.
    BackgroundSettingsCell* cell(int item) {
        panel->collectionView->layoutIfNeeded();
        return dynamic_cast<BackgroundSettingsCell*>(panel->collectionView->cellForItem({0, item}));
    }
    void tapItem(int item) {
        // An item scrolled out of the row may have no cell to tap, so it is brought to the centre
        // first, without animation, so that its position is final when the touch goes out.
        panel->collectionView->scrollToItem({0, item}, ui::CollectionView::CenteredHorizontally, false);
        auto* shown = cell(item);
        // A failure here leaves only this helper. The calling test goes on, so its later checks
        // may fail as a consequence.
        ASSERT_TRUE(shown) << item;
        tap(*shown);
        settle();
    }
    // The items whose cells wear the selection rings.
    std::vector<int> ringed() {
        // Reads the border actually drawn instead of showBoard, so a selected tile that may not
        // show rings is left out. Only visible cells are searched, and a ringed tile scrolled out
        // of view would not be found.
        std::vector<int> items;
        for (auto* shown : panel->collectionView->visibleCells())
            if (auto* tile = dynamic_cast<BackgroundSettingsCell*>(shown);
                tile && tile->layer()->borderColor() != gfx::Color::clear())
                items.push_back(panel->collectionView->indexPathForCell(*tile)->item);
        // Sorted so that comparisons do not depend on the order in which the list returns its
        // visible cells.
        std::sort(items.begin(), items.end());
        return items;
    }
    // Section 0 scrolls sideways in a scroll view of its own, so the offset is read there and not
    // from the collection view.
    double rowOffset() { return panel->collectionView->scrollViewForSection(0)->contentOffset().x; }

    // One finger on the sheet's title row, moved to each of `path` in turn, then lifted there.
    void dragTitle(const std::vector<double>& path, bool lift = true) {
        // The path holds window y positions, while the starting point is taken from the sheet's
        // current top, so the same path works on a collapsed or an expanded sheet. With lift false
        // the finger stays down, and the caller continues with moveFinger and liftFinger. A lifted
        // drag needs at least one position in the path, because its last one is where the finger
        // ends.
        const double x = 195;
        std::vector<ui::Window::TouchInput> touch{
            {kFinger, ui::Touch::Phase::Began, {x, panel->frame().minY() + 22}}};
        host().sendTouches(touch);
        for (double y : path)
            moveFinger(y);
        if (lift)
            liftFinger(path.back());
    }
    void moveFinger(double y) {
        // Time passes before each move, so successive positions do not share one timestamp.
        advance(0.02);
        std::vector<ui::Window::TouchInput> touch{{kFinger, ui::Touch::Phase::Moved, {195, y}}};
        host().sendTouches(touch);
    }
    void liftFinger(double y) {
        std::vector<ui::Window::TouchInput> touch{{kFinger, ui::Touch::Phase::Ended, {195, y}}};
        host().sendTouches(touch);
    }
    void expand() {
        // At y = 200 the height would be 844 - 200 = 644, beyond the maximum of about 562.67. The
        // drag therefore reaches the upper limit, and the release is above the midpoint, so the
        // sheet stays expanded.
        dragTitle({500, 300, 200});
        settle();
        ASSERT_DOUBLE_EQ(panel->frame().height(), panel->maxHeight());
    }

    // The same identifier in the began, moved and ended inputs makes them one continuous touch.
    static constexpr std::int64_t kFinger = 4242;
    std::shared_ptr<ui::View> root;
    std::shared_ptr<BackgroundSettingsView> panel;
    // Half transparent, so a comparison with the eyedropper's background also covers the alpha
    // value.
    gfx::Color picked = gfx::Color::rgb(0.4, 0.1, 0.2, 0.5);
    int photoRequests = 0;
    int pickerStarts = 0;
    int pickerEnds = 0;
    struct Change {
        std::shared_ptr<gfx::Image> image;
        std::optional<ColorModel> color;
    };
    std::vector<Change> changes;
};

TEST_F(BackgroundSettingsViewTest, SetUpReadsTheColourListAndTitlesTheSheet) {
    ASSERT_TRUE(panel->titleLabel && panel->collectionView);
    EXPECT_EQ(panel->titleLabel->text(), "background");
    const auto file = ColorModel::loadFromLocal();
    // Guards the comparison below, which would also hold if both lists were empty.
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(panel->colors, file);
    // The picture rows below it follow the background list (background_downloads_net_ui_test).
    EXPECT_GE(panel->collectionView->numberOfSections(), 1);
    EXPECT_EQ(panel->collectionView->numberOfItems(0), static_cast<int>(file.size()));
    EXPECT_DOUBLE_EQ(panel->minHeight, 269);
    // Two thirds of 844 is about 562.67. Together with the minimum of 269 this puts the midpoint,
    // which decides between expanding and collapsing, at about 415.83.
    EXPECT_DOUBLE_EQ(panel->maxHeight(), kScreenHeight * 2 / 3);
}

TEST_F(BackgroundSettingsViewTest, TheFirstRowWalksTilesAndDividersAndEverySectionScrollsSideways) {
    std::vector<ColorModel> colors{named("photo"),      named("picker"),     named("divider", true),
                                   swatch({"#FF0000"}), swatch({"#00FF00"}), named("second divider", true),
                                   swatch({"#0000FF"})};
    double width = 0;
    const auto frames = BackgroundSettingsView::firstRowFrames(colors, &width);
    // Tiles are 40 wide with 4 between them, and a divider has 6 on either side. After the picker
    // ends at 88 the divider starts at 94, and the next tile at 94 + 1 + 6 = 101. The divider is
    // 12 high and centred in the 44-point row, hence y = 16. The last tile ends at 238, and the
    // trailing 4 gives the width of 242.
    const std::vector<gfx::Rect> expected{{4, 0, 40, 44},   {48, 0, 40, 44},  {94, 16, 1, 12},
                                          {101, 0, 40, 44}, {145, 0, 40, 44}, {191, 16, 1, 12},
                                          {198, 0, 40, 44}};
    EXPECT_EQ(frames, expected);
    EXPECT_DOUBLE_EQ(width, 242);

    useColors(colors);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto attributes = panel->collectionView->layoutAttributesForItem({0, int(i)});
        ASSERT_TRUE(attributes);
        // Inside the list the section's leading inset of 12 comes first.
        EXPECT_EQ(attributes->frame, expected[i].offsetBy(12, 0)) << i;
    }
    EXPECT_TRUE(panel->collectionView->scrollViewForSection(0));

    const auto first = panel->layoutSection(0);
    EXPECT_EQ(first.group.kind, ui::LayoutGroup::Kind::Custom);
    // The container's 390 by 225 does not affect this size: the group is as wide as its content,
    // and the excess over the sheet is reached by scrolling. The header below, in contrast, takes
    // the container's full width.
    EXPECT_EQ(first.group.size.resolve({390, 225}), (gfx::Size{242, 44}));
    const auto downloads = panel->layoutSection(1);
    EXPECT_EQ(downloads.group.size.resolve({390, 225}), (gfx::Size{68, 68}));
    ASSERT_EQ(downloads.boundarySupplementaryItems.size(), 1u);
    const auto& header = downloads.boundarySupplementaryItems.front();
    EXPECT_EQ(header.size.resolve({390, 225}), (gfx::Size{390, 28}));
    EXPECT_EQ(header.alignment, ui::LayoutBoundaryItem::Alignment::Start);
    EXPECT_EQ(header.contentInsets, (gfx::EdgeInsets{0, 4, 0, 0}));
    for (const auto& section : {first, downloads}) {
        EXPECT_EQ(section.group.contentInsets, (gfx::EdgeInsets{2, 4, 6, 4}));
        EXPECT_EQ(section.contentInsets, (gfx::EdgeInsets{0, 12, 0, 12}));
        EXPECT_EQ(section.orthogonalScrollingBehavior,
                  ui::CollectionViewLayout::OrthogonalScrollingBehavior::Continuous);
    }
}

TEST_F(BackgroundSettingsViewTest, EachEntryIsDrawnForItsRole) {
    std::vector<ColorModel> colors = firstRow(1);
    // Item 4, three stops with orientation 2. The checks at the end tie that value to a horizontal
    // run from the middle of the left edge to the middle of the right edge.
    colors.push_back(swatch({"#FF0000", "#00FF00", "#0000FF"}, 2));
    useColors(colors);
    // Photo: the icon on grey, rings allowed.
    EXPECT_FALSE(cell(0)->imageView()->isHidden());
    EXPECT_EQ(cell(0)->imageView()->backgroundColor(), foundation::ColorUtilities::gray92());
    EXPECT_TRUE(cell(0)->imageView()->image());
    EXPECT_TRUE(cell(0)->shouldShowBorder);
    // Eyedropper and divider never wear rings; the divider is the cell's own grey.
    EXPECT_FALSE(cell(1)->shouldShowBorder);
    EXPECT_TRUE(cell(2)->imageView()->isHidden());
    EXPECT_FALSE(cell(2)->shouldShowBorder);
    EXPECT_EQ(cell(2)->backgroundColor(), foundation::ColorUtilities::gray92());
    // A solid swatch colours the image view and hides the gradient.
    EXPECT_EQ(cell(3)->imageView()->backgroundColor(),
              foundation::ColorUtilities::fromHex(*colors[3].hexs->data()));
    EXPECT_TRUE(cell(3)->gradientLayer()->isHidden());
    // A gradient keeps every stop, in order, along its orientation.
    const auto& gradient = *cell(4)->gradientLayer();
    EXPECT_FALSE(gradient.isHidden());
    EXPECT_EQ(gradient.colors(), (std::vector<gfx::Color>{gfx::Color::rgb(1, 0, 0), gfx::Color::rgb(0, 1, 0),
                                                          gfx::Color::rgb(0, 0, 1)}));
    EXPECT_EQ(gradient.startPoint(), (gfx::Point{0, 0.5}));
    EXPECT_EQ(gradient.endPoint(), (gfx::Point{1, 0.5}));
    // A background colour left on the image view would belong to a solid swatch, so a gradient
    // entry has none.
    EXPECT_FALSE(cell(4)->imageView()->backgroundColor());
    for (int item = 0; item < 5; ++item)
        EXPECT_FALSE(cell(item)->showBoard) << item;
}

TEST_F(BackgroundSettingsViewTest, WhiteAndBlackSwatchesStandOutFromTheSheetInBothAppearances) {
    // With no generated swatches, the white and black ones become items 3 and 4, right after the
    // divider.
    auto colors = firstRow(0);
    colors.push_back(swatch({"#FFFFFF"}));
    colors.push_back(swatch({"#000000"}));
    useColors(colors);
    for (const auto style : {gfx::UserInterfaceStyle::Light, gfx::UserInterfaceStyle::Dark}) {
        SCOPED_TRACE(style == gfx::UserInterfaceStyle::Dark ? "dark" : "light");
        window().setOverrideUserInterfaceStyle(style);
        settle();
        // Taken once per appearance after settling, so the sheet and both swatches are compared
        // within the same rendered frame.
        auto frame = snapshot();
        const gfx::Rect white = cell(3)->convert(cell(3)->bounds(), nullptr);
        const gfx::Rect black = cell(4)->convert(cell(4)->bounds(), nullptr);
        // The sheet just below the row, under the swatches.
        const testkit::Pixel sheet = pixelAt(*frame, white.midX(), white.maxY() + 3);
        // Sums the differences of the three channels. A white swatch on a sheet of 250, 250, 250
        // scores 15 and fails the limit of 30, while a uniform difference of 10 per channel just
        // passes.
        const auto apart = [&](testkit::Pixel swatch) {
            return std::abs(swatch.r - sheet.r) + std::abs(swatch.g - sheet.g) + std::abs(swatch.b - sheet.b);
        };
        EXPECT_GE(apart(pixelAt(*frame, white.midX(), white.midY())), 30) << "against " << sheet;
        EXPECT_GE(apart(pixelAt(*frame, black.midX(), black.midY())), 30) << "against " << sheet;
    }
}

// The transparent entry of the app's own list draws no colour: without a picture it would be the sheet
// itself, a gap in the row whenever another background is the selection.
TEST_F(BackgroundSettingsViewTest, TheTransparentSwatchStandsOutFromTheSheetInBothAppearances) {
    const auto& colors = panel->colors;
    const auto transparent = std::find_if(colors.begin(), colors.end(), [](const ColorModel& entry) {
        // An entry without colours compares unequal, and so does a gradient that merely contains
        // this value: the list must be exactly this one string.
        return entry.hexs == std::vector<std::string>{"#00000000"};
    });
    ASSERT_NE(transparent, colors.end());
    const int item = int(transparent - colors.begin());
    ASSERT_LT(item + 1, int(colors.size()));
    // Selecting the neighbour takes the rings off the transparent entry, which could otherwise
    // make it stand out by themselves, and it also scrolls the entry into view. The check above
    // ensures that a neighbour exists.
    tapItem(item + 1);
    for (const auto style : {gfx::UserInterfaceStyle::Light, gfx::UserInterfaceStyle::Dark}) {
        SCOPED_TRACE(style == gfx::UserInterfaceStyle::Dark ? "dark" : "light");
        window().setOverrideUserInterfaceStyle(style);
        settle();
        ASSERT_TRUE(cell(item));
        EXPECT_FALSE(cell(item)->showBoard);
        auto frame = snapshot();
        const gfx::Rect tile = cell(item)->convert(cell(item)->bounds(), nullptr);
        const testkit::Pixel sheet = pixelAt(*frame, tile.midX(), tile.maxY() + 3);
        // Every point of the tile but its rounded corners; a picture of transparency leaves at least a
        // quarter of them visibly apart from the sheet.
        int points = 0;
        int apart = 0;
        // Samples pixel centres one point apart, leaving out 2 points along each edge. A 40 by 44
        // tile gives 36 by 40 = 1440 samples, of which 360 must differ.
        for (double y = tile.minY() + 2.5; y < tile.maxY() - 2; y += 1)
            for (double x = tile.minX() + 2.5; x < tile.maxX() - 2; x += 1) {
                const testkit::Pixel got = pixelAt(*frame, x, y);
                ++points;
                if (std::abs(got.r - sheet.r) + std::abs(got.g - sheet.g) + std::abs(got.b - sheet.b) >= 30)
                    ++apart;
            }
        // Multiplying instead of dividing keeps the quarter exact in integers.
        EXPECT_GE(apart * 4, points) << apart << " of " << points << " points apart from the sheet's "
                                     << sheet;
    }
}

TEST_F(BackgroundSettingsViewTest, ThePhotoEntryAsksForAPhotoEachTimeAndLeavesTheSelection) {
    useColors(firstRow(6));
    tapItem(5);
    ASSERT_EQ(panel->selectedIndexPath(), (IndexPath{0, 5}));
    tapItem(0);
    // The entry does not become the selection, so a second tap has to ask again, and the count
    // reaches 2.
    tapItem(0);
    EXPECT_EQ(photoRequests, 2);
    EXPECT_EQ(panel->selectedIndexPath(), (IndexPath{0, 5}));
    EXPECT_EQ(ringed(), std::vector<int>{5});
    // Nor does the list itself keep the photo entry selected.
    const auto listed = panel->collectionView->indexPathsForSelectedItems();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), IndexPath{0, 0}), 0);
}

TEST_F(BackgroundSettingsViewTest, LeavingTheEyedropperEndsPickingOnceAndGreysItsEntry) {
    useColors(firstRow(6));
    tapItem(1);
    // The fixture's callback supplies the colour during the tap, so the entry already wears it
    // here without a further turn.
    EXPECT_EQ(pickerStarts, 1);
    EXPECT_EQ(panel->selectedIndexPath(), (IndexPath{0, 1}));
    EXPECT_EQ(cell(1)->imageView()->backgroundColor(), picked);
    EXPECT_EQ(cell(1)->imageView()->tintColor(), gfx::Color::white());
    // The eyedropper shows no ring even while selected.
    EXPECT_TRUE(ringed().empty());

    tapItem(4);
    EXPECT_EQ(pickerEnds, 1);
    EXPECT_FALSE(panel->colorFromPicker());
    EXPECT_EQ(cell(1)->imageView()->backgroundColor(), foundation::ColorUtilities::gray92());
    EXPECT_EQ(cell(1)->imageView()->tintColor(), foundation::ColorUtilities::black1());
    // The first tap on the eyedropper reported nothing through backgroundChanged: the only change
    // recorded so far is the one for swatch 4.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes.back().image);
    EXPECT_EQ(changes.back().color, panel->colors[4]);
    EXPECT_EQ(panel->selectedColor, panel->colors[4]);
    EXPECT_EQ(ringed(), std::vector<int>{4});

    // The selected swatch again: reported again, nothing else moves.
    tapItem(4);
    // A repeated tap is not filtered out, so a handler must tolerate receiving the same colour
    // twice. Picking, however, is not ended a second time.
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(pickerEnds, 1);
    EXPECT_EQ(panel->selectedIndexPath(), (IndexPath{0, 4}));
    EXPECT_EQ(ringed(), std::vector<int>{4});

    // The divider is a selection of its own without a callback.
    tapItem(2);
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(panel->selectedIndexPath(), (IndexPath{0, 2}));
    EXPECT_TRUE(ringed().empty());
}

TEST_F(BackgroundSettingsViewTest, OpeningOnTheEyedropperShowsThePickedColourAndScrollsNothing) {
    useColors(firstRow(30));
    const auto colour = gfx::Color::rgb(0.2, 0.4, 0.6, 0.8);
    // The index path has to come before the colour, because setDefaultPickerColor takes a colour
    // only when the eyedropper is already the opening selection. The next test shows the other
    // case.
    panel->setDefaultSelectedIndexPath(IndexPath{0, 1});
    panel->setDefaultPickerColor(colour);
    // Covers the later turns in which an opening selection would scroll and redraw, so the zero
    // offset below is not merely read too early.
    runTurns(3);
    EXPECT_EQ(panel->colorFromPicker(), colour);
    EXPECT_EQ(cell(1)->imageView()->backgroundColor(), colour);
    ASSERT_TRUE(panel->selectedColor && panel->selectedColor->hexs);
    ASSERT_EQ(panel->selectedColor->hexs->size(), 1u);
    // Each component is scaled to 255 and alpha goes last: 0.2, 0.4, 0.6 and 0.8 become 51, 102,
    // 153 and 204, that is 33, 66, 99 and CC.
    EXPECT_EQ(panel->selectedColor->hexs->front(), "#336699CC");
    // An explicit false is required, since an unset optional does not compare equal to it.
    EXPECT_EQ(panel->selectedColor->isPlaceholder, false);
    EXPECT_FALSE(panel->selectedColor->image || panel->selectedColor->name ||
                 panel->selectedColor->orientation);
    EXPECT_DOUBLE_EQ(rowOffset(), 0);
    EXPECT_EQ(panel->selectedIndexPath(), (IndexPath{0, 1}));
}

TEST_F(BackgroundSettingsViewTest, APickerColourIsTakenOnlyWhenTheOpeningSelectionIsTheEyedropper) {
    useColors(firstRow(6));
    panel->setDefaultSelectedIndexPath(IndexPath{0, 4});
    panel->setDefaultPickerColor(gfx::Color::rgb(0, 1, 0));
    runTurns(3);
    EXPECT_FALSE(panel->colorFromPicker());
    // An opening selection marks its tile but does not fill in the colour. Only the index path
    // carries the choice until something is tapped or picked.
    EXPECT_FALSE(panel->selectedColor);
    EXPECT_EQ(ringed(), std::vector<int>{4});
}

TEST_F(BackgroundSettingsViewTest, AnOpeningSelectionScrollsOneTurnLaterAndRedrawsTheTurnAfter) {
    useColors(firstRow(30));
    panel->setDefaultSelectedIndexPath(IndexPath{0, 25});
    EXPECT_EQ(panel->selectedIndexPath(), (IndexPath{0, 25}));
    // The index path is stored at once while the row has not moved yet, so code that needs the
    // final offset must wait a turn.
    EXPECT_DOUBLE_EQ(rowOffset(), 0);

    runTurns(1);
    ASSERT_GT(rowOffset(), 0);
    auto* shown = cell(25);
    ASSERT_TRUE(shown);
    const auto centre = shown->convert(shown->bounds().center(), panel.get());
    // 195 is the middle of the 390-point sheet. Item 25 of 33 has enough tiles after it to reach
    // the centre without being stopped by the end of the row.
    EXPECT_NEAR(centre.x, 195, 1);
    EXPECT_TRUE(shown->showBoard);

    // What the list draws from now on comes from a redraw one turn later.
    panel->colors[25] = swatch({"#123456"});
    runTurns(1);
    EXPECT_EQ(cell(25)->imageView()->backgroundColor(), foundation::ColorUtilities::fromHex("#123456"));
    EXPECT_EQ(ringed(), std::vector<int>{25});
}

TEST_F(BackgroundSettingsViewTest, AnOpeningSelectionOutsideTheListIsKeptButNotScrolledTo) {
    useColors(firstRow(30));
    // One path has an item past the row's 33 entries, the other a section that does not exist.
    // Both must be caught before scrolling, yet remain readable as the selection.
    for (const IndexPath outside : {IndexPath{0, 99}, IndexPath{99, 0}}) {
        panel->setDefaultSelectedIndexPath(outside);
        runTurns(3);
        EXPECT_EQ(panel->selectedIndexPath(), outside);
        EXPECT_DOUBLE_EQ(rowOffset(), 0);
        EXPECT_TRUE(ringed().empty());
    }
}

TEST_F(BackgroundSettingsViewTest, ConfirmPassesTheChoiceAndCancelOnlyReports) {
    useColors(firstRow(6));
    struct Confirmed {
        std::shared_ptr<gfx::Image> image;
        std::optional<ColorModel> color;
        std::optional<IndexPath> indexPath;
    };
    std::vector<Confirmed> confirmed;
    int cancels = 0;
    panel->confirm = [&](BackgroundSettingsView&, std::shared_ptr<gfx::Image> image,
                         std::optional<ColorModel> color, std::optional<IndexPath> indexPath) {
        confirmed.push_back({image, color, indexPath});
    };
    panel->cancel = [&](BackgroundSettingsView&) { ++cancels; };

    // Without a tap: the opening selection alone.
    panel->setDefaultSelectedIndexPath(IndexPath{0, 5});
    runTurns(2);
    // The handler is called directly with a throwaway button, so the check does not depend on
    // where the real one is placed.
    panel->handleConfirmButtonClick(*ui::make<ui::Button>());
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_FALSE(confirmed[0].image);
    // With no tap there is neither image nor colour, so a confirm handler has to look at the index
    // path to recognise an unchanged opening selection.
    EXPECT_FALSE(confirmed[0].color);
    EXPECT_EQ(confirmed[0].indexPath, (IndexPath{0, 5}));

    // A photo came back: it is the choice, the photo entry the selection, and nobody is called.
    const auto photo =
        gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 1, 1, std::vector<std::uint8_t>{1, 2, 3, 255});
    // Moves the selection from item 5 to the photo entry without reporting a change, so the caller
    // that supplied the photo must apply it itself.
    panel->markPhotoSelected(photo);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(ringed(), std::vector<int>{0});
    panel->handleConfirmButtonClick(*ui::make<ui::Button>());
    ASSERT_EQ(confirmed.size(), 2u);
    EXPECT_EQ(confirmed[1].image, photo);
    EXPECT_FALSE(confirmed[1].color);
    EXPECT_EQ(confirmed[1].indexPath, (IndexPath{0, 0}));

    panel->handleCancelButtonClick(*ui::make<ui::Button>());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(confirmed.size(), 2u);
}

TEST_F(BackgroundSettingsViewTest, DragsStretchTheSheetBetweenItsHeightsAboutAFixedBottomEdge) {
    const double maxHeight = panel->maxHeight();
    // Far above the top limit and far below the bottom one, the finger still down.
    dragTitle({400, 20}, false);
    EXPECT_DOUBLE_EQ(panel->frame().height(), maxHeight);
    EXPECT_DOUBLE_EQ(panel->frame().maxY(), kScreenHeight);
    moveFinger(700);
    EXPECT_DOUBLE_EQ(panel->frame().height(), 269);
    EXPECT_DOUBLE_EQ(panel->frame().maxY(), kScreenHeight);
    moveFinger(500);
    EXPECT_DOUBLE_EQ(panel->frame().height(), kScreenHeight - 500);
    // The top edge sits exactly at the finger, although the drag began 22 points below it: the
    // starting offset is not kept.
    EXPECT_DOUBLE_EQ(panel->frame().minY(), 500);
    liftFinger(500);
    // Below the midpoint: down to 269 within 0.1 s.
    advance(0.11);
    // The release height was 344, under the midpoint of about 415.83.
    EXPECT_DOUBLE_EQ(panel->frame().height(), 269);
    EXPECT_DOUBLE_EQ(panel->frame().maxY(), kScreenHeight);
}

TEST_F(BackgroundSettingsViewTest, ReleasedAboveTheMidpointTheSheetExpandsOverATenthOfASecond) {
    const double mid = (panel->maxHeight() + panel->minHeight) / 2;
    // The last position gives a height 10 points above the midpoint, about 425.83, so the release
    // has to expand the sheet.
    dragTitle({550, 500, kScreenHeight - mid - 10});
    // The frame holds its final height as soon as the finger lifts. Only the layer's presentation
    // passes through the values in between, so code reading the frame does not see the animation.
    EXPECT_DOUBLE_EQ(panel->frame().height(), panel->maxHeight());
    EXPECT_DOUBLE_EQ(panel->frame().maxY(), kScreenHeight);
    const double now = clock().now();
    const double halfway = panel->layer()->presentation(now + 0.05).bounds.height();
    EXPECT_GT(halfway, mid + 10);
    EXPECT_LT(halfway, panel->maxHeight());
    // The layer is asked about future times without advancing the clock. Still running at 0.09 and
    // finished at 0.11 brackets the duration of a tenth of a second.
    EXPECT_TRUE(panel->layer()->hasRunningAnimations(now + 0.09));
    EXPECT_FALSE(panel->layer()->hasRunningAnimations(now + 0.11));
}

TEST_F(BackgroundSettingsViewTest, ReleasedExactlyAtTheMidpointTheSheetCollapses) {
    // A bottom edge at 800 keeps the midpoint's finger position exact in floating point.
    panel->setFrame({0, 800 - panel->minHeight, 390, panel->minHeight});
    const double mid = (panel->maxHeight() + panel->minHeight) / 2;
    const double y = 800 - mid;
    // Confirms that the subtraction loses nothing. A rounding error in the last bit would put the
    // release on one side of the midpoint, and the tie would go untested.
    ASSERT_EQ(800 - y, mid);
    dragTitle({500, y}, false);
    // Compared exactly, because EXPECT_DOUBLE_EQ would accept a height a few steps away from the
    // midpoint.
    ASSERT_EQ(panel->frame().height(), mid);
    liftFinger(y);
    settle();
    // The tie goes to collapsing, so expanding needs a height strictly above the midpoint.
    EXPECT_DOUBLE_EQ(panel->frame().height(), panel->minHeight);
    EXPECT_DOUBLE_EQ(panel->frame().maxY(), 800);
}

TEST_F(BackgroundSettingsViewTest, ATouchOutsideFoldsAnExpandedSheetAndKeepsTheSelection) {
    useColors(firstRow(6));
    tapItem(4);
    const auto changed = changes.size();

    // Collapsed: an outside touch changes nothing.
    tap({195, 100});
    settle();
    EXPECT_DOUBLE_EQ(panel->frame().height(), 269);

    expand();
    // The expanded sheet's top is at about 281, so a tap at y = 100 is outside it in either state.
    tap({195, 100});
    settle();
    EXPECT_DOUBLE_EQ(panel->frame().height(), 269);
    EXPECT_DOUBLE_EQ(panel->frame().maxY(), kScreenHeight);
    EXPECT_EQ(panel->selectedIndexPath(), (IndexPath{0, 4}));
    // Folding by an outside touch is purely a change of height, and no background is reported for
    // it.
    EXPECT_EQ(changes.size(), changed);
    EXPECT_EQ(ringed(), std::vector<int>{4});
}

TEST_F(BackgroundSettingsViewTest, ARowTapFoldsTheSheetExceptOnThePhotoEntry) {
    useColors(firstRow(6));
    expand();
    tapItem(0);
    EXPECT_DOUBLE_EQ(panel->frame().height(), panel->maxHeight());
    for (int item : {1, 2, 5}) {
        SCOPED_TRACE(item);
        // The tap on the photo entry leaves the sheet expanded, so the first pass can tap right
        // away. Each later pass finds it folded by the previous tap and has to expand it again.
        if (panel->frame().height() < panel->maxHeight())
            expand();
        tapItem(item);
        EXPECT_DOUBLE_EQ(panel->frame().height(), 269);
        EXPECT_DOUBLE_EQ(panel->frame().maxY(), kScreenHeight);
    }
}

} // namespace
} // namespace panels
