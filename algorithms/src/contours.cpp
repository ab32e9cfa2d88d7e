// Border following of Suzuki and Abe (1985): one raster scan over a binarised, zero-framed copy of the mask;
// every border met is traced at once and its pixels labelled in place (bit 0x80 = "east neighbour is
// background"), so the scan never starts the same border twice. The labels also let a new border find the
// border around it, which links the borders into a tree of outer borders and holes.
#include <tesselo/contours.h>
#include <tesselo/log.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace TESSELO {
namespace {

constexpr int8_t kRightBorderBit = static_cast<int8_t>(0x80);
constexpr int kFirstLabel = 2;
constexpr int kLabelCount = 128;

// Chain code k -> step; y grows downwards, so the codes turn counter-clockwise on screen.
constexpr std::array<Point, 8> kCodeDeltas = {
    {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

// One border; index 0 is the frame, a virtual hole around the whole image and the root of the tree.
struct Border {
    Point origin;              // start pixel, padded coordinates
    Rect rect;                 // bounding box, padded coordinates (labelled modes only)
    int32_t parent = -1;       // enclosing border
    int32_t first_child = -1;  // newest child first
    int32_t next_sibling = -1; // next older sibling
    int32_t next_same_label = -1;
    bool is_hole = false;
};

// First index in [x, end) whose byte differs from `value`, or end. Runs of equal bytes are long in masks,
// so they are skipped a word at a time.
int skip_run(const int8_t* row, int x, int end, int8_t value) {
    const uint64_t pattern = 0x0101010101010101ull * static_cast<uint8_t>(value);
    for (; x + 16 <= end; x += 16) {
        uint64_t low, high;
        std::memcpy(&low, row + x, 8);
        std::memcpy(&high, row + x + 8, 8);
        if (((low ^ pattern) | (high ^ pattern)) != 0) {
            break;
        }
    }
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 8 <= end; x += 8) {
            uint64_t word;
            std::memcpy(&word, row + x, 8);
            if (const uint64_t diff = word ^ pattern; diff != 0) {
                return x + std::countr_zero(diff) / 8;
            }
        }
    }
    while (x < end && row[x] == value) {
        ++x;
    }
    return x;
}

class BorderFinder {
public:
    BorderFinder(const uint8_t* mask, int32_t width, int32_t height, int32_t stride, int32_t mode,
                 int32_t method, Contours& out);

    void scan();
    void put_in_tree_order();

private:
    void follow_border(int8_t* start, Border& border, int label, std::vector<Point>& points);
    bool border_reaches(const Border& border, const int8_t* stop) const;
    int32_t find_parent(const int8_t* row, int last_x, int y, bool is_hole) const;
    const int8_t* pixel(Point p) const { return m_image.get() + static_cast<ptrdiff_t>(p.y) * m_step + p.x; }

    int32_t m_mode;
    int32_t m_method;
    int m_width;  // padded
    int m_height; // padded
    ptrdiff_t m_step;
    std::array<ptrdiff_t, 16> m_deltas{}; // two turns, so a search may run past code 7 without wrapping
    std::unique_ptr<int8_t[]> m_image;    // m_height rows of m_step bytes
    std::vector<Border> m_borders;
    // Border k (counting from 1) is traced into m_out[k - 1], reusing whatever storage the caller's
    // vectors already hold; the vectors are moved into tree order at the end.
    Contours& m_out;
    std::array<int32_t, kLabelCount> m_label_heads{};
};

BorderFinder::BorderFinder(const uint8_t* mask, int32_t width, int32_t height, int32_t stride, int32_t mode,
                           int32_t method, Contours& out)
    : m_mode(mode), m_method(method), m_width(width + 2), m_height(height + 2), m_step(width + 2),
      m_out(out) {
    for (int k = 0; k < 16; ++k) {
        const Point d = kCodeDeltas[k & 7];
        m_deltas[k] = d.y * m_step + d.x;
    }
    // Zero frame around a copy binarised to 0/1, so that the mask's edge is a border and the labels
    // 2..127 cannot clash with foreground values.
    m_image = std::make_unique_for_overwrite<int8_t[]>(static_cast<size_t>(m_step) * m_height);
    std::memset(m_image.get(), 0, static_cast<size_t>(m_step));
    std::memset(m_image.get() + (m_height - 1) * m_step, 0, static_cast<size_t>(m_step));
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = mask + static_cast<ptrdiff_t>(y) * stride;
        int8_t* dst = m_image.get() + static_cast<ptrdiff_t>(y + 1) * m_step;
        dst[0] = 0;
        for (int x = 0; x < width; ++x) {
            dst[x + 1] = static_cast<int8_t>(src[x] != 0);
        }
        dst[width + 1] = 0;
    }
    m_label_heads.fill(-1);
    Border frame;
    frame.is_hole = true;
    frame.rect = {0, 0, m_width, m_height};
    m_borders.push_back(frame);
}

