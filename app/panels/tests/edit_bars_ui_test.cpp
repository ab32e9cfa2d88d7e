/*
 * Exercises the tool tile, EditBarItemView, and the two bars that are filled with such tiles,
 * EditBarView and DynamicEditBarView. Tests build items with tool(), give them to a tile or to a
 * bar's editItems, and call reloadItems() to turn a bar's items into tiles. place() then sets a
 * frame, hangs the view under the fixture's root and lays it out, so that frames can be read
 * straight away. Touch tests send events through the host and run a few turns before they look at
 * the dimming or the action count.
 */
#include <panels/DynamicEditBarView.h>
#include <panels/EditBarItem.h>
#include <panels/EditBarItemView.h>
#include <panels/EditBarView.h>

#include <testkit/ScreenTest.h>

#include <gfx/Image.h>
#include <ui/Button.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ScrollView.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace panels {
namespace {

// Fills side × side RGBA pixels with 255, which is opaque white; a side of 24 takes 24 * 24 * 4 =
// 2304 bytes. Each call makes a new image, so comparing the shared pointers later tells one icon
// from another even though they look alike.
std::shared_ptr<gfx::Image> icon(int side) {
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, side, side,
                                  std::vector<std::uint8_t>(std::size_t(side) * side * 4, 255));
}

// Without a second argument the action is an empty std::function, which suits tests that look at
// layout or text and do not count taps.
EditBarItem tool(std::string title, std::function<void(EditBarItemView&)> action = {}) {
    EditBarItem item;
    item.title = std::move(title);
    item.image = icon(24);
    item.action = std::move(action);
    return item;
}

// Every view below `root`.
void collect(const ui::View& root, std::vector<const ui::View*>& out) {
    for (const auto& child : root.subviews()) {
        // Parents come before their children, and root itself is not in the result. The pointers
        // do not own the views, so they are good for comparison only while something else keeps
        // those views alive.
        out.push_back(child.get());
        collect(*child, out);
    }
}

// Gives each test a fresh 390 × 844 root view in the window, so the bars and tiles get real layout
// and touches.
class EditBarsTest : public testkit::ScreenTest {
protected:
    EditBarsTest() {
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        window().setRootView(root);
    }
    // The frame is set before the layout call because the tests read subview frames as soon as
    // this returns. Anything that affects layout, such as imageHeight or showLast, has to be set
    // on the view beforehand.
    template <class T> std::shared_ptr<T> place(std::shared_ptr<T> view, gfx::Rect frame) {
        view->setFrame(frame);
        root->addSubview(view);
        view->layoutIfNeeded();
        return view;
    }

    std::shared_ptr<ui::View> root;
};

// Three colours compete here: disabled wins over selected, and selected wins over normal.
TEST_F(EditBarsTest, ColoursFollowSelectionAndTouchesAndOnlyADisabledIconSwaps) {
    const auto normal = gfx::Color::rgb(0.1, 0.2, 0.3);
    const auto disabled = gfx::Color::grey(0.6);
    const auto chosen = gfx::Color::rgb(1, 0, 0);
    auto item = tool("add");
    item.normalColor = normal;
    item.disableColor = disabled;
    item.selectedColor = chosen;
    item.disableImage = icon(12);

    auto tile = ui::make<EditBarItemView>(item, gfx::EdgeInsets{8, 0, 8, 0});
    EXPECT_EQ(tile->titleLabel->textColor(), normal);
    tile->setIsSelected(true);
    EXPECT_EQ(tile->titleLabel->textColor(), chosen);
    EXPECT_EQ(tile->imageView->tintColor(), chosen);
    // The tile is still selected at this point, so the next checks show that the disabled colour
    // overrides the selected one.
    tile->setUserInteractionEnabled(false);
    EXPECT_EQ(tile->titleLabel->textColor(), disabled);
    EXPECT_EQ(tile->imageView->tintColor(), disabled);
    // This compares pointers, so it passes only for the very image object the item holds.
    EXPECT_EQ(tile->imageView->image(), item.disableImage);
    tile->setUserInteractionEnabled(true);
    // The selection outlived the disabled spell: the colour goes back to the selected one, not to
    // the normal one.
    EXPECT_EQ(tile->titleLabel->textColor(), chosen);
    EXPECT_EQ(tile->imageView->image(), item.image);

    // Without a disabled icon only the colours change.
    item.disableImage = nullptr;
    auto plain = ui::make<EditBarItemView>(item, gfx::EdgeInsets{8, 0, 8, 0});
    plain->setUserInteractionEnabled(false);
    EXPECT_EQ(plain->titleLabel->textColor(), disabled);
    EXPECT_EQ(plain->imageView->image(), item.image);
}

