/*
 * Builds test masks in memory, as a fixed list of drawn shapes and as any number of seeded random
 * ones. Shapes go through make_mask, which asks a function for the value of every pixel, while
 * random_masks draws from a generator seeded per mask and writes the bytes itself. Either way the
 * result is a MaskCase with packed rows, which with_stride can lay out again with padding. The
 * functions keep no state between calls.
 */
#pragma once

// Generated masks for the contour, polygon and flood-fill tests: hand-made shapes that exercise the border
// rules plus random masks from fixed seeds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace mask_fixtures {

// Holds width * height bytes, with pixel (x, y) at y * width + x; zero is background.
struct MaskCase {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // contiguous rows
};

// Calls `value` row by row from the top left. The result is cut to a byte, so it must lie within 0
// to 255: 256 would turn into background.
inline MaskCase make_mask(std::string name, int width, int height,
                          const std::function<int(int, int)>& value) {
    MaskCase c{std::move(name), width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            c.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(value(x, y));
        }
    }
    return c;
}

// Both corners belong to the rectangle: 2, 2, 7, 5 covers 6 x 4 pixels.
inline bool in_rect(int x, int y, int x0, int y0, int x1, int y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// Stays squared to remain in integers, so callers compare it with squared radii: below 400 means
// within 20.
inline int sq_dist(int x, int y, int cx, int cy) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy);
}