void BorderFinder::follow_border(int8_t* start, Border& border, int label, std::vector<Point>& points) {
    const bool labelled = m_mode >= CONTOUR_MODE_CCOMP;
    const bool every_pixel = m_method == CONTOUR_APPROX_NONE;
    const Point offset{-1, -1};
    Point pt = border.origin;
    int min_x = pt.x, max_x = pt.x, min_y = pt.y, max_y = pt.y;
    points.clear();

    int8_t* const i0 = start;
    int8_t* i1 = nullptr;
    int s_end = border.is_hole ? 0 : 4;
    int s = s_end;
    do {
        s = (s - 1) & 7;
        i1 = i0 + m_deltas[s];
    } while (*i1 == 0 && s != s_end);

    if (s == s_end) { // a lone pixel
        *i0 = static_cast<int8_t>(label | kRightBorderBit);
        points.push_back({pt.x + offset.x, pt.y + offset.y});
    } else {
        int8_t* i3 = i0;
        int8_t* i4 = nullptr;
        int prev_s = s ^ 4;
        for (;;) {
            s_end = s;
            while (s < 15) {
                i4 = i3 + m_deltas[++s];
                if (*i4 != 0) {
                    break;
                }
            }
            s &= 7;
            // The search passed the east neighbour and found it background: a right border pixel.
            if (static_cast<unsigned>(s - 1) < static_cast<unsigned>(s_end)) {
                *i3 = static_cast<int8_t>(label | kRightBorderBit);
            } else if (*i3 == 1) {
                *i3 = static_cast<int8_t>(label);
            }
            if (s != prev_s) {
                points.push_back({pt.x + offset.x, pt.y + offset.y});
                if (labelled) {
                    min_x = std::min(min_x, pt.x);
                    max_x = std::max(max_x, pt.x);
                    min_y = std::min(min_y, pt.y);
                    max_y = std::max(max_y, pt.y);
                }
            } else if (every_pixel) {
                points.push_back({pt.x + offset.x, pt.y + offset.y});
            }
            prev_s = s;
            pt.x += kCodeDeltas[s].x;
            pt.y += kCodeDeltas[s].y;
            if (i4 == i0 && i3 == i1) {
                break;
            }
            i3 = i4;
            s = (s + 4) & 7;
        }
    }
    // The box of the turning points is the box of the whole border: the rest lie on straight runs.
    border.rect = {min_x, min_y, max_x - min_x + 1, max_y - min_y + 1};
}

// Whether tracing `border` again (without marking) passes through `stop`.
bool BorderFinder::border_reaches(const Border& border, const int8_t* stop) const {
    const int8_t* const i0 = pixel(border.origin);
    const int8_t* i1 = nullptr;
    const int s_end = border.is_hole ? 0 : 4;
    int s = s_end;
    do {
        s = (s - 1) & 7;
        i1 = i0 + m_deltas[s];
    } while (*i1 == 0 && s != s_end);

    const int8_t* i3 = i0;
    if (s != s_end) {
        for (;;) {
            const int8_t* i4 = nullptr;
            while (s < 15) {
                i4 = i3 + m_deltas[++s];
                if (*i4 != 0) {
                    break;
                }
            }
            if (i3 == stop || (i4 == i0 && i3 == i1)) {
                break;
            }
            i3 = i4;
            s = (s + 4) & 7;
        }
    }
    return i3 == stop;
}

// The border around a new one, found from the label of the last border met on this row (column last_x).
int32_t BorderFinder::find_parent(const int8_t* row, int last_x, int y, bool is_hole) const {
    if (m_mode <= CONTOUR_MODE_LIST || (!is_hole && m_mode == CONTOUR_MODE_CCOMP) || last_x <= 0) {
        return 0;
    }
    // Labels repeat after 126 borders; of the borders carrying this one whose box holds the pixel, the
    // newest is taken unless an older one's border really passes through it.
    const int label = row[last_x] & 0x7f;
    int32_t candidate = -1;
    for (int32_t cur = m_label_heads[label]; cur >= 0; cur = m_borders[cur].next_same_label) {
        const Rect& r = m_borders[cur].rect;
        if (static_cast<unsigned>(last_x - r.x) < static_cast<unsigned>(r.width) &&
            static_cast<unsigned>(y - r.y) < static_cast<unsigned>(r.height)) {
            if (candidate >= 0 && border_reaches(m_borders[candidate], row + last_x)) {
                break;
            }
            candidate = cur;
        }
    }
    if (candidate < 0) { // cannot happen: a labelled pixel lies on a border of that label
        return 0;
    }
    // A hole inside a hole's region (or an outer border inside an outer one) shares its parent.
    if (m_borders[candidate].is_hole == is_hole) {
        return std::max(m_borders[candidate].parent, 0);
    }
    return candidate;
}

