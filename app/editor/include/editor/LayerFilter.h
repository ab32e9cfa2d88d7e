#pragma once

#include <panels/AdjustParams.h>
#include <panels/EditFilter.h>

#include <gfx/Forward.h>

#include <memory>
#include <optional>

namespace editor {

// A layer's filter chain and what its shown picture was rendered with, so the export can tell whether
// that picture still holds for the layer's settings.
class LayerFilter {
public:
    using ImagePtr = std::shared_ptr<gfx::Image>;

    // Effect, then lookup table, then adjustments; a stage without output keeps its input.
    static ImagePtr filtered(ImagePtr image, const std::optional<panels::EditFilter>& filter,
                             const std::optional<panels::AdjustParams>& adjust);

    // The picture to show for `source` (straight-alpha RGBA8) through the chain; remembers the settings.
    ImagePtr render(const ImagePtr& source, const std::optional<panels::EditFilter>& filter,
                    const std::optional<panels::AdjustParams>& adjust);
    // A new source is shown as it is.
    void showUnfiltered();
    // Takes what `other`'s picture was rendered with (not its count).
    void takeRendered(const LayerFilter& other);

    // Whether the shown picture was rendered with exactly these settings.
    bool renderedWith(const std::optional<panels::EditFilter>& filter,
                      const std::optional<panels::AdjustParams>& adjust) const;
    // Whether the shown picture went through no filter and no adjustments.
    bool isUnfiltered() const { return !m_filter && !m_adjust; }
    int renders() const { return m_renders; }

private:
    std::optional<panels::EditFilter> m_filter;
    std::optional<panels::AdjustParams> m_adjust;
    int m_renders{0};
};

} // namespace editor
