/*
 * Checks how a help tip derives its location, arrow image and size, and that the resource bundle
 * is found and its images are cached. The tips here have no target, as none of these values
 * depends on one.
 */
#include <components/ComponentsBundle.h>
#include <components/HelpTipsItem.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <filesystem>

TEST(HelpTipsItem, ResolvesAutomaticLocationFromOffsetSigns) {
    struct Case {
        gfx::Point offset;
        HelpTipsLocation given;
        HelpTipsLocation expected;
    };
    using L = HelpTipsLocation;
    // Covers the four quadrants, then zeros: {5, 0} counts as topLeft, but a zero paired with a
    // negative value stays automatic. The last rows show that an explicit location wins even where
    // the signs say otherwise.
    const Case cases[] = {
        {{-10, 20}, L::automatic, L::topRight},   {{10, -5}, L::automatic, L::bottomLeft},
        {{-3, -3}, L::automatic, L::bottomRight}, {{0, 0}, L::automatic, L::topLeft},
        {{5, 0}, L::automatic, L::topLeft},       {{0, -5}, L::automatic, L::automatic},
        {{-5, 0}, L::automatic, L::automatic},    {{10, -5}, L::bottomRight, L::bottomRight},
        {{-10, 20}, L::topLeft, L::topLeft},
    };
    for (const auto& c : cases) {
        HelpTipsItem item(c.offset, c.given, nullptr, "tip", std::nullopt);
        EXPECT_EQ(item.location, c.expected) << "offset " << c.offset.x << ", " << c.offset.y;
    }
}

TEST(HelpTipsItem, CarriesTheArrowImageAndItsSize) {
    HelpTipsItem item({0, 0}, HelpTipsLocation::automatic, nullptr, "tip", std::nullopt);
    ASSERT_TRUE(item.image);
    EXPECT_EQ(item.size, (gfx::Size{55, 46}));
    EXPECT_GT(item.image->pixelWidth(), 0);
}

TEST(ComponentsBundle, SitsBesideTheLibraryWithBothImages) {
    auto bundle = ComponentsBundle::bundle();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundlePath().filename(), "Components.bundle");
    // Passes only for the copy beside the library, not for the source folder used as a fallback.
    EXPECT_TRUE(std::filesystem::exists(bundle->bundlePath().parent_path() / "libKOComponents.so"));
    for (const char* name : {"curve_arrow", "scroll_indicator"}) {
        auto image = ComponentsBundle::image(name);
        ASSERT_TRUE(image) << name;
        EXPECT_DOUBLE_EQ(image->scale(), ComponentsBundle::imageScale);
        EXPECT_TRUE(image->hasAlpha());
    }
    // Compares pointers, so it holds only if the second call is served from the cache.
    EXPECT_EQ(ComponentsBundle::image("curve_arrow"), ComponentsBundle::image("curve_arrow"));
    EXPECT_EQ(ComponentsBundle::image("no_such_image"), nullptr);
}
