/*
 * Groups the non-zero pixels of a byte mask into 4-connected regions, scores outlines as blobs,
 * and marks edge pixels. Both region finders share one path: rows are cut into runs, a union-find
 * joins runs that touch vertically, labels are renumbered without gaps, and the runs are expanded
 * back into points that pass a predicate. The order is fixed, since each step reads the arrays the
 * previous one filled. Scoring works separately on outlines from the caller, using their moments,
 * and edge marking needs neither runs nor labels.
 */
#include <tesselo/blobs.h>

#include "moments.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace TESSELO {
namespace {

// Horizontal runs of foreground pixels in raster order, three parallel arrays plus one label each.
struct Runs {
    std::vector<int32_t> start;
    // Last column of the run, inclusive: foreground at columns 3, 4 and 5 gives start 3 and end 5.
    std::vector<int32_t> end;
    std::vector<int32_t> row;
    // 0 means not labelled yet; first_pass stores provisional labels from 1 up, which
    // replace_same_label then overwrites with final ones.
    std::vector<int32_t> label;
    std::vector<size_t> row_begin; // index of the first run of each row; one extra entry at the end

    size_t size() const { return start.size(); }
};

// Any non-zero byte is foreground, and rows are read as tightly packed, width bytes apart. A run
// never crosses a row end, so a region spanning several rows is joined only later, by first_pass.
void fill_run_vectors(const uint8_t* mask, int32_t width, int32_t height, Runs& runs) {
    runs.row_begin.assign(static_cast<size_t>(height) + 1, 0);
    for (int32_t y = 0; y < height; ++y) {
        runs.row_begin[y] = runs.size();
        const uint8_t* line = mask + static_cast<size_t>(y) * width;
        int32_t x = 0;
        while (x < width) {
            while (x < width && line[x] == 0) {
                ++x;
            }
            if (x == width) {
                break;
            }
            const int32_t first = x;
            while (x < width && line[x] != 0) {
                ++x;
            }
            runs.start.push_back(first);
            runs.end.push_back(x - 1);
            runs.row.push_back(y);
        }
    }
    // The closing entry lets first_pass take row_begin[y + 1] as the end of the last row too. A
    // row without runs has equal begin and end entries.
    runs.row_begin[height] = runs.size();
    runs.label.assign(runs.size(), 0);
}

// Union-find over provisional labels; the root of a set is its smallest label.
class LabelSets {
public:
    int32_t make() {
        const auto label = static_cast<int32_t>(m_parent.size());
        m_parent.push_back(label);
        return label;
    }
    int32_t find(int32_t label) {
        while (m_parent[label] != label) {
            // Path halving: each visited label is pointed at its grandparent, which shortens later
            // searches. Parents are never larger than their children, so the smallest label stays
            // the root.
            m_parent[label] = m_parent[m_parent[label]];
            label = m_parent[label];
        }
        return label;
    }
    // Linking the larger root under the smaller one keeps the smallest label as root, whichever
    // order the arguments come in.
    void join(int32_t a, int32_t b) {
        a = find(a);
        b = find(b);
        if (a < b) {
            m_parent[b] = a;
        } else if (b < a) {
            m_parent[a] = b;
        }
    }
    size_t count() const { return m_parent.size() - 1; }

private:
    std::vector<int32_t> m_parent{0}; // entry 0 unused: labels start at 1
};

// 4-connectivity: a run touches a run of the row above when their column ranges overlap. Runs of
// both rows are sorted, so one forward cursor over the row above suffices.
void first_pass(Runs& runs, LabelSets& sets) {
    for (size_t y = 0; y + 1 < runs.row_begin.size(); ++y) {
        const size_t begin = runs.row_begin[y];
        const size_t end = runs.row_begin[y + 1];
        size_t above = y > 0 ? runs.row_begin[y - 1] : begin;
        const size_t above_end = begin;
        for (size_t i = begin; i < end; ++i) {
            // Only runs ending left of the current one are skipped for good. The overlap scan
            // below uses its own index, because one wide run above can touch several runs here:
            // above 0..9 must still be found for 5..6 after it matched 1..2.
            while (above < above_end && runs.end[above] < runs.start[i]) {
                ++above;
            }
            int32_t label = 0;
            for (size_t j = above; j < above_end && runs.start[j] <= runs.end[i]; ++j) {
                if (label == 0) {
                    label = runs.label[j];
                } else {
                    // A second overlap means this run bridges two runs above, as at the bottom of
                    // a U, so their sets become one.
                    sets.join(label, runs.label[j]);
                }
            }
            runs.label[i] = label != 0 ? label : sets.make();
        }
    }
}

// Final labels 1 .. N in the raster order of each region's first run. That run opened the smallest
// provisional label of its region, so this is the numbering a walk over labels in increasing order gives.
int32_t replace_same_label(Runs& runs, LabelSets& sets) {
    // Indexed by root label, with 0 meaning no final number yet. If provisional labels 1, 2, 3
    // have roots 1, 1, 3, the final labels are 1, 1, 2.
    std::vector<int32_t> group(sets.count() + 1, 0);
    int32_t groups = 0;
    for (int32_t& label : runs.label) {
        int32_t& g = group[sets.find(label)];
        if (g == 0) {
            g = ++groups;
        }
        label = g;
    }
    return groups;
}

// Returns the number of regions. An empty plane returns before runs is touched, so a result of 0
// is the caller's cue not to read it.
int32_t label_runs(const uint8_t* mask, int32_t width, int32_t height, Runs& runs) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    fill_run_vectors(mask, width, height, runs);
    LabelSets sets;
    first_pass(runs, sets);
    return replace_same_label(runs, sets);
}

