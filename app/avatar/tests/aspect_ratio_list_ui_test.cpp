/*
 * Checks the aspect ratio list and the gender button on a presented screen, through their state,
 * their frames and the pixels drawn. The fixture puts a list into a fresh root controller for each
 * test and records what the list tells its delegate. Tests reach items through shown(), which
 * scrolls first because a collection view has cells only for items in or near view. After a change
 * they run some turns so that layout and drawing catch up before anything is read.
 */
#include <avatar/AIAvatarAspectRatioListCell.h>
#include <avatar/AIAvatarAspectRatioListDelegate.h>
#include <avatar/AIAvatarAspectRatioListView.h>
#include <avatar/AIAvatarGenderButton.h>

#include <foundation/ColorUtilities.h>

#include <testkit/ScreenTest.h>

#include <ui/CollectionView.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/IndexPath.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ViewController.h>

#include <gfx/Font.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace avatar {
namespace {

// Keeps each call as a pair of ratio and row, in the order received, so tests can check both the
// number of calls and their content.
class RecordingDelegate : public AIAvatarAspectRatioListDelegate {
public:
    void didSelectAspectRatio(AIAvatarAspectRatioListView&, double aspectRatio, int row) override {
        told.emplace_back(aspectRatio, row);
    }
    std::vector<std::pair<double, int>> told;
};

class AspectRatioListTest : public testkit::ScreenTest {
protected:
    void SetUp() override {
        root = ui::make<ui::ViewController>();
        present(root);
        list = ui::make<AIAvatarAspectRatioListView>(gfx::Rect{0, 600, 390, 32});
        list->setDelegate(delegate);
        root->view()->addSubview(list);
        // The first test reads cells without scrolling, so they have to exist by the end of the
        // setup.
        runTurns(2);
    }

    // Null when the row has no cell at the moment or the cell is of another type.
    AIAvatarAspectRatioListCell* cell(int row) {
        return dynamic_cast<AIAvatarAspectRatioListCell*>(
            list->collectionView()->cellForItem(ui::IndexPath::forItem(row, 0)));
    }

    // Brings the item into view and returns its cell.
    AIAvatarAspectRatioListCell& shown(int row) {
        // Scrolling without animation puts the item at its final place at once, so the frame and
        // the tap point are settled after the turns.
        list->collectionView()->scrollToItem(ui::IndexPath::forItem(row, 0),
                                             ui::CollectionView::CenteredHorizontally, false);
        runTurns(2);
        auto* found = cell(row);
        EXPECT_TRUE(found);
        return *found;
    }

    // A window point inside `view` at `local` (the view's own coordinates).
    static gfx::Point at(const ui::View& view, gfx::Point local) { return view.convert(local, nullptr); }

    // Measures the title in a separate label, so expected widths follow the font actually
    // available instead of a fixed number.
    static double titleWidth(const std::string& title) {
        auto label = ui::make<ui::Label>();
        label->setFont(gfx::Font::namedOrSystem("SFUIText-Medium", 12));
        label->setText(title);
        return label->sizeThatFits({0, 0}).width;
    }

    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<AIAvatarAspectRatioListView> list;
    std::shared_ptr<RecordingDelegate> delegate{std::make_shared<RecordingDelegate>()};
};

TEST_F(AspectRatioListTest, NineRatiosInCodeOrderWithTheSquareSelectedAtStart) {
    const std::vector<std::pair<std::string, double>> expected{
        {"1:1", 1.0},  {"4:5", 0.8}, {"4:3", 4.0 / 3}, {"9:16", 0.5625}, {"16:9", 16.0 / 9},
        {"3:4", 0.75}, {"3:2", 1.5}, {"2:3", 2.0 / 3}, {"5:4", 1.25}};
    // An assertion that ends the test, because the loop below indexes the list by the expected
    // size.
    ASSERT_EQ(list->dataArray().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list->dataArray()[i].title, expected[i].first);
        EXPECT_DOUBLE_EQ(list->dataArray()[i].aspectRatio, expected[i].second);
    }
    EXPECT_EQ(list->collectionView()->numberOfItems(0), 9);
    EXPECT_EQ(list->selectedIndex(), 0);
    ASSERT_TRUE(cell(0));
    EXPECT_TRUE(cell(0)->hasSelected());
    EXPECT_EQ(cell(0)->textLabel()->text(), "1:1");
    ASSERT_TRUE(cell(1));
    EXPECT_FALSE(cell(1)->hasSelected());
    // The selection present at the start is not reported; the delegate hears only of later ones.
    EXPECT_TRUE(delegate->told.empty());
}

TEST_F(AspectRatioListTest, SelectingTellsTheRatioAndRowEveryTime) {
    // Row 3 is 9:16, hence the ratio 9 / 16 = 0.5625 expected below.
    tap(shown(3));
    EXPECT_EQ(list->selectedIndex(), 3);
    ASSERT_EQ(delegate->told.size(), 1u);
    EXPECT_DOUBLE_EQ(delegate->told[0].first, 0.5625);
    EXPECT_EQ(delegate->told[0].second, 3);
    runTurns(2);
    EXPECT_TRUE(shown(3).hasSelected());
    EXPECT_FALSE(shown(0).hasSelected());

    // Tapping the item already selected must report again with the same ratio and row, not be
    // swallowed as no change.
    tap(shown(3));
    ASSERT_EQ(delegate->told.size(), 2u);
    EXPECT_EQ(delegate->told[1], delegate->told[0]);
}

