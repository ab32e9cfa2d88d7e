// The shadow panel's colour strip and the hex form its entries are matched by.
#include <panels/ColorModel.h>
#include <panels/RgbHexString.h>
#include <panels/ShadowColorCell.h>
#include <panels/ShadowColorsView.h>

#include <foundation/ColorUtilities.h>

#include <testkit/ScreenTest.h>

#include <ui/CollectionView.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/Window.h>

#include <gfx/UserInterfaceStyle.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace panels {
namespace {

ColorModel entry(std::string hex) {
    ColorModel model;
    model.hexs = std::vector<std::string>{std::move(hex)};
    return model;
}

// Adding 0.5 before the truncation rounds to the nearest byte: 0.5 * 255 + 0.5 = 128. Alpha is
// fixed at 255, so a translucent colour would be treated as opaque.
testkit::Pixel pixelOf(const gfx::Color& color) {
    const auto c = color.components();
    return {int(c.red * 255 + 0.5), int(c.green * 255 + 0.5), int(c.blue * 255 + 0.5), 255};
}

// Sets only the flag and fills in no hexs, so code that walks the entries has to test the flag
// before it reads a colour.
ColorModel placeholder() {
    ColorModel model;
    model.isPlaceholder = true;
    return model;
}

TEST(RgbHexStringTest, RgbColoursFormatAsSixUpperCaseDigitsAndOthersAsNothing) {
    struct Case {
        gfx::Color color;
        std::string hex;
    };
    // Components round to the nearest byte: 0.5 * 255 = 127.5 becomes 80 in hex, and 0.1 * 255 =
    // 25.5 becomes 1A. Alpha is dropped, so black at 0.2 is still #000000. Grey-scale colours give
    // an empty string, which is why a grey layer colour matches no entry in the strip.
    const std::vector<Case> cases{
        {gfx::Color::rgb(1, 0.5, 0), "#FF8000"},
        {gfx::Color::rgb(0, 0, 0, 0.2), "#000000"},
        {gfx::Color::rgb(0.1, 0.6, 0.9), "#1A99E6"},
        {foundation::ColorUtilities::fromHex("#e5484d"), "#E5484D"},
        {gfx::Color::grey(0.5), ""},
        {gfx::Color::white(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rgbHexString(c.color), c.hex) << c.hex;
}

// Puts the strip on a 390-point wide screen and records its three callbacks. The tests act through
// taps or setters, run a turn of the loop, and then read the cells back.
class ShadowColorsTest : public testkit::ScreenTest {
protected:
    ShadowColorsTest() {
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        window().setRootView(root);
        strip = ui::make<ShadowColorsView>(gfx::Rect{0, 700, 390, 48});
        strip->hasSelectedColor = [this](const std::optional<ColorModel>& model) { chosen.push_back(model); };
        strip->shouldShowColorPicker = [this] { ++pickerStarts; };
        strip->removeColorPicker = [this] { ++pickerEnds; };
        root->addSubview(strip);
        runTurns(1);
    }

    // Gives the strip these colours (in place of the file's) and draws them.
    void useColors(std::vector<ColorModel> colors) {
        strip->colors = std::move(colors);
        strip->collectionView()->reloadData();
        runTurns(1);
    }
    // The result can be null, which centred() and selectedItems() check for. Tests that
    // dereference it directly rely on the item being on show.
    ShadowColorCell* cell(int item) {
        strip->collectionView()->layoutIfNeeded();
        return dynamic_cast<ShadowColorCell*>(strip->collectionView()->cellForItem({0, item}));
    }
    // The item sits in the middle of the strip.
    bool centred(int item) {
        auto* shown = cell(item);
        if (!shown)
            return false;
        const auto centre = shown->convert(shown->bounds().center(), strip.get());
        // 195 is half the strip's width of 390; the one-point tolerance absorbs rounding.
        return std::abs(centre.x - 195) < 1;
    }
    // Lists the marked items in ascending order. An item that has no cell at the moment is
    // skipped, so a selection scrolled out of view would not appear here.
    std::vector<int> selectedItems() {
        std::vector<int> items;
        for (int item = 0; item < strip->collectionView()->numberOfItems(0); ++item)
            if (auto* shown = cell(item); shown && shown->hasSelected)
                items.push_back(item);
        return items;
    }

    std::shared_ptr<ui::View> root;
    std::shared_ptr<ShadowColorsView> strip;
    // One element for each report, in order; an empty optional is the report of the "none" swatch.
    std::vector<std::optional<ColorModel>> chosen;
    int pickerStarts = 0;
    int pickerEnds = 0;
};

TEST_F(ShadowColorsTest, TheBuiltInFileHoldsMatchableColoursAndOnePlaceholder) {
    ASSERT_FALSE(strip->colors.empty());
    int placeholders = 0;
    for (const auto& model : strip->colors) {
        if (model.isPlaceholder.value_or(false)) {
            ++placeholders;
            continue;
        }
        ASSERT_TRUE(model.hexs && !model.hexs->empty());
        const auto& hex = model.hexs->front();
        // Going from hex to colour and back returns the same text only if the entry is already in
        // the form rgbHexString() produces. An entry in another form could not be matched by a
        // layer's colour.
        EXPECT_EQ(rgbHexString(foundation::ColorUtilities::fromHex(hex)), hex) << "not upper-case six digits";
    }
    EXPECT_EQ(placeholders, 1);
    // Three fixed items come before the colours: "none" at 0, the separator at 1 and the
    // eyedropper at 2. Entry i therefore sits at item i + 3.
    EXPECT_EQ(strip->collectionView()->numberOfItems(0), static_cast<int>(strip->colors.size()) + 3);
}

TEST_F(ShadowColorsTest, TheLayersColourSelectsItsEntryOrShowsInTheEyedropperSwatch) {
    std::vector<ColorModel> colors;
    // Twelve fillers on each side, here #101030 to #102130, give the wanted entry enough
    // neighbours to be scrolled to the middle of the strip.
    for (int i = 0; i < 12; ++i)
        colors.push_back(entry("#10" + std::to_string(10 + i) + "30"));
    colors.push_back(entry("#E5484D"));
    // Entries are compared as text: the layer's colour formats as #0090FF, which differs from this
    // in case, so it counts as absent.
    colors.push_back(entry("#0090ff"));
    for (int i = 0; i < 12; ++i)
        colors.push_back(entry("#20" + std::to_string(10 + i) + "30"));
    useColors(colors);

    struct Case {
        const char* name;
        gfx::Color color;
        std::optional<int> entry; // index into colors
        bool inPicker;
    };
    const std::vector<Case> cases{
        {"upper-case entry", foundation::ColorUtilities::fromHex("#E5484D"), 12, false},
        {"only a lower-case entry", foundation::ColorUtilities::fromHex("#0090FF"), std::nullopt, true},
        {"absent from the list", gfx::Color::rgb(0.2, 0.4, 0.6), std::nullopt, true},
        {"a grey colour", gfx::Color::grey(0), std::nullopt, true},
    };
    // The cases share one strip with no reset between them, so each also checks that the last
    // state is replaced. The second one, for example, starts with entry 12 marked and centred at
    // item 15, and must end unmarked and scrolled back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        strip->setDefaultColor(c.color);
        runTurns(1);
        if (c.entry) {
            ASSERT_TRUE(strip->selectedColor);
            EXPECT_EQ(*strip->selectedColor, colors[size_t(*c.entry)]);
            EXPECT_FALSE(strip->colorFromPicker());
            EXPECT_EQ(selectedItems(), std::vector<int>{3 + *c.entry});
            EXPECT_TRUE(centred(3 + *c.entry));
        } else {
            EXPECT_FALSE(strip->selectedColor);
            EXPECT_EQ(strip->colorFromPicker(), c.color);
            // "None" is not marked, the eyedropper never is.
            EXPECT_TRUE(selectedItems().empty());
            EXPECT_EQ(cell(2)->colorLayer()->backgroundColor(), c.color);
            // As near the middle as the strip can scroll: back at its start.
            EXPECT_DOUBLE_EQ(strip->collectionView()->contentOffset().x, -16);
        }
    }

    // Clear stands for no shadow: "none".
    strip->setDefaultColor(gfx::Color::clear());
    runTurns(1);
    EXPECT_FALSE(strip->selectedColor);
    EXPECT_FALSE(strip->colorFromPicker());
    EXPECT_EQ(selectedItems(), std::vector<int>{0});
    // The colour left in the swatch by the last case has to go; this grey is what it shows with
    // nothing picked.
    EXPECT_EQ(cell(2)->colorLayer()->backgroundColor(), gfx::Color::grey(0.96));

    // None changes nothing.
    strip->setDefaultColor(std::nullopt);
    EXPECT_EQ(selectedItems(), std::vector<int>{0});
    // setDefaultColor() has run six times by now without a report, so showing the layer's colour
    // does not count as a choice by the user.
    EXPECT_TRUE(chosen.empty());
}

TEST_F(ShadowColorsTest, TapsReportChoicesAndTheSeparatorAndPlaceholdersTakeNone) {
    // The entries land at items 3, 4 and 5, with the placeholder at 4.
    useColors({entry("#000000"), placeholder(), entry("#FFFFFF")});
    // Geometry: 36-point swatches, the separator 1 × 10, the placeholder's slot kept but hidden.
    EXPECT_EQ(cell(0)->bounds().size, (gfx::Size{36, 36}));
    EXPECT_EQ(cell(1)->bounds().size, (gfx::Size{1, 10}));
    EXPECT_EQ(cell(2)->bounds().size, (gfx::Size{36, 36}));
    EXPECT_EQ(cell(4)->bounds().size, (gfx::Size{36, 36}));
    EXPECT_TRUE(cell(4)->isHidden());
    EXPECT_FALSE(cell(5)->isHidden());

    tap(centerOf(*cell(1)));
    runTurns(1);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(pickerStarts + pickerEnds, 0);

    tap(centerOf(*cell(5)));
    runTurns(1);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen.back(), entry("#FFFFFF"));
    // Choosing a colour ends the picker even though none was started in this test.
    EXPECT_EQ(pickerEnds, 1);
    EXPECT_EQ(selectedItems(), std::vector<int>{5});

    // The eyedropper asks for the picker; a colour it delivers shows in its swatch with a dark icon.
    tap(centerOf(*cell(2)));
    runTurns(1);
    EXPECT_EQ(pickerStarts, 1);
    // Asking for the picker already drops the #FFFFFF entry chosen before, without waiting for a
    // colour to arrive.
    EXPECT_FALSE(strip->selectedColor);
    strip->setColorFromPicker(gfx::Color::rgb(1, 1, 0.5));
    runTurns(1);
    EXPECT_EQ(cell(2)->colorLayer()->backgroundColor(), gfx::Color::rgb(1, 1, 0.5));
    EXPECT_EQ(cell(2)->imageView()->tintColor(),
              foundation::ColorUtilities::black1().resolved(gfx::UserInterfaceStyle::Light));
    strip->setColorFromPicker(gfx::Color::rgb(0.2, 0.1, 0.4));
    runTurns(1);
    EXPECT_EQ(cell(2)->imageView()->tintColor(), gfx::Color::white());
    EXPECT_TRUE(selectedItems().empty());

    tap(centerOf(*cell(0)));
    runTurns(1);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_FALSE(chosen.back());
    // One end came from the colour at item 5 and one from "none"; the eyedropper and the colours
    // it delivered added none.
    EXPECT_EQ(pickerEnds, 2);
    EXPECT_FALSE(strip->colorFromPicker());
    EXPECT_EQ(selectedItems(), std::vector<int>{0});
}

TEST_F(ShadowColorsTest, ASelectedSwatchsInnerRingFollowsTheAppearanceWithoutAReload) {
    useColors({entry("#000000"), entry("#E5484D")});
    strip->setDefaultColor(foundation::ColorUtilities::fromHex("#E5484D"));
    runTurns(1);
    // Item 4 is the second entry, 3 + 1. The pointer is kept so that it can be compared after the
    // appearance changes.
    auto* selected = cell(4);
    ASSERT_TRUE(selected && selected->hasSelected);
    const auto main = foundation::ColorUtilities::mainColor().resolved(gfx::UserInterfaceStyle::Light);
    const auto light = foundation::ColorUtilities::background5().resolved(gfx::UserInterfaceStyle::Light);
    const auto dark = foundation::ColorUtilities::background5().resolved(gfx::UserInterfaceStyle::Dark);
    // If both appearances resolved to the same colour, the checks after the switch would pass
    // without any update.
    ASSERT_NE(light, dark);
    EXPECT_EQ(selected->colorLayer()->borderColor(), light);
    EXPECT_EQ(selected->layer()->borderColor(), main);

    window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    runTurns(1);
    // The same cell, not a reloaded one.
    EXPECT_EQ(cell(4), selected);
    EXPECT_EQ(selected->colorLayer()->borderColor(), dark);
    EXPECT_EQ(selected->layer()->borderColor(), main);
    // The unselected neighbour must not gain a ring from the update.
    EXPECT_EQ(cell(3)->colorLayer()->borderColor(), gfx::Color::clear());
    // Probe the ring: MainColor at the outer edge, the dark gap just inside it.
    auto frame = selected->convert(selected->bounds(), root.get());
    auto image = snapshot();
    // At mid height the ring is crossed horizontally, so the distance from the left edge is the
    // depth into it: 1 point falls in the outer border, 2.5 points in the inner one.
    EXPECT_TRUE(pixelNear(*image, frame.minX() + 1, frame.midY(), pixelOf(main)));
    EXPECT_TRUE(pixelNear(*image, frame.minX() + 2.5, frame.midY(), pixelOf(dark)));
}

} // namespace
} // namespace panels
