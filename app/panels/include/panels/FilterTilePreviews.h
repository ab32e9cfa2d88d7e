#pragma once

#include <panels/EditFilter.h>

#include <gfx/Forward.h>

#include <map>
#include <memory>
#include <string>

namespace panels {

// The pictures of the filter strip's tiles: the layer's own picture, cut to what it shows and reduced
// to the size of a tile, with one filter applied. Each is made once per picture and filter; another
// picture drops them. Main thread.
class FilterTilePreviews {
public:
    // The reduced picture covers `pixelSide` × `pixelSide` pixels (at least 1).
    explicit FilterTilePreviews(int pixelSide);

    // `filter` on the reduced `source` (straight-alpha RGBA, as the filters take it), drawable; none
    // without a source and when the filter renders nothing (no effect, no readable table).
    std::shared_ptr<gfx::Image> preview(const std::shared_ptr<gfx::Image>& source, const EditFilter& filter);

    int pixelSide() const { return m_pixelSide; }

private:
    void useSource(const std::shared_ptr<gfx::Image>& source);

    int m_pixelSide;
    // Which picture the previews come from; held weakly, the layer owns it.
    std::weak_ptr<gfx::Image> m_source;
    bool m_hasSource{false};
    std::shared_ptr<gfx::Image> m_reduced;
    std::map<std::string, std::shared_ptr<gfx::Image>> m_previews;
};

} // namespace panels