TEST_F(EditBarsTest, TitlesAreCapitalisedWordByWord) {
    // Each word gets a capital first letter and the rest is lowered as well, which is why "move
    // UP" becomes "Move Up" and does not keep its capitals.
    for (const auto& [title, shown] : std::vector<std::pair<std::string, std::string>>{
             {"ADD", "Add"}, {"flip obj horizon", "Flip Obj Horizon"}, {"move UP", "Move Up"}}) {
        auto tile = ui::make<EditBarItemView>(tool(title), gfx::EdgeInsets{8, 0, 8, 0});
        EXPECT_EQ(tile->titleLabel->text(), shown) << title;
    }
}

// A default-built tile has no item, so its icon, title, badge and action must all cope with having
// nothing to show or call.
TEST_F(EditBarsTest, ATileWithoutItemShowsNothingAndIgnoresTaps) {
    auto tile = place(ui::make<EditBarItemView>(), {20, 100, 60, 80});
    EXPECT_FALSE(tile->item());
    EXPECT_FALSE(tile->imageView->image());
    EXPECT_TRUE(tile->titleLabel->text().empty());
    EXPECT_TRUE(tile->newIconImageView->isHidden());
    EXPECT_FALSE(tile->action);
    tap(*tile);
    runTurns(2);
    // Full opacity after the tap shows that the tile did not stay dimmed although it had no action
    // to run.
    EXPECT_EQ(tile->alpha(), 1.0);
}

TEST_F(EditBarsTest, PressingDimsAndDraggingOffRestoresWithoutTheAction) {
    int taps = 0;
    auto tile = place(ui::make<EditBarItemView>(tool("text", [&](EditBarItemView&) { ++taps; }),
                                                gfx::EdgeInsets{8, 0, 8, 0}),
                      {20, 100, 60, 80});
    // The tile covers x 20 to 80 and y 100 to 180, so its centre is (50, 140). Moving down by 200
    // gives y 340, well below the tile's lower edge.
    const auto inside = centerOf(*tile);
    // The same touch id, 1, is used for the began, moved and ended events, so that they count as
    // one finger.
    host().sendTouches({{1, ui::Touch::Phase::Began, inside}});
    runTurns(1);
    // The dimming has to be read while the finger is still down, because letting go restores the
    // opacity.
    EXPECT_EQ(tile->alpha(), 0.5);
    host().sendTouches({{1, ui::Touch::Phase::Moved, inside + gfx::Point{0, 200}}});
    host().sendTouches({{1, ui::Touch::Phase::Ended, inside + gfx::Point{0, 200}}});
    runTurns(2);
    EXPECT_EQ(tile->alpha(), 1.0);
    EXPECT_EQ(taps, 0);
    // A complete tap after the abandoned one shows that the tile still responds; the count of 1
    // also proves that dragging off added nothing.
    tap(*tile);
    runTurns(2);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(tile->alpha(), 1.0);
}

TEST_F(EditBarsTest, TheIconTitleAndBadgeSitWhereTheTileSays) {
    auto item = tool("sticker");
    item.showNewIcon = true;
    auto tile = ui::make<EditBarItemView>(item, gfx::EdgeInsets{8, 0, 8, 0});
    // Set before place(), whose layout pass uses it for the icon's height.
    tile->imageHeight = 44;
    place(tile, {0, 100, 60, 80});
    EXPECT_EQ(tile->imageView->frame(), (gfx::Rect{0, 8, 60, 44}));
    EXPECT_FALSE(tile->newIconImageView->isHidden());
    // The badge starts at 34 and is 28 wide, so it ends at 62, two points beyond the right edge of
    // the 60-point tile.
    EXPECT_EQ(tile->newIconImageView->frame(), (gfx::Rect{34, 0, 28, 16}));
    // The title starts at 56: the top inset of 8, the icon's 44 and a gap of 4.
    EXPECT_NEAR(tile->titleLabel->frame().minY(), 8 + 44 + 4, 0.01);
    EXPECT_EQ(tile->button->frame(), tile->bounds());
    // A bar shorter than the icon height keeps the icon inside it.
    tile->setFrame({0, 100, 60, 30});
    tile->layoutIfNeeded();
    // The icon's height drops from 44 to the tile's own 30, while its top stays at the inset of 8.
    EXPECT_EQ(tile->imageView->frame(), (gfx::Rect{0, 8, 60, 30}));
}

