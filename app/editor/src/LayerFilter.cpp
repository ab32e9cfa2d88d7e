/*
 * Puts a picture through up to three image steps, a named filter, a lookup table and the
 * adjustments, and remembers the settings of the last rendering. render() takes the picture
 * through filtered(), converts the result and stores both settings, which renderedWith() later
 * compares with the wanted ones. showUnfiltered() and takeRendered() change only that memory and
 * touch no pixels.
 */
#include <editor/LayerFilter.h>

#include <panels/ImageFilter.h>

#include <gfx/Image.h>

namespace editor {

LayerFilter::ImagePtr LayerFilter::filtered(ImagePtr image, const std::optional<panels::EditFilter>& filter,
                                            const std::optional<panels::AdjustParams>& adjust) {
    // An intensity of 0 skips both filter steps. A step that yields nothing passes on the picture
    // it was given, so a failure costs only that step.
    if (filter && filter->filterName && filter->filterIntensity > 0 && image) {
        if (auto output =
                panels::ImageFilter::customFilterOutput(*filter->filterName, filter->filterIntensity, *image))
            image = std::move(output);
    }
    if (filter && filter->filterTableURL && filter->filterIntensity > 0 && image) {
        if (auto output = panels::ImageFilter::lookupFilterOutput(*filter->filterTableURL,
                                                                  filter->filterIntensity, *image))
            image = std::move(output);
    }
    // Adjustments come last, on the filtered picture; default values count as none.
    if (adjust && *adjust != panels::AdjustParams{} && image) {
        if (auto output = panels::ImageFilter::adjustFilterOutput(*adjust, *image))
            image = std::move(output);
    }
    return image;
}

LayerFilter::ImagePtr LayerFilter::render(const ImagePtr& source,
                                          const std::optional<panels::EditFilter>& filter,
                                          const std::optional<panels::AdjustParams>& adjust) {
    ++m_renders;
    auto shown = panels::ImageFilter::convert(filtered(source, filter, adjust));
    m_filter = filter;
    m_adjust = adjust;
    return shown;
}

void LayerFilter::showUnfiltered() {
    m_filter.reset();
    m_adjust.reset();
}

void LayerFilter::takeRendered(const LayerFilter& other) {
    m_filter = other.m_filter;
    m_adjust = other.m_adjust;
}

bool LayerFilter::renderedWith(const std::optional<panels::EditFilter>& filter,
                               const std::optional<panels::AdjustParams>& adjust) const {
    return m_filter == filter && m_adjust == adjust;
}

} // namespace editor
