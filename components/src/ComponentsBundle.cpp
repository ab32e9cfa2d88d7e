/*
 * Finds the components' resource bundle once per process and serves SVG images from it by name,
 * through a cache shared by all callers. If the search for the bundle fails, names not yet cached
 * come back null.
 */
#include <components/ComponentsBundle.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

std::optional<core::Bundle> ComponentsBundle::bundle() {
    // The static runs the search once, even with several threads calling, and keeps a failed
    // result as well.
    static const std::optional<core::Bundle> found = []() -> std::optional<core::Bundle> {
        if (auto beside = core::Bundle::forLibrary(reinterpret_cast<const void*>(&ComponentsBundle::bundle),
                                                   "Components.bundle"))
            return beside;
        if (std::filesystem::is_directory(COMPONENTS_BUNDLE_SOURCE_DIR))
            return core::Bundle(COMPONENTS_BUNDLE_SOURCE_DIR);
        return std::nullopt;
    }();
    return found;
}

std::shared_ptr<gfx::Image> ComponentsBundle::image(std::string_view name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<gfx::Image>, std::less<>> cache;
    // Held through the decoding too, so that two threads asking for one new name get the same
    // image.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(name); it != cache.end())
        return it->second;
    std::shared_ptr<gfx::Image> image;
    if (auto found = bundle()) {
        if (auto path = found->path(name, "svg"))
            image = gfx::ImageDecoder::decodeFile(*path,
                                                  {.scale = imageScale, .allowSvg = true, .svgFromApp = true})
                        .valueOr(nullptr);
    }
    // A missing image is remembered too: asking again would not find it either.
    cache.emplace(std::string(name), image);
    return image;
}