void BorderFinder::scan() {
    const int end_x = m_width - 1;
    const int end_y = m_height - 1;
    int label = kFirstLabel;
    for (int y = 1; y < end_y; ++y) {
        int8_t* row = m_image.get() + static_cast<ptrdiff_t>(y) * m_step;
        int last_x = 0; // column of the last border met on this row
        int prev = 0;
        for (int x = 1;; ++x) {
            x = skip_run(row, x, end_x, static_cast<int8_t>(prev));
            if (x >= end_x) {
                break;
            }
            const int p = row[x];
            bool is_hole = false;
            bool starts = true;
            if (!(prev == 0 && p == 1)) {
                if (p != 0 || prev < 1) {
                    starts = false;
                } else {
                    if ((prev & -2) != 0) {
                        last_x = x - 1;
                    }
                    is_hole = true;
                }
            }
            // External mode keeps only outer borders that do not lie inside another region.
            if (starts && m_mode == CONTOUR_MODE_EXTERNAL && (is_hole || row[last_x] > 0)) {
                starts = false;
            }
            if (!starts) {
                prev = p;
                if ((prev & -2) != 0) {
                    last_x = x;
                }
                continue;
            }

            const int32_t parent = find_parent(row, last_x, y, is_hole);
            last_x = x - is_hole;

            const int32_t index = static_cast<int32_t>(m_borders.size());
            Border border;
            border.origin = {x - is_hole, y};
            border.is_hole = is_hole;
            border.parent = parent;
            const size_t slot = static_cast<size_t>(index) - 1;
            if (slot == m_out.size()) {
                m_out.emplace_back();
            }
            follow_border(row + x - is_hole, border, label, m_out[slot]);
            if (m_mode >= CONTOUR_MODE_CCOMP) {
                border.next_same_label = m_label_heads[label];
                m_label_heads[label] = index;
                label = (label + 1) & (kLabelCount - 1);
                if (label == 0) {
                    label = 3;
                }
            }
            border.next_sibling = m_borders[parent].first_child;
            m_borders.push_back(border);
            m_borders[parent].first_child = index;

            // The start pixel now carries its label.
            prev = row[x];
        }
    }
}

void BorderFinder::put_in_tree_order() {
    const size_t count = m_borders.size() - 1;
    m_out.resize(count);
    // Output position of each border in pre-order: a border, its children (newest first), then its next
    // sibling.
    std::vector<int32_t> position(count);
    int32_t next_position = 0;
    int32_t node = m_borders[0].first_child;
    while (node > 0) {
        position[static_cast<size_t>(node) - 1] = next_position++;
        if (m_borders[node].first_child > 0) {
            node = m_borders[node].first_child;
            continue;
        }
        while (node > 0 && m_borders[node].next_sibling < 0) {
            node = m_borders[node].parent;
        }
        node = node > 0 ? m_borders[node].next_sibling : -1;
    }
    // Move the traced vectors into place, one permutation cycle at a time.
    for (size_t i = 0; i < count; ++i) {
        while (static_cast<size_t>(position[i]) != i) {
            const size_t target = static_cast<size_t>(position[i]);
            std::swap(m_out[i], m_out[target]);
            std::swap(position[i], position[target]);
        }
    }
}

} // namespace

void find_blob_contours(const uint8_t* mask, Contours& contours, int32_t width, int32_t height,
                        int32_t stride, int32_t mode, int32_t method) {
    if (mode < CONTOUR_MODE_EXTERNAL || mode > CONTOUR_MODE_TREE) {
        log_print("contour retrieval mode must be between 0 and 3!\n");
        contours.clear();
        return;
    }
    if (method != CONTOUR_APPROX_NONE && method != CONTOUR_APPROX_SIMPLE) {
        log_print("contour approximation method must be 1 or 2!\n");
        contours.clear();
        return;
    }
    if (width < 1 || height < 1) {
        contours.clear();
        return;
    }
    BorderFinder finder(mask, width, height, stride, mode, method, contours);
    finder.scan();
    finder.put_in_tree_order();
}

} // namespace TESSELO
