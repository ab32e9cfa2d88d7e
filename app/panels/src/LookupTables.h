#pragma once

#include <core/URL.h>
#include <gfx/Forward.h>

#include <memory>

namespace panels {

// The lookup tables that filters name, read from their files. A layer's chain runs for every frame
// the filter sheet shows, so a few decoded tables are kept; a kept table is used only while its
// file has the size and modification time it was read with.
class LookupTables {
public:
    // The table in `url`: the 512 × 512 square of 8 × 8 tiles of 64 × 64 as opaque straight RGBA8
    // (its alpha bytes ignored, the colours kept as stored). None, logged, when the file cannot be
    // read or holds another size. Any thread.
    static std::shared_ptr<gfx::Image> load(const core::URL& url);
};

} // namespace panels