TEST_F(EditBarsTest, AFixedBarSharesItsWidth) {
    struct Case {
        int tools;
        double width;
    };
    for (const auto& c : {Case{1, 350}, Case{5, 390}}) {
        auto bar = ui::make<EditBarView>();
        bar->imageHeight = 44;
        bar->editItems = std::vector<EditBarItem>(std::size_t(c.tools), tool("t"));
        bar->reloadItems();
        place(bar, {0, 700, c.width, 80});
        ASSERT_EQ(bar->editBarItems.size(), std::size_t(c.tools));
        // Margins of 20 at both ends and gaps of 10 are taken off before the rest is shared. One
        // tool in 350 gets 310; five in 390 get (390 - 40 - 40) / 5 = 62, so the fifth starts at
        // 20 + 4 * 72 = 308 and ends at 370.
        const double w = (c.width - 40 - (c.tools - 1) * 10.0) / c.tools;
        for (int i = 0; i < c.tools; ++i) {
            EXPECT_EQ(bar->editBarItems[i]->frame(), (gfx::Rect{20 + i * (w + 10), 0, w, 80})) << c.tools;
            // The bar hands its own imageHeight on to its tiles.
            EXPECT_EQ(bar->editBarItems[i]->imageHeight, 44);
        }
        // Takes this case's bar out of the shared root before the next case adds its own.
        bar->removeFromSuperview();
    }
}

TEST_F(EditBarsTest, TheLayerBarShowsFiveToolsAtATimeAndScrollsTheRest) {
    const auto bar = [&](int tools) {
        auto made = ui::make<DynamicEditBarView>();
        made->editItems = std::vector<EditBarItem>(std::size_t(tools), tool("t"));
        made->reloadItems();
        return place(made, {0, 700, 390, 64});
    };
    auto five = bar(5);
    auto six = bar(6);
    const double w = five->editBarItems[0]->frame().width();
    // The button is centred in the bar's height: (64 - 44) / 2 = 10. The scrolling row takes what
    // is left to its right, 390 - 48 = 342.
    EXPECT_EQ(five->closeButton->frame(), (gfx::Rect{0, 10, 48, 44}));
    EXPECT_EQ(five->scrollView->frame(), (gfx::Rect{48, 0, 342, 64}));
    // With margins of 16 and four gaps of 10 a tile is (342 - 32 - 40) / 5 = 54 wide.
    EXPECT_DOUBLE_EQ(w, (342 - 32 - 4 * 10.0) / 5);
    // A sixth tool does not make the tiles narrower; it makes the row longer than the visible
    // part.
    EXPECT_DOUBLE_EQ(six->editBarItems[0]->frame().width(), w);
    // The sixth tile runs from 16 + 5 * 64 = 336 to 390, past the visible 342, and the content is
    // 16 + 324 + 50 + 16 = 406 wide.
    EXPECT_GT(six->editBarItems[5]->frame().maxX(), six->scrollView->bounds().width());
    EXPECT_DOUBLE_EQ(six->scrollView->contentSize().width, 16 + 6 * w + 5 * 10 + 16);
    EXPECT_EQ(six->editBarItems[0]->imageHeight, 24);
    EXPECT_EQ(six->editBarItems[0]->contentInsert.top, 12);
    EXPECT_EQ(six->lineView->frame(), (gfx::Rect{0, 0, 390, 1}));

    // Reloading leaves no tile of the old list behind.
    const auto old = six->editBarItems;
    // The copy in old still owns the first six tiles, so they stay alive through the reload and
    // their addresses cannot be taken over by new tiles before the check below.
    six->editItems = std::vector<EditBarItem>{tool("a"), tool("b")};
    six->reloadItems();
    six->layoutIfNeeded();
    std::vector<const ui::View*> tree;
    collect(*root, tree);
    for (const auto& tile : old) {
        // Checked from both sides: the tile has no parent, and the walk down from root does not
        // meet it.
        EXPECT_FALSE(tile->superview());
        EXPECT_EQ(std::count(tree.begin(), tree.end(), tile.get()), 0);
    }
    EXPECT_EQ(six->editBarItems.size(), 2u);
}

