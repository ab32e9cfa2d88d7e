#pragma once

#include <cstdint>
#include <memory>

namespace gfx {

// An image mask resampled to device pixels, kept from one draw to the next: a mask drawn again from
// the same pixels at the same scale, moved by whole device pixels or not at all, is not sampled again
// (see Context::endTransparencyLayer). The owner gives it to every draw of the same mask (a layer keeps
// one for its mask); one drawer at a time.
class MaskCache {
public:
    MaskCache();
    ~MaskCache();
    MaskCache(MaskCache&&) noexcept;
    MaskCache& operator=(MaskCache&&) noexcept;

    // Drops what is kept.
    void clear();

    // Masks resampled so far by every cache of the process (kept ones reused do not count).
    static std::uint64_t resamplesMade();

    // Defined inside the library.
    struct Placement;
    struct Box;
    struct Raster;

private:
    friend class Context;
    // The kept samples when they match `placement` and cover `needed`, else new ones made and kept.
    const Raster& prepare(const Placement& placement, const Box& footprint, const Box& needed);

    std::unique_ptr<Raster> m_raster;
};

} // namespace gfx