TEST_F(AspectRatioListTest, ItemsFitTheirShapeAndTitle) {
    struct Case {
        int row;
        std::string title;
        gfx::Size shape;
    };
    // The shapes fit a 16-point square along their longer side: 4:5 is 16 high and 16 * 0.8 = 12.8
    // wide.
    const Case cases[] = {
        {4, "16:9", {16, 9}}, {3, "9:16", {9, 16}}, {0, "1:1", {16, 16}}, {1, "4:5", {12.8, 16}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto& item = shown(c.row);
        EXPECT_DOUBLE_EQ(item.frame().height(), 32);
        // The 28 points are 12 before the shape, 4 between shape and title, and 12 that belong to
        // the label beyond its text. For 16:9 the label therefore starts at 12 + 16 + 4 = 32 and
        // runs to the item's right edge.
        EXPECT_DOUBLE_EQ(item.frame().width(), c.shape.width + titleWidth(c.title) + 28);
        auto shape = item.aspectRatioView()->frame();
        EXPECT_DOUBLE_EQ(shape.minX(), 12);
        EXPECT_DOUBLE_EQ(shape.width(), c.shape.width);
        EXPECT_DOUBLE_EQ(shape.height(), c.shape.height);
        // Half of the item height of 32, so the shape is centred vertically.
        EXPECT_DOUBLE_EQ(shape.midY(), 16);
        EXPECT_DOUBLE_EQ(item.textLabel()->frame().minX(), shape.maxX() + 4);
        EXPECT_DOUBLE_EQ(item.textLabel()->frame().maxX(), item.bounds().width());
    }
}

TEST_F(AspectRatioListTest, ColoursOfSelectedAndUnselectedItemsInBothAppearances) {
    using testkit::Pixel;
    const Pixel mainColor{0xFC, 0x42, 0x6B, 255}, white{255, 255, 255, 255}, black1{0x33, 0x33, 0x33, 255};
    struct Case {
        gfx::UserInterfaceStyle style;
        Pixel background, shape;
        gfx::Color text;
    };
    const Case cases[] = {
        {gfx::UserInterfaceStyle::Light, {235, 235, 235, 255}, black1, foundation::ColorUtilities::black1()},
        {gfx::UserInterfaceStyle::Dark, black1, {153, 153, 153, 255}, gfx::Color::grey(0.98)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style == gfx::UserInterfaceStyle::Dark ? "dark" : "light");
        list->setOverrideUserInterfaceStyle(c.style);
        runTurns(2);
        // Nothing is tapped in this test, so row 0 keeps the selection it had at the start and row
        // 1 stands for the unselected items.
        for (int row : {0, 1}) {
            auto& item = shown(row);
            bool selected = row == 0;
            auto shapeCenter = item.aspectRatioView()->frame();
            // The point 4 points from the left lies before the shape, which starts at 12, so it
            // shows the item's background alone. The next check samples the middle of the shape.
            EXPECT_TRUE(pixelNear(at(item, {4, 16}), selected ? mainColor : c.background));
            EXPECT_TRUE(
                pixelNear(at(item, {shapeCenter.midX(), shapeCenter.midY()}), selected ? white : c.shape));
            auto textColor = item.textLabel()->textColor().components(c.style);
            auto expectedText = (selected ? gfx::Color::white() : c.text).components(c.style);
            EXPECT_DOUBLE_EQ(textColor.red, expectedText.red);
            EXPECT_DOUBLE_EQ(textColor.blue, expectedText.blue);
        }
    }
}

TEST_F(AspectRatioListTest, AGenderButtonShowsItsChoiceByBorderAndCheck) {
    auto button = ui::make<AIAvatarGenderButton>(gfx::Rect{40, 200, 200, 56});
    root->view()->addSubview(button);
    auto check = ui::ImageAssets::named("ai_avatar_gender_check");
    auto uncheck = ui::ImageAssets::named("ai_avatar_gender_uncheck");
    // If both images were missing, the comparisons below could hold between nulls and prove
    // nothing.
    ASSERT_TRUE(check && uncheck);
    // The last round goes back to unselected, to show that the border and the image are undone as
    // well.
    for (bool selected : {false, true, false}) {
        SCOPED_TRACE(selected);
        button->setSelected(selected);
        runTurns(1);
        EXPECT_DOUBLE_EQ(button->layer()->borderWidth(), selected ? 2 : 0);
        EXPECT_EQ(button->image(ui::ControlState::Normal), selected ? check : uncheck);
        EXPECT_EQ(button->image(ui::ControlState::Selected), check);
        EXPECT_EQ(button->currentImage(), selected ? check : uncheck);
    }
    // The loop ends unselected, so the border has its colour even while its width is 0.
    auto border = button->layer()->borderColor().components();
    auto main = foundation::ColorUtilities::mainColor().components();
    EXPECT_DOUBLE_EQ(border.red, main.red);
    EXPECT_DOUBLE_EQ(border.green, main.green);
    // The 2-point border shows on the button's edge.
    button->setSelected(true);
    runTurns(1);
    // One point below the top edge and halfway along the 200-point width, this samples the middle
    // of the border.
    EXPECT_TRUE(pixelNear(at(*button, {100, 1}), {0xFC, 0x42, 0x6B, 255}, 24));
}

} // namespace
} // namespace avatar