// Shapes chosen for the border rules: nesting, holes, lone pixels, corner contacts, the frame, values.
inline std::vector<MaskCase> shaped_masks() {
    std::vector<MaskCase> cases;
    cases.push_back(make_mask("empty", 8, 8, [](int, int) { return 0; }));
    cases.push_back(make_mask("full", 7, 5, [](int, int) { return 255; }));
    cases.push_back(make_mask("one_by_one_set", 1, 1, [](int, int) { return 255; }));
    cases.push_back(make_mask("one_by_one_clear", 1, 1, [](int, int) { return 0; }));
    // Leaves runs of 3, 3 and 1 pixels, the last one ending at the frame.
    cases.push_back(make_mask("column", 1, 9, [](int, int y) { return y % 4 != 3 ? 255 : 0; }));
    cases.push_back(make_mask("row", 9, 1, [](int x, int) { return x % 4 != 3 ? 255 : 0; }));
    cases.push_back(make_mask("lone_pixel", 9, 9, [](int x, int y) { return x == 4 && y == 4 ? 255 : 0; }));
    cases.push_back(make_mask("lone_pixels_in_corners", 6, 5, [](int x, int y) {
        return (x == 0 || x == 5) && (y == 0 || y == 4) ? 255 : 0;
    }));
    cases.push_back(make_mask("scattered_lone_pixels", 20, 20,
                              [](int x, int y) { return x % 3 == 1 && y % 4 == 2 ? 1 : 0; }));
    cases.push_back(make_mask("ring", 12, 12, [](int x, int y) {
        return in_rect(x, y, 2, 2, 9, 9) && !in_rect(x, y, 4, 4, 7, 7) ? 255 : 0;
    }));
    cases.push_back(make_mask("ring_with_blob_in_hole", 14, 14, [](int x, int y) {
        return (in_rect(x, y, 1, 1, 12, 12) && !in_rect(x, y, 3, 3, 10, 10)) || in_rect(x, y, 6, 6, 7, 7)
                   ? 255
                   : 0;
    }));
    cases.push_back(make_mask("nested_square_rings", 40, 40, [](int x, int y) {
        // Distance to the nearest side; halving it gives bands two pixels wide that alternate from
        // a set frame to a clear centre.
        const int edge = std::min({x, y, 39 - x, 39 - y});
        return (edge / 2) % 2 == 0 ? 255 : 0;
    }));
    cases.push_back(make_mask("nested_round_rings", 45, 41, [](int x, int y) {
        const int d = sq_dist(x, y, 22, 20);
        return (d < 400 && d >= 300) || (d < 200 && d >= 120) || (d < 60 && d >= 25) || d < 6 ? 255 : 0;
    }));
    cases.push_back(make_mask("many_holes", 30, 20, [](int x, int y) {
        if (!in_rect(x, y, 1, 1, 28, 18)) {
            return 0;
        }
        // Single-pixel holes on a grid plus one hole of 9 x 9. The 5 x 5 island inside it
        // overrides the grid holes but has its own hole at (22, 12).
        const bool hole = (x % 5 == 3 && y % 4 == 2) || in_rect(x, y, 18, 8, 26, 16);
        const bool island = in_rect(x, y, 20, 10, 24, 14) && !in_rect(x, y, 22, 12, 22, 12);
        return !hole || island ? 200 : 0;
    }));
    cases.push_back(
        make_mask("checkerboard", 10, 9, [](int x, int y) { return (x + y) % 2 == 0 ? 255 : 0; }));
    // The squares meet only at (5, 5) and (6, 6): one region if diagonal neighbours count as
    // connected, two if not.
    cases.push_back(make_mask("corner_touching_squares", 12, 12, [](int x, int y) {
        return in_rect(x, y, 1, 1, 5, 5) || in_rect(x, y, 6, 6, 10, 10) ? 255 : 0;
    }));
    cases.push_back(make_mask("diagonal", 10, 10, [](int x, int y) { return x == y ? 255 : 0; }));
    cases.push_back(make_mask("anti_diagonal", 11, 10, [](int x, int y) { return x + y == 9 ? 255 : 0; }));
    cases.push_back(make_mask("diagonal_ring", 15, 15, [](int x, int y) {
        // City-block distance draws two diamonds whose pixels touch only at their corners.
        const int d = std::abs(x - 7) + std::abs(y - 7);
        return d == 5 || d == 2 ? 255 : 0;
    }));
    cases.push_back(make_mask("frame_only", 8, 6,
                              [](int x, int y) { return x == 0 || y == 0 || x == 7 || y == 5 ? 255 : 0; }));
    cases.push_back(make_mask("touching_each_edge", 16, 12, [](int x, int y) {
        return in_rect(x, y, 0, 3, 2, 6) || in_rect(x, y, 5, 0, 9, 1) || in_rect(x, y, 13, 4, 15, 11) ||
                       in_rect(x, y, 3, 10, 8, 11)
                   ? 255
                   : 0;
    }));
    cases.push_back(
        make_mask("l_along_edges", 9, 7, [](int x, int y) { return x == 0 || y == 6 ? 255 : 0; }));
    cases.push_back(
        make_mask("value_1", 10, 8, [](int x, int y) { return in_rect(x, y, 2, 2, 7, 5) ? 1 : 0; }));
    cases.push_back(
        make_mask("value_200", 10, 8, [](int x, int y) { return in_rect(x, y, 2, 2, 7, 5) ? 200 : 0; }));
    cases.push_back(make_mask("mixed_values", 10, 8, [](int x, int y) {
        // The remainder plus one stays within 1 to 255, so no pixel inside the rectangle becomes
        // background.
        return in_rect(x, y, 2, 2, 7, 5) ? 1 + (x * 37 + y * 11) % 255 : 0;
    }));
    cases.push_back(make_mask("spiral", 21, 21, [](int x, int y) {
        // Square spiral of width 1 with gaps of 1.
        const int edge = std::min({x, y, 20 - x, 20 - y});
        if (edge % 2 == 1) {
            return 0;
        }
        // The frame stays closed, while the rings at distance 2, 4, 6 and 8 each lose the pixel to
        // the right of their top left corner, such as (3, 2).
        const bool gap = x == edge + 1 && y == edge && edge > 0;
        return gap ? 0 : 255;
    }));
    // More than 126 borders, nested, so that labels are reused while parents are looked up.
    cases.push_back(make_mask("grid_of_rings_with_dots", 120, 100, [](int x, int y) {
        // Tiles of 10 x 10, 12 across and 10 down, each with a ring, its hole and a dot: 360
        // borders. Clear pixels at the tile edges keep the rings apart.
        const int cx = x % 10;
        const int cy = y % 10;
        return (in_rect(cx, cy, 1, 1, 8, 8) && !in_rect(cx, cy, 3, 3, 6, 6)) || in_rect(cx, cy, 4, 4, 5, 5)
                   ? 255
                   : 0;
    }));
    return cases;
}

