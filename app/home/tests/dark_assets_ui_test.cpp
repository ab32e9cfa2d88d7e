// In the dark appearance no picture of the asset catalogue is drawn as its light copy where it cannot be
// seen: each page of the table is opened light and dark, and every layer that shows an asset's light
// image untinted is compared with what lies behind it.
#include "support/PageTable.h"

#include <foundation/testing/Contrast.h>

#include <ui/ImageAssets.h>
#include <ui/Layer.h>
#include <ui/TraitCollection.h>
#include <ui/Window.h>

#include <core/Bundle.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace hometest {
namespace {

// Fewer drawn pixels than this: covered, clipped or blank, nothing to read.
constexpr int kLeastInk = 60;
constexpr double kLeastContrast = 3.0;

using Style = gfx::UserInterfaceStyle;

// The pixels of every light image of the main bundle's catalogue, as any lookup hands them out (each
// appearance without a dark copy of its own, each scale), with the asset's name. Images made from them
// with another rendering mode share the pixels.
const std::map<const std::uint8_t*, std::string>& lightAssetPixels() {
    static const std::map<const std::uint8_t*, std::string> found = [] {
        std::set<std::string> names;
        std::set<std::string> withDark;
        for (const auto& entry :
             std::filesystem::directory_iterator(core::Bundle::main().bundlePath() / "Images")) {
            if (entry.path().extension() == ".json")
                continue;
            const std::string stem = entry.path().stem().string();
            const std::string name = stem.substr(0, stem.find_first_of("~@"));
            names.insert(name);
            if (stem.find("~dark") != std::string::npos)
                withDark.insert(name);
        }
        std::map<const std::uint8_t*, std::string> pixels;
        for (const auto& name : names) {
            for (Style style : {Style::Unspecified, Style::Light, Style::Dark}) {
                if (style == Style::Dark && withDark.contains(name))
                    continue;
                for (double scale : {0.0, 1.0, 2.0, 3.0}) {
                    ui::TraitCollection traits;
                    traits.userInterfaceStyle = style;
                    traits.displayScale = scale;
                    if (auto image = ui::ImageAssets::named(name, core::Bundle::main(), traits))
                        pixels.emplace(image->pixels().data(), name);
                }
            }
        }
        return pixels;
    }();
    return found;
}

class EachPage : public PageTableTest, public ::testing::WithParamInterface<std::size_t> {
protected:
    // One layer showing an asset's light image as it is.
    struct Drawn {
        ui::Layer* layer;
        std::string asset;
    };

    std::vector<Drawn> lightAssetsShown() {
        std::vector<Drawn> drawn;
        collect(*window().layer(), drawn);
        return drawn;
    }

    // Each layer showing a light asset as it is, with the asset's ink against what lies behind it.
    struct Measured {
        std::string asset;
        gfx::Rect area;
        foundation::testing::Ink ink;
    };
    std::vector<Measured> measureLightAssets() {
        std::vector<Measured> measured;
        const auto shown = snapshot();
        for (const Drawn& drawn : lightAssetsShown()) {
            const gfx::Rect area = drawn.layer->convert(drawn.layer->bounds(), window().layer().get());
            drawn.layer->setHidden(true);
            runTurns(1);
            const auto behind = snapshot();
            drawn.layer->setHidden(false);
            measured.push_back({drawn.asset, area, foundation::testing::inkOf(*shown, *behind, area)});
        }
        runTurns(1);
        return measured;
    }

private:
    void collect(ui::Layer& layer, std::vector<Drawn>& drawn) {
        if (layer.isHidden() || layer.opacity() <= 0)
            return;
        if (const auto& contents = layer.contents()) {
            const auto& light = lightAssetPixels();
            if (auto found = light.find(contents->pixels().data()); found != light.end())
                drawn.push_back({&layer, found->second});
        }
        for (const auto& sublayer : layer.sublayers())
            collect(*sublayer, drawn);
    }
};

// A picture vanishes in the dark when it reads in the light and its light copy is drawn there too faint
// to read. (One as faint in the light is drawn on a fixed colour of the page, the same in both.)
TEST_P(EachPage, NoLightAssetVanishesInTheDark) {
    const Page& page = pages()[GetParam()];
    std::vector<Measured> inLight;
    std::vector<std::string> vanishing;
    for (Style style : {Style::Light, Style::Dark}) {
        window().setOverrideUserInterfaceStyle(style);
        page.open(*this);
        if (HasFatalFailure())
            return;
        const auto measured = measureLightAssets();
        if (style == Style::Light) {
            inLight = measured;
        } else {
            for (const Measured& dark : measured) {
                if (dark.ink.pixels < kLeastInk || dark.ink.strokeContrast >= kLeastContrast)
                    continue;
                const bool faintInLight =
                    std::any_of(inLight.begin(), inLight.end(), [&](const Measured& light) {
                        return light.asset == dark.asset && light.area == dark.area &&
                               light.ink.strokeContrast < kLeastContrast;
                    });
                if (faintInLight)
                    continue;
                std::ostringstream line;
                line << dark.asset << " " << std::fixed << std::setprecision(2) << dark.ink.strokeContrast
                     << ":1";
                vanishing.push_back(line.str());
            }
        }
        present(ui::make<ui::ViewController>());
        settle();
    }
    EXPECT_EQ(vanishing, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Pages, EachPage, ::testing::Range<std::size_t>(0, pages().size()), pageTestName);

// The catalogue is read: the sweep knows the light pictures it looks for.
TEST(DarkAssets, TheLightPicturesOfTheCatalogueAreKnown) {
    EXPECT_GT(lightAssetPixels().size(), 200u);
}

} // namespace
} // namespace hometest
