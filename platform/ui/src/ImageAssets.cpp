/*
 * Finds a named picture in a bundle's image folder, choosing the file that suits the appearance
 * and display scale. The result is an AssetImage that remembers its name, bundle and appearance,
 * which lets variantFor fetch the counterpart when the appearance changes. Lookups go through one
 * process-wide cache guarded by a mutex, and files are read only on a cache miss.
 */
#include <ui/AssetImage.h>
#include <ui/ColorAssets.h>
#include <ui/ImageAssets.h>

#include <core/Json.h>
#include <core/Logger.h>

#include <gfx/ImageDecoder.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace ui {

namespace {

constexpr const char* folder = "Images";

struct Variant {
    double scale;
    bool dark;
    std::filesystem::path path;
};

std::vector<Variant> variantsOf(std::string_view name, const core::Bundle& bundle) {
    std::vector<Variant> variants;
    for (bool dark : {false, true}) {
        for (int scale : {1, 2, 3}) {
            // The stem carries appearance first and scale second: for "star" it runs from "star"
            // and "star@2x" to "star~dark@3x". Scale 1 has no suffix.
            std::string stem(name);
            if (dark)
                stem += "~dark";
            if (scale > 1)
                stem += "@" + std::to_string(scale) + "x";
            // The order of types is a priority: the first one found stands for this scale and
            // appearance, so a png hides an svg with the same stem.
            for (const char* type : {"png", "jpg", "webp", "svg"}) {
                if (auto path = bundle.path(stem, type, folder)) {
                    variants.push_back({double(scale), dark, *path});
                    break;
                }
            }
        }
    }
    return variants;
}

// The exact scale, else the next larger, else the largest; the largest when
// the scale is not known.
const Variant* choose(const std::vector<Variant>& variants, bool dark, double scale) {
    const Variant* exact = nullptr;
    const Variant* larger = nullptr;
    const Variant* largest = nullptr;
    // With files at 1 and 3, a display scale of 2 takes 3, since shrinking loses less than
    // enlarging. A display scale of 4 also takes 3, as the largest there is. Null comes back when
    // no file has the wanted appearance.
    for (const auto& v : variants) {
        if (v.dark != dark)
            continue;
        if (!largest || v.scale > largest->scale)
            largest = &v;
        if (scale > 0 && v.scale == scale)
            exact = &v;
        if (scale > 0 && v.scale > scale && (!larger || v.scale < larger->scale))
            larger = &v;
    }
    return exact ? exact : larger ? larger : largest;
}

ImageRenderingMode renderingMode(std::string_view name, const core::Bundle& bundle) {
    // The rendering mode comes from an optional json file named after the picture, shared by its
    // scales and appearances. Without that file the mode is Automatic and nothing is logged; a
    // file that gives neither accepted value is logged and also ends as Automatic.
    auto path = bundle.path(name, "json", folder);
    if (!path)
        return ImageRenderingMode::Automatic;
    std::ifstream file(*path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    auto json = core::json::parse(text.str());
    if (json && json->is_object()) {
        auto it = json->find("rendering");
        if (it != json->end() && it->is_string()) {
            if (*it == "template")
                return ImageRenderingMode::AlwaysTemplate;
            if (*it == "original")
                return ImageRenderingMode::AlwaysOriginal;
        }
    }
    core::Logger::error("image asset " + path->string() +
                        ": \"rendering\" must be \"template\" or \"original\"");
    return ImageRenderingMode::Automatic;
}

std::shared_ptr<gfx::Image> load(std::string_view name, const core::Bundle& bundle, bool wantDark,
                                 double scale) {
    // Checked before the name is used to build any file name.
    if (!ColorAssets::isValidName(name))
        return nullptr;
    auto variants = variantsOf(name, bundle);
    bool haveDark = std::any_of(variants.begin(), variants.end(), [](const Variant& v) { return v.dark; });
    // Dark is asked for only when some dark file exists, so a picture without one shows its light
    // file in dark mode.
    const Variant* variant = choose(variants, wantDark && haveDark, scale);
    if (!variant)
        return nullptr;
    gfx::ImageDecoder::Options options;
    options.scale = variant->scale;
    // The asset catalogue's own vector pictures are drawn, as the app's own files; SVG text in a raster
    // file is not.
    options.allowSvg = variant->path.extension() == ".svg";
    options.svgFromApp = options.allowSvg;
    auto decoded = gfx::ImageDecoder::decodeFile(variant->path, options);
    if (!decoded) {
        core::Logger::error("image asset " + variant->path.string() +
                            " cannot be decoded: " + decoded.error().message);
        return nullptr;
    }
    auto image = *std::move(decoded);
    // The scale in the file name decides the size in points: a 60 pixel wide "@2x" picture is 30
    // points wide, whatever scale the decoder reported.
    if (image->scale() != variant->scale)
        image = image->withScale(variant->scale, image->orientation());
    auto moded = AssetImage::withRenderingMode(*image, renderingMode(name, bundle));
    return std::make_shared<AssetImage>(
        *moded, moded->renderingMode(),
        AssetImage::Source{bundle.bundlePath(), std::string(name), variant->dark, haveDark});
}

} // namespace

std::shared_ptr<gfx::Image> ImageAssets::named(std::string_view name, const core::Bundle& bundle,
                                               const TraitCollection& traits) {
    static std::mutex mutex;
    using Key = std::tuple<std::string, std::string, bool, double>;
    static std::map<Key, std::shared_ptr<gfx::Image>> cache;
    bool dark = traits.userInterfaceStyle == gfx::UserInterfaceStyle::Dark;
    Key key{bundle.bundlePath().string(), std::string(name), dark, traits.displayScale};
    // Held during loading too, so two threads asking for the same picture do not both decode it.
    std::lock_guard lock(mutex);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(std::move(key), load(name, bundle, dark, traits.displayScale)).first;
    return it->second;
}

std::shared_ptr<gfx::Image> ImageAssets::variantFor(const std::shared_ptr<gfx::Image>& image,
                                                    const TraitCollection& traits) {
    const auto* asset = dynamic_cast<const AssetImage*>(image.get());
    // Pictures that did not come from the assets have no counterpart to look up, and templates are
    // left as they are; both return unchanged, as does a null image.
    if (!asset || !asset->source() || image->renderingMode() == gfx::Image::RenderingMode::AlwaysTemplate)
        return image;
    const auto& source = *asset->source();
    const bool wantDark = traits.userInterfaceStyle == gfx::UserInterfaceStyle::Dark;
    if (!source.hasDark || source.dark == wantDark)
        return image;
    auto variant = named(source.name, core::Bundle(source.bundlePath), traits);
    if (!variant)
        return image;
    // The caller may have given the image another rendering mode than its asset file sets, so that
    // mode is carried over to the counterpart.
    if (AssetImage::renderingModeOf(*variant) != asset->renderingMode())
        return AssetImage::withRenderingMode(*variant, asset->renderingMode());
    return variant;
}

std::shared_ptr<gfx::Image> ImageAssets::named(std::string_view name, std::shared_ptr<gfx::Image> fallback,
                                               const core::Bundle& bundle, const TraitCollection& traits) {
    auto image = named(name, bundle, traits);
    return image ? image : fallback;
}

} // namespace ui
