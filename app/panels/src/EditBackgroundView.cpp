/*
 * Draws a backdrop from a gradient, an image or both, with a transparency pattern behind them when
 * there is nothing to show. setBackground() fills the gradient layer and the image view and
 * records in m_isClear whether the pattern is needed. updateTransparencyPattern() acts on that
 * flag, and runs again when the traits change so that the pattern follows the light or dark style.
 */
#include <panels/EditBackgroundView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/Grid3X3.h>

#include <gfx/Image.h>
#include <ui/GradientLayer.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/Transaction.h>

#include <algorithm>
#include <array>

namespace panels {

namespace {

constexpr const char* clearHex = "#00000000";

// The pattern of a missing tile: nothing shows through.
std::shared_ptr<gfx::Image> emptyTile() {
    // Built on the first call and shared by later ones: a single pixel with all four channels at
    // zero.
    static const auto tile = [] {
        const std::array<std::uint8_t, 4> clear{};
        return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 1, 1, clear);
    }();
    return tile;
}

} // namespace

void EditBackgroundView::initialize() {
    ui::View::initialize();
    setup();
}

void EditBackgroundView::setup() {
    m_gradientLayer = ui::make<ui::GradientLayer>();
    // The order of adding sets the stacking: gradient at the bottom, then the image, then the
    // grid, which starts hidden.
    layer()->addSublayer(m_gradientLayer);
    m_imageView = ui::make<ui::ImageView>();
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_imageView->setClipsToBounds(true);
    addSubview(m_imageView);
    m_gridView = ui::make<foundation::Grid3X3>();
    m_gridView->setHidden(true);
    addSubview(m_gridView);
}

void EditBackgroundView::layoutSubviews() {
    ui::View::layoutSubviews();
    m_gridView->setFrame(bounds());
    m_imageView->setFrame(bounds());
    // Without this the gradient could animate to its new frame and trail behind the view while it
    // resizes.
    ui::Transaction::withoutActions([&] { m_gradientLayer->setFrame(bounds()); });
}

void EditBackgroundView::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::View::traitCollectionDidChange(previous);
    updateTransparencyPattern();
}

void EditBackgroundView::setBackground(std::shared_ptr<gfx::Image> image,
                                       std::optional<std::vector<std::string>> colors,
                                       std::optional<Locations> locations) {
    if (colors) {
        std::vector<gfx::Color> stops;
        for (const auto& hex : *colors)
            stops.push_back(foundation::ColorUtilities::fromHex(hex));
        // A gradient needs two stops, so a single colour is doubled and gives a plain fill.
        if (stops.size() == 1)
            stops.push_back(stops.front());
        m_gradientLayer->setColors(std::move(stops));
        // Without locations the gradient runs straight down, from the middle of the top edge to
        // the middle of the bottom edge.
        const Locations points = locations.value_or(Locations{{0.5, 0}, {0.5, 1}});
        m_gradientLayer->setStartPoint(points.first);
        m_gradientLayer->setEndPoint(points.second);
    } else {
        // Removes the gradient left by an earlier call.
        m_gradientLayer->setColors({});
    }
    // If colours are given, they alone decide: each must equal clearHex as text, and an empty list
    // also counts as clear. Without colours, a missing image decides. This must come before the
    // image is moved away below.
    m_isClear =
        colors ? std::all_of(colors->begin(), colors->end(), [](const auto& hex) { return hex == clearHex; })
               : image == nullptr;
    m_imageView->setImage(std::move(image));
    updateTransparencyPattern();
}

void EditBackgroundView::updateTransparencyPattern() {
    if (!m_isClear) {
        // Drops a pattern set earlier, which could otherwise show through partly transparent
        // content.
        setBackgroundColor(std::nullopt);
        return;
    }
    const auto traits = traitCollection();
    const bool dark = traits.userInterfaceStyle == gfx::UserInterfaceStyle::Dark;
    auto tile =
        ui::ImageAssets::named(dark ? "bg_alpha_black" : "bg_alpha_white", core::Bundle::main(), traits);
    setBackgroundColor(gfx::Color::pattern(tile ? tile : emptyTile()));
}

} // namespace panels
