/*
 * Makes small previews of one source image with different filters and caches them. Each request
 * first goes through useSource, which on a new source empties the cache and builds a reduced
 * square copy; the filter steps then run on that copy. Results are stored under a key built from
 * the filter's fields, and null results are stored too, so a filter that yields nothing is not run
 * again until the source changes.
 */
#include <panels/FilterTilePreviews.h>

#include <panels/ImageFilter.h>

#include <foundation/ImageUtilities.h>

#include <ui/ContentMode.h>

#include <gfx/Image.h>

#include <algorithm>

namespace panels {

namespace {

// Compares ownership instead of addresses, so a new image that happens to reuse the address of a
// destroyed one still counts as different.
bool sameObject(const std::weak_ptr<gfx::Image>& a, const std::shared_ptr<gfx::Image>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

std::string previewKey(const EditFilter& filter) {
    return filter.id + '\n' + filter.filterName.value_or("") + '\n' +
           (filter.filterTableURL ? filter.filterTableURL->absoluteString() : std::string()) + '\n' +
           std::to_string(filter.filterIntensity);
}

} // namespace

FilterTilePreviews::FilterTilePreviews(int pixelSide) : m_pixelSide(std::max(1, pixelSide)) {}

void FilterTilePreviews::useSource(const std::shared_ptr<gfx::Image>& source) {
    // The flag is needed because an empty weak pointer and a null source compare as the same; it
    // marks whether a source was ever set.
    if (m_hasSource && sameObject(m_source, source))
        return;
    m_hasSource = true;
    m_source = source;
    m_previews.clear();
    m_reduced = nullptr;
    if (!source)
        return;
    // A cut-out fills its tile rather than floating in the margins around it.
    auto shown = foundation::ImageUtilities::trimmedToAlpha(source);
    if (!shown)
        return;
    const double side = m_pixelSide;
    auto reduced =
        foundation::ImageUtilities::resized(*shown, {side, side}, 1, ui::ContentMode::ScaleAspectFill);
    m_reduced = reduced ? reduced->converted(gfx::Image::Format::RGBA8) : nullptr;
}

std::shared_ptr<gfx::Image> FilterTilePreviews::preview(const std::shared_ptr<gfx::Image>& source,
                                                        const EditFilter& filter) {
    useSource(source);
    if (!m_reduced)
        return nullptr;
    const std::string key = previewKey(filter);
    if (auto found = m_previews.find(key); found != m_previews.end())
        return found->second;
    // The layer's own filter chain, without adjustments: the effect, then the table.
    std::shared_ptr<gfx::Image> image = m_reduced;
    bool applied = false;
    // Each step may fail or be skipped, in which case the next one works on the image as it
    // stands.
    if (filter.filterName && filter.filterIntensity > 0)
        if (auto out = ImageFilter::customFilterOutput(*filter.filterName, filter.filterIntensity, *image)) {
            image = std::move(out);
            applied = true;
        }
    if (filter.filterTableURL && filter.filterIntensity > 0)
        if (auto out =
                ImageFilter::lookupFilterOutput(*filter.filterTableURL, filter.filterIntensity, *image)) {
            image = std::move(out);
            applied = true;
        }
    // Null tells the caller that neither step changed the image.
    auto result = applied ? ImageFilter::convert(image) : nullptr;
    m_previews.emplace(key, result);
    return result;
}

} // namespace panels