// The region count comes from the runs, not from the kept points, so keep thins out a region's
// points without shifting the index of the others. Points within a region come in raster order.
template <typename Keep>
void collect_regions(const uint8_t* mask, Contours& regions, int32_t width, int32_t height, Keep keep) {
    Runs runs;
    const int32_t count = label_runs(mask, width, height, runs);
    if (count == 0) {
        regions.clear();
        return;
    }
    regions.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < runs.size(); ++i) {
        // Final labels start at 1 and have no gaps, so label - 1 is a valid index.
        std::vector<Point>& region = regions[runs.label[i] - 1];
        const int32_t y = runs.row[i];
        for (int32_t x = runs.start[i]; x <= runs.end[i]; ++x) {
            if (keep(x, y)) {
                region.push_back(Point{x, y});
            }
        }
    }
}

constexpr double kFourPi = 12.5663706143592;

// Computes 4 pi area / perimeter^2, which is 1 for an ideal circle; a 10 by 10 square with area
// 100 and perimeter 40 gives about 0.785. Points must follow the boundary in order, because the
// perimeter sums the distances between successive points and closes from the last back to the
// first.
float circularity(const std::vector<Point>& outline, float area) {
    if (outline.size() == 1) {
        return static_cast<float>(kFourPi * area);
    }
    float perimeter = 0.f;
    for (size_t i = 0; i < outline.size(); ++i) {
        const Point& a = outline[i];
        const Point& b = outline[i + 1 < outline.size() ? i + 1 : 0];
        const auto dx = static_cast<float>(b.x - a.x);
        const auto dy = static_cast<float>(b.y - a.y);
        perimeter += std::sqrt(dx * dx + dy * dy);
    }
    // Guards the division: an empty outline, or one whose points all coincide, has no length and
    // scores 0.
    if (!(perimeter > 0.01f)) {
        return 0.f;
    }
    return static_cast<float>(kFourPi * area / (perimeter * perimeter));
}

// Ratio of the smallest to the largest second moment about the principal axes.
double inertia_ratio(const Moments& m) {
    const double diff = m.mu20 - m.mu02;
    const double den = std::sqrt(diff * diff + (2 * m.mu11) * (2 * m.mu11));
    // Nearly equal moments in all directions leave the principal axis undefined and would divide
    // by almost zero, so the shape counts as fully round.
    if (!(den > 0.01)) {
        return 1.0;
    }
    const double cosine = diff / den;
    const double sine = 2 * m.mu11 / den;
    const double base = (m.mu20 + m.mu02) / 2;
    // With the cosine and sine inserted this equals den / 2, so base - rhs and base + rhs are the
    // two principal moments. For mu20 = 5, mu02 = 3, mu11 = 0: den = 2, base = 4, rhs = 1, and the
    // ratio is 3 / 5 = 0.6.
    const double rhs = diff / 2 * cosine + m.mu11 * sine;
    return (base - rhs) / (base + rhs);
}

} // namespace

void find_blobs(const uint8_t* mask, Contours& regions, int32_t width, int32_t height) {
    collect_regions(mask, regions, width, height, [](int32_t, int32_t) { return true; });
}

