#pragma once

#include <tesselo/export.h>
#include <tesselo/types.h>

#include <cstdint>
#include <vector>

namespace TESSELO {

// Which blob centres filter_blobs keeps. A filter that is on keeps a value v when min <= v < max.
struct BlobParams {
    bool filter_by_color = false;
    bool filter_by_area = false;
    bool filter_by_circularity = false;
    bool filter_by_inertia = false;
    uint8_t reserved[4] = {}; // never read
    int32_t color = 0;        // compared with the mask byte under the centre
    float min_area = 0.f;
    float max_area = 0.f;
    float min_circularity = 0.f;
    float max_circularity = 0.f;
    float min_inertia_ratio = 0.f;
    float max_inertia_ratio = 0.f;
};

struct Center {
    int32_t x = 0;
    int32_t y = 0;
    float radius = 0.f;
    float confidence = 0.f;
};

// Labels the 4-connected foreground regions of a contiguous mask (0 background, anything else
// foreground). regions is resized to the number of regions, ordered by each region's first pixel in
// raster order; inner vectors already present keep their points and are appended to. Each region
// receives all its pixels in raster order. A mask without foreground empties regions.
TESSELO_API void find_blobs(const uint8_t* mask, Contours& regions, int32_t width, int32_t height);

// As find_blobs, but a region receives only its border pixels: those with a 0 among their four
// neighbours (clamped to the plane), and every pixel in the two outermost rows and columns.
TESSELO_API void find_blobs_contours(const uint8_t* mask, Contours& regions, int32_t width, int32_t height);

// Appends one centre per outline that passes the filters switched on in params; centres already in
// centers stay. Outlines of zero area give none. The colour filter reads mask at the centre.
TESSELO_API void filter_blobs(const uint8_t* mask, int32_t mask_stride, const Contours& outlines,
                              std::vector<Center>& centers, const BlobParams& params);

// Clears edges (width x height, contiguous) and marks 255 every mask pixel equal to 255 that touches
// the background: inside the plane, any of its eight neighbours is not 255; on the plane's border,
// any neighbour inside the plane is 0.
TESSELO_API void find_contours(const uint8_t* mask, uint8_t* edges, int32_t width, int32_t height);

} // namespace TESSELO
