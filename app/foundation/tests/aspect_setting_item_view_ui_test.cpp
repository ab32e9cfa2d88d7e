/*
 * Checks a single aspect item, then the equality of the settings it shows. A setting's
 * layoutAspect decides the proportions of the image box, its title goes to the label below, and
 * the selected state picks the colours. A button over the whole item turns a tap into a call of
 * the action with that item. The equality cases need no screen, so they run outside the fixture.
 */
#include <foundation/AspectSettingItemView.h>
#include <foundation/CanvasSetting.h>
#include <foundation/ColorUtilities.h>

#include <testkit/ScreenTest.h>

#include <ui/AssetImage.h>
#include <ui/Button.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/View.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <vector>

namespace foundation {
namespace {

// Builds a plain ratio choice; 16 by 9 becomes a layoutAspect of about 1.78. The height must not
// be zero, since it is the divisor.
CanvasSetting ratio(double width, double height, std::optional<std::string> title = {}) {
    CanvasSetting setting;
    setting.layoutAspect = width / height;
    setting.title = std::move(title);
    setting.type = CanvasSettingType::value;
    return setting;
}

class AspectSettingItemViewTest : public testkit::ScreenTest {
protected:
    AspectSettingItemViewTest() : ScreenTest({200, 200}, 1.0) {
        auto root = ui::make<ui::View>(gfx::Rect{0, 0, 200, 200});
        item = ui::make<AspectSettingItemView>(gfx::Rect{20, 20, 75, 100});
        root->addSubview(item);
        window().setRootView(root);
        runTurns(1);
    }
    // Forces the layout at once, so the returned frame belongs to the setting just passed in. The
    // frame is in the item's own coordinates, not the window's.
    gfx::Rect boxFor(std::optional<CanvasSetting> setting) {
        item->setSetting(std::move(setting));
        item->setNeedsLayout();
        item->layoutIfNeeded();
        return item->imageView()->frame();
    }

    std::shared_ptr<AspectSettingItemView> item;
};

TEST_F(AspectSettingItemViewTest, TheBoxTakesTheChoicesProportionsInsideA55PointSquare) {
    // The longer side fills 55 points and the other follows from the ratio: 55 * 9 / 16 = 30.94.
    // The box therefore starts at 24.06 to end at 55, and the title keeps its place 8 points lower
    // whatever the shape.
    auto wide = boxFor(ratio(16, 9, "16:9"));
    EXPECT_EQ(wide.size.width, 55);
    EXPECT_NEAR(wide.size.height, 30.9, 0.05);
    EXPECT_NEAR(wide.origin.y + wide.size.height, 55, 1e-9) << "standing on the 55-point line";
    EXPECT_EQ(wide.origin.x, 10);
    EXPECT_EQ(item->titleLabel()->text(), "16:9");
    EXPECT_NEAR(item->titleLabel()->frame().origin.y, 63, 1e-9);

    auto tall = boxFor(ratio(9, 16));
    EXPECT_NEAR(tall.size.width, 30.9, 0.05);
    EXPECT_EQ(tall.size.height, 55);
    EXPECT_EQ(tall.origin.y, 0);
    EXPECT_NEAR(tall.origin.x, (75 - tall.size.width) / 2, 1e-9);

    // Without a setting the item falls back to a square box and an empty title instead of keeping
    // those of the previous choice.
    auto none = boxFor(std::nullopt);
    EXPECT_EQ(none, (gfx::Rect{10, 0, 55, 55}));
    EXPECT_EQ(item->aspect(), 1);
    EXPECT_EQ(item->titleLabel()->text(), "");
    EXPECT_EQ(item->button()->frame(), item->bounds());
}

TEST_F(AspectSettingItemViewTest, TheIconIsATemplateTintedByTheSelection) {
    auto setting = ratio(1, 1);
    setting.image =
        gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 2, 2, std::vector<std::uint8_t>(16, 255));
    item->setSetting(setting);
    ASSERT_TRUE(item->imageView()->image());
    // A template image takes its colour from the tint, which is why the looks below compare
    // tintColor and not pixels.
    EXPECT_TRUE(ui::AssetImage::isTemplate(*item->imageView()->image()));

    struct Look {
        gfx::Color box, tint, title;
    };
    const Look selected{ColorUtilities::mainColor(), gfx::Color::white(), ColorUtilities::mainColor()};
    const Look idle{gfx::Color::grey(0.92), gfx::Color::grey(0.6), gfx::Color::grey(0.6)};
    auto expectLook = [&](const Look& look) {
        EXPECT_EQ(item->imageView()->backgroundColor(), look.box);
        EXPECT_EQ(item->imageView()->tintColor(), look.tint);
        EXPECT_EQ(item->titleLabel()->textColor(), look.title);
    };
    // Nothing has called setSelected yet, so this pins the initial look.
    expectLook(idle);
    item->setSelected(true);
    // The repeated call must not toggle: the item stays selected, and a single false is enough to
    // bring the idle look back.
    item->setSelected(true);
    EXPECT_TRUE(item->isSelected());
    expectLook(selected);
    item->setSelected(false);
    expectLook(idle);
}

TEST_F(AspectSettingItemViewTest, ATapRunsTheActionWithTheItem) {
    std::vector<AspectSettingItemView*> tapped;
    item->action = [&](AspectSettingItemView& view) { tapped.push_back(&view); };
    // A window point; with the item at (20, 20) it is (37, 20) inside it.
    tap({57, 40});
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped.front(), item.get());
}

TEST(CanvasSettingTest, OwnAndCustomAspectsAreOneChoiceEachOthersCompareKindAspectAndTitle) {
    CanvasSetting original{0.6, "fit_original", "Original", nullptr, CanvasSettingType::original, 1.5};
    CanvasSetting otherOriginal{0.6, {}, {}, nullptr, CanvasSettingType::original, 0.75};
    CanvasSetting custom{1.0, "custom", "Custom", nullptr, CanvasSettingType::custom, 2.0};
    // Differs from the other custom setting in layoutAspect, title and customValue, yet must
    // compare equal because the kind alone decides here.
    CanvasSetting otherCustom{3.0, {}, "x", nullptr, CanvasSettingType::custom, std::nullopt};
    CanvasSetting free{1.0, "text_free", "Free", nullptr, CanvasSettingType::free, std::nullopt};
    struct Case {
        const char* name;
        CanvasSetting a, b;
        bool equal;
    };
    // Ratios are compared by value: 4 / 3 and 8 / 6 round to the same double. The last case shares
    // both aspect 1.0 and the title "Free", so only the kind tells the two apart.
    const Case cases[] = {
        {"both original", original, otherOriginal, true},
        {"both custom", custom, otherCustom, true},
        {"original and custom", original, custom, false},
        {"same ratio and title", ratio(4, 3, "4:3"), ratio(8, 6, "4:3"), true},
        {"no titles", ratio(4, 3), ratio(4, 3), true},
        {"other title", ratio(4, 3, "4:3"), ratio(4, 3, "Photo"), false},
        {"title and none", ratio(4, 3, "4:3"), ratio(4, 3), false},
        {"other ratio", ratio(4, 3), ratio(3, 4), false},
        {"free and a 1:1 ratio", free, ratio(1, 1, "Free"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Compared in both directions, so a rule that looks only at the left operand's kind is
        // caught.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

} // namespace
} // namespace foundation