// Keeps the points of each region that have a background pixel directly left, right, above or
// below, plus every foreground pixel in the two-pixel frame. A plane with fewer than five columns
// or rows is all frame, so nothing is dropped there.
void find_blobs_contours(const uint8_t* mask, Contours& regions, int32_t width, int32_t height) {
    const auto at = [&](int32_t x, int32_t y) { return mask[static_cast<size_t>(y) * width + x]; };
    collect_regions(mask, regions, width, height, [&](int32_t x, int32_t y) {
        if (x < 2 || x >= width - 2 || y < 2 || y >= height - 2) {
            return true;
        }
        // Inside the two-pixel frame every neighbour exists.
        return at(x - 1, y) == 0 || at(x + 1, y) == 0 || at(x, y - 1) == 0 || at(x, y + 1) == 0;
    });
}

// Each enabled test accepts its minimum and rejects its maximum. Accepted blobs are appended, so
// earlier entries in centers remain.
void filter_blobs(const uint8_t* mask, int32_t mask_stride, const Contours& outlines,
                  std::vector<Center>& centers, const BlobParams& params) {
    for (const std::vector<Point>& outline : outlines) {
        Moments m;
        contours_moment(outline, m);
        const auto area = static_cast<float>(m.m00);
        if (params.filter_by_area && (area < params.min_area || area >= params.max_area)) {
            continue;
        }
        if (params.filter_by_circularity) {
            const float value = circularity(outline, area);
            if (value < params.min_circularity || value >= params.max_circularity) {
                continue;
            }
        }
        float confidence = 1.f;
        if (params.filter_by_inertia) {
            const double ratio = inertia_ratio(m);
            if (ratio < params.min_inertia_ratio || ratio >= params.max_inertia_ratio) {
                continue;
            }
            // Squaring lowers the confidence of elongated blobs faster: a ratio of 0.5 gives 0.25.
            // It stays 1 when the inertia test is off.
            confidence = static_cast<float>(ratio * ratio);
        }
        // The centroid divides by m00, so an outline without area has to leave here, even with the
        // area test off.
        if (m.m00 == 0) {
            continue;
        }
        Center center;
        center.x = static_cast<int32_t>(m.m10 / m.m00);
        center.y = static_cast<int32_t>(m.m01 / m.m00);
        // Samples the mask at the truncated centroid, which must lie inside the mask. For a ring
        // or a concave shape that pixel may be background although the outline encloses
        // foreground.
        if (params.filter_by_color &&
            mask[static_cast<ptrdiff_t>(center.y) * mask_stride + center.x] != params.color) {
            continue;
        }
        // Distance from the truncated center to the farthest outline point, so the circle reaches
        // every point of the outline.
        float radius = 0.f;
        for (const Point& p : outline) {
            const auto dx = static_cast<float>(p.x - center.x);
            const auto dy = static_cast<float>(p.y - center.y);
            radius = std::max(radius, std::sqrt(dx * dx + dy * dy));
        }
        center.radius = radius;
        center.confidence = confidence;
        centers.push_back(center);
    }
}

// Only pixels of exactly 255 can become edges. The edge plane is cleared before the mask is read,
// so the two must not share a buffer.
void find_contours(const uint8_t* mask, uint8_t* edges, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    std::memset(edges, 0, static_cast<size_t>(width) * height);
    const auto index = [width](int32_t x, int32_t y) { return static_cast<size_t>(y) * width + x; };
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (mask[index(x, y)] != 255) {
                continue;
            }
            const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            bool touches = false;
            if (!border) {
                int sum = 0;
                for (int32_t dy = -1; dy <= 1; ++dy) {
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        sum += (dx != 0 || dy != 0) ? mask[index(x + dx, y + dy)] : 0;
                    }
                }
                // Eight neighbours of 255 sum to 2040; a single one at 254 gives 2039 and already
                // marks the pixel.
                touches = sum != 8 * 255;
            } else {
                // On the plane's border only existing neighbours are tested, and only a value of
                // exactly 0 counts. Positions outside are not background, so an entirely 255 mask
                // yields no edges.
                for (int32_t dy = -1; dy <= 1 && !touches; ++dy) {
                    for (int32_t dx = -1; dx <= 1 && !touches; ++dx) {
                        const int32_t nx = x + dx;
                        const int32_t ny = y + dy;
                        if ((dx != 0 || dy != 0) && nx >= 0 && ny >= 0 && nx < width && ny < height) {
                            touches = mask[index(nx, ny)] == 0;
                        }
                    }
                }
            }
            if (touches) {
                edges[index(x, y)] = 255;
            }
        }
    }
}

} // namespace TESSELO