TEST_F(EditBarsTest, TitlesOfTheLayerBarStayOnOneLineWhileAShorterFontFitsThem) {
    struct Case {
        const char* title;
        bool oneLine;
    };
    // The cut-out's tools in the three languages, and a name no tile can hold on one line.
    const std::vector<Case> cases{
        {"move down", true}, {"move up", true},   {"nach unten", true},
        {"nach oben", true}, {"duplicate", true}, {"下移", true},
        {"Kontur", true},    {"opacity", true},   {"a tool name far too long for one line", false},
    };
    // Built in the order of cases, so that tile i below belongs to cases[i].
    std::vector<EditBarItem> tools;
    for (const auto& c : cases)
        tools.push_back(tool(c.title));
    auto bar = ui::make<DynamicEditBarView>();
    bar->editItems = tools;
    bar->reloadItems();
    place(bar, {0, 700, 390, 64});
    // The row and then each tile are laid out by hand, since the title's font and frame are read
    // without waiting for a turn.
    bar->scrollView->layoutIfNeeded();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].title);
        auto& tile = *bar->editBarItems.at(i);
        tile.layoutIfNeeded();
        const auto& title = *tile.titleLabel;
        // Measured with the font the tile ended up with, so a title that was shrunk is held
        // against its own smaller line height.
        const double line = title.font().lineHeight();
        const gfx::Rect frame = title.frame();
        EXPECT_LE(frame.width(), tile.bounds().width());
        if (cases[i].oneLine) {
            // Less than one and a half line heights can only be a single line; the shrinking may
            // go down to 8 points but not below.
            EXPECT_LT(frame.height(), line * 1.5);
            EXPECT_GE(title.font().pointSize(), 8);
            EXPECT_LE(frame.maxY(), tile.bounds().height()) << "the title stays inside the bar";
        } else {
            // A title that does not fit even at the smallest size gets the full 10 points back and
            // wraps, here to two lines.
            EXPECT_DOUBLE_EQ(title.font().pointSize(), 10) << "no shrinking past the limit";
            EXPECT_GT(frame.height(), line * 1.5);
            EXPECT_LT(frame.height(), line * 2.5);
        }
    }
    // Laid out, the bar stays laid out: fitting a title does not ask for another pass.
    runTurns(2);
    // If fitting a font marked the view for layout again, each pass would ask for the next and the
    // flags would still be up here.
    EXPECT_FALSE(bar->needsLayout());
    for (const auto& tile : bar->editBarItems)
        EXPECT_FALSE(tile->needsLayout());
    // A tile that is wide enough keeps the full size.
    auto wide = ui::make<EditBarItemView>(tool("move down"), gfx::EdgeInsets{8, 0, 8, 0});
    place(wide, {0, 100, 120, 80});
    EXPECT_DOUBLE_EQ(wide->titleLabel->font().pointSize(), 10);
}

TEST_F(EditBarsTest, WithoutToolsNothingIsLaidOutNotEvenTheCloseButton) {
    auto bar = ui::make<DynamicEditBarView>();
    // editItems was not assigned, so this reloads a bar that has no list at all. Layout then
    // leaves the button and the row at their empty frames.
    bar->reloadItems();
    place(bar, {0, 700, 390, 64});
    EXPECT_TRUE(bar->editBarItems.empty());
    EXPECT_EQ(bar->closeButton->frame(), gfx::Rect{});
    EXPECT_EQ(bar->scrollView->frame(), gfx::Rect{});

    auto fixed = ui::make<EditBarView>();
    fixed->editItems = std::vector<EditBarItem>{tool("a")};
    fixed->reloadItems();
    // The list is taken away after tiles were made, so the reload has to empty both editBarItems
    // and the view tree.
    fixed->editItems.reset();
    fixed->reloadItems();
    EXPECT_TRUE(fixed->editBarItems.empty());
    EXPECT_TRUE(fixed->subviews().empty());
}

TEST_F(EditBarsTest, ShowLastKeepsTheEndInViewUntilScrolledBack) {
    int closes = 0;
    auto bar = ui::make<DynamicEditBarView>();
    bar->showLast = true;
    bar->hasClosed = [&] { ++closes; };
    bar->editItems = std::vector<EditBarItem>(8, tool("t"));
    bar->reloadItems();
    place(bar, {0, 700, 390, 64});
    const auto& row = *bar->scrollView;
    // With tiles 54 wide the content is 16 + 8 * 54 + 7 * 10 + 16 = 534, so the end lies at 534 -
    // 342 = 192.
    const double end = row.contentSize().width - row.bounds().width();
    ASSERT_GT(end, 0);
    EXPECT_DOUBLE_EQ(row.contentOffset().x, end);
    // While showLast is set a layout pass pulls the row back to its end, even after it was
    // scrolled away.
    bar->scrollView->setContentOffset({0, 0});
    bar->setNeedsLayout();
    bar->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(row.contentOffset().x, end);

    // Cleared before the scroll, because a layout pass with showLast still set would bring the row
    // back to its end.
    bar->showLast = false;
    bar->scrollToStart();
    // Still at the end: scrollToStart() does not move the row within the call itself.
    EXPECT_DOUBLE_EQ(row.contentOffset().x, end);
    // The next turn starts the animation; it then runs on the clock.
    settle();
    settle();
    EXPECT_DOUBLE_EQ(row.contentOffset().x, 0);

    tap(*bar->closeButton);
    runTurns(2);
    EXPECT_EQ(closes, 1);
}

} // namespace
} // namespace panels