// Random masks from fixed seeds: iid noise of several densities, blocky noise (which nests regions), and
// drawn discs and rings, with foreground values 1, 200, 255 or random.
inline std::vector<MaskCase> random_masks(int count) {
    std::vector<MaskCase> cases;
    for (int seed = 1; seed <= count; ++seed) {
        std::mt19937 rng(static_cast<uint32_t>(seed));
        // All draws share one generator, so adding, dropping or reordering one changes the rest of
        // the mask for every seed that reaches it.
        auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const int width = uniform(1, 64);
        const int height = uniform(1, 64);
        const int kind = seed % 3;
        const int value_kind = uniform(0, 3);
        auto value = [&]() {
            return value_kind == 0 ? 1 : value_kind == 1 ? 200 : value_kind == 2 ? 255 : uniform(1, 255);
        };
        MaskCase c{"random_" + std::to_string(seed), width, height,
                   std::vector<uint8_t>(static_cast<size_t>(width) * height)};
        if (kind == 0) {
            // One of 10, 30, 50, 70 or 90.
            const int percent = 10 + 20 * uniform(0, 4);
            for (auto& px : c.pixels) {
                px = uniform(0, 99) < percent ? static_cast<uint8_t>(value()) : 0;
            }
        } else if (kind == 1) {
            const int block = uniform(2, 8);
            // Rounded up so that a partial block at the edge has a cell too: width 10 with blocks
            // of 4 needs 3.
            const int bw = (width + block - 1) / block;
            const int bh = (height + block - 1) / block;
            std::vector<int> cells(static_cast<size_t>(bw) * bh);
            for (auto& cell : cells) {
                cell = uniform(0, 1);
            }
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (cells[static_cast<size_t>(y / block) * bw + x / block] != 0) {
                        c.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(value());
                    }
                }
            }
        } else {
            const int shapes = uniform(1, 8);
            for (int s = 0; s < shapes; ++s) {
                // The centre may lie up to 5 pixels outside, so that some shapes are cut by the
                // frame.
                const int cx = uniform(-5, width + 5);
                const int cy = uniform(-5, height + 5);
                const int outer = uniform(1, 20);
                // Zero gives a full disc; a value equal to `outer` leaves no pixel to draw.
                const int inner = uniform(0, outer);
                // About one shape in four erases, which can cut holes into those drawn before it.
                const bool clear = uniform(0, 3) == 0;
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const int d = sq_dist(x, y, cx, cy);
                        if (d < outer * outer && d >= inner * inner) {
                            c.pixels[static_cast<size_t>(y) * width + x] =
                                clear ? 0 : static_cast<uint8_t>(value());
                        }
                    }
                }
            }
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

// Rows of `width` bytes copied `stride` bytes apart, the padding filled with `pad`.
inline std::vector<uint8_t> with_stride(const MaskCase& c, int stride, uint8_t pad) {
    std::vector<uint8_t> out(static_cast<size_t>(stride) * c.height, pad);
    for (int y = 0; y < c.height; ++y) {
        std::copy_n(c.pixels.begin() + static_cast<ptrdiff_t>(y) * c.width, c.width,
                    out.begin() + static_cast<ptrdiff_t>(y) * stride);
    }
    return out;
}

} // namespace mask_fixtures
