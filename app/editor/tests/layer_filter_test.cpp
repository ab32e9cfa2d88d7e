/*
 * Checks what LayerFilter remembers about the picture it last rendered. The fixture installs a
 * RedEffect as the shared stages of panels::ImageFilter, so a render leaves a visible mark on the
 * pixels and a count of effect calls. The tests then ask renderedWith, isUnfiltered and renders
 * whether the remembered settings and the number of renders agree with what was asked for.
 */
#include <editor/LayerFilter.h>

#include "support/LayerFixtures.h"

#include <panels/ImageFilter.h>

#include <gfx/Image.h>
#include <testkit/Pixels.h>

#include <gtest/gtest.h>

namespace editor {

namespace {

// An effect stage that sets every pixel's red to 255; the other stages give nothing.
class RedEffect : public panels::ImageFilterStages {
public:
    int effects{0};

    // Converting to RGBA8 first puts red at byte 0 of every group of four, which is why the loop
    // steps by 4 whatever format the input had.
    std::shared_ptr<gfx::Image> customFilterOutput(std::string_view, double,
                                                   const gfx::Image& image) override {
        ++effects;
        auto straight = image.converted(gfx::Image::Format::RGBA8);
        std::vector<std::uint8_t> bytes(straight->pixels().begin(), straight->pixels().end());
        for (std::size_t i = 0; i < bytes.size(); i += 4)
            bytes[i] = 255;
        return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, straight->pixelWidth(),
                                      straight->pixelHeight(), std::move(bytes));
    }
    std::shared_ptr<gfx::Image> lookupFilterOutput(const core::URL&, double, const gfx::Image&) override {
        return nullptr;
    }
    std::shared_ptr<gfx::Image> adjustFilterOutput(const panels::AdjustParams&, const gfx::Image&) override {
        return nullptr;
    }
};

class LayerFilterTest : public ::testing::Test {
protected:
    // The stages are set through a static call, so they outlive a single test unless TearDown
    // takes them out again.
    void SetUp() override { panels::ImageFilter::setStages(stages); }
    void TearDown() override { panels::ImageFilter::setStages(nullptr); }

    std::shared_ptr<RedEffect> stages = std::make_shared<RedEffect>();
};

const panels::EditFilter kWarm{"warm", std::nullopt, 0.5, "warm", std::nullopt};

panels::AdjustParams brighter() {
    panels::AdjustParams adjust;
    adjust.brightness = 0.2;
    return adjust;
}

} // namespace

TEST_F(LayerFilterTest, RenderingRemembersTheSettingsThePictureWasMadeWith) {
    LayerFilter chain;
    EXPECT_TRUE(chain.isUnfiltered());
    EXPECT_TRUE(chain.renderedWith(std::nullopt, std::nullopt));
    EXPECT_EQ(chain.renders(), 0);

    const auto shown = chain.render(fixtures::solid(4, 4, testkit::blue), kWarm, brighter());
    ASSERT_TRUE(shown);
    // Blue (0, 0, 255) with red raised to 255 gives (255, 0, 255). The brightness leaves no trace
    // because the adjust stage returns nullptr, and that null does not lose the picture.
    EXPECT_TRUE(testkit::near(testkit::pixelAt(*shown, 1, 1), testkit::Pixel{255, 0, 255, 255}, 1));
    EXPECT_EQ(stages->effects, 1);
    EXPECT_EQ(chain.renders(), 1);
    EXPECT_FALSE(chain.isUnfiltered());

    struct Case {
        const char* name;
        std::optional<panels::EditFilter> filter;
        std::optional<panels::AdjustParams> adjust;
        bool holds;
    };
    auto stronger = kWarm;
    stronger.filterIntensity = 0.8;
    // Changing one part at a time shows that filter, intensity and adjustments all count. Neutral
    // adjustments do not pass for the brightness of 0.2 either.
    const std::vector<Case> cases{
        {"the same settings", kWarm, brighter(), true},
        {"another intensity", stronger, brighter(), false},
        {"no adjustments", kWarm, std::nullopt, false},
        {"neutral adjustments", kWarm, panels::AdjustParams{}, false},
        {"no filter", std::nullopt, brighter(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chain.renderedWith(c.filter, c.adjust), c.holds) << c.name;

    // A new source is shown as it is.
    chain.showUnfiltered();
    EXPECT_TRUE(chain.isUnfiltered());
    EXPECT_TRUE(chain.renderedWith(std::nullopt, std::nullopt));
    // Going back to the unfiltered picture clears the settings but keeps the count of 1.
    EXPECT_EQ(chain.renders(), 1);
}

TEST_F(LayerFilterTest, ACopyTakesWhatThePictureWasRenderedWithButNotTheCount) {
    LayerFilter source;
    source.render(fixtures::solid(2, 2), kWarm, std::nullopt);
    LayerFilter copy;
    // The copy now answers for the source's settings without having rendered, so its own count
    // stays 0.
    copy.takeRendered(source);
    EXPECT_TRUE(copy.renderedWith(kWarm, std::nullopt));
    EXPECT_FALSE(copy.isUnfiltered());
    EXPECT_EQ(copy.renders(), 0);
}

TEST_F(LayerFilterTest, NoSourceRendersNothing) {
    LayerFilter chain;
    EXPECT_FALSE(chain.render(nullptr, kWarm, brighter()));
    EXPECT_EQ(stages->effects, 0);
    // What was asked for is remembered all the same: the export then re-filters nothing either.
    EXPECT_TRUE(chain.renderedWith(kWarm, brighter()));
}

} // namespace editor
