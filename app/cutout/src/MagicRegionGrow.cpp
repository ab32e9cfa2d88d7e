/*
 * Decides which pixels around a seed a brush removes, letting strong colour steps hold the removal
 * back. Pixels are first labelled by their distance from the seed, then ring pixels touching a
 * marker are queued, and the queues are drained until none is left. Only after that are zeros
 * written to the result, so an early refusal leaves it untouched. The labels drive every stage and
 * also ensure that a pixel is queued at most once.
 */
#include "MagicRegionGrow.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <vector>

namespace cutout {

namespace {

// Separate bits, so that the labels of several neighbours can be combined with OR. Queued is 0 and
// therefore adds nothing: a waiting pixel does not yet count for either side.
enum Label : std::uint8_t {
    Queued = 0,
    Boundary = 1,
    Candidate = 2,
    Inner = 4,
    Outer = 8,
    Notch = 16,
};

// Largest difference among the three colour bytes; alpha is ignored. The result lies in 0 to 255
// and serves directly as a queue index. For 0x102030 and 0x152820 the differences are 16, 8 and 5,
// giving 16.
int colourDistance(std::uint32_t a, std::uint32_t b) {
    int distance = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int delta = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        distance = std::max(distance, delta);
    }
    return distance;
}

} // namespace

// A marker-based watershed (Meyer's flooding): the inner disc and everything outside the brush circle
// are the two markers; the ring between them is flooded from both along the smallest colour step first,
// with one first-in first-out queue per step size, and the pixels where the floods meet form the boundary.
bool magicRegionGrow(std::span<const std::uint32_t> source, std::span<std::uint32_t> result, int width,
                     int height, int seedX, int seedY, int radius) {
    if (width < 1 || height < 1 || seedX < 0 || seedY < 0 || seedX >= width || seedY >= height)
        return false;
    const auto at = [width](int x, int y) { return std::size_t(y) * std::size_t(width) + std::size_t(x); };
    if ((source[at(seedX, seedY)] >> 24) == 0)
        return false;

    // Squared distances avoid roots, and 64 bits keep a large radius from overflowing.
    const long long r2 = static_cast<long long>(radius) * radius;
    // A sixteenth of the squared radius is a quarter of the radius: 20 gives 400 and a limit of
    // 25, so pixels nearer than 5 are inner. Small brushes fall back to 1, which marks the seed
    // alone.
    const long long innerLimit = r2 >= 32 ? r2 / 16 : 1;
    std::vector<std::uint8_t> labels(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const long long dx = x - seedX, dy = y - seedY;
            const long long d2 = dx * dx + dy * dy;
            labels[at(x, y)] = d2 < innerLimit ? Inner : d2 < r2 ? Candidate : Outer;
        }

    std::array<std::deque<std::size_t>, 256> queues;
    // The outermost rows and columns are skipped so that all four neighbours exist. Ring pixels
    // there can still be reached by the flood below.
    for (int y = 1; y <= height - 2; ++y)
        for (int x = 1; x <= width - 2; ++x) {
            const auto index = at(x, y);
            if (labels[index] != Candidate)
                continue;
            // 256 is one above the largest distance and means that no neighbour is a marker.
            int priority = 256;
            for (const auto neighbour : {index - 1, index + 1, index - width, index + width})
                if (labels[neighbour] & (Inner | Outer))
                    priority = std::min(priority, colourDistance(source[index], source[neighbour]));
            if (priority < 256) {
                queues[priority].push_back(index);
                labels[index] = Queued;
            }
        }

    int level = 0;
    while (level < 256 && queues[level].empty())
        ++level;
    // level is a lower bound for the first queue with content. Each round searches upwards from
    // it, and a push into a lower queue brings it down so that the smaller step is taken next.
    while (level <= 255) {
        int current = level;
        while (current < 256 && queues[current].empty())
            ++current;
        if (current == 256)
            break;
        const auto index = queues[current].front();
        queues[current].pop_front();
        const int x = static_cast<int>(index % width), y = static_cast<int>(index / width);

        // Existing neighbours in the order left, up, right, down.
        std::array<std::size_t, 4> neighbours{};
        int count = 0;
        if (x > 0)
            neighbours[count++] = index - 1;
        if (y > 0)
            neighbours[count++] = index - width;
        if (x < width - 1)
            neighbours[count++] = index + 1;
        if (y < height - 1)
            neighbours[count++] = index + width;

        int seen = 0;
        for (int i = 0; i < count; ++i)
            seen |= labels[neighbours[i]];
        seen &= Inner | Outer;
        if (seen == (Inner | Outer)) {
            labels[index] = Boundary;
            // A boundary pixel queues no neighbours, so neither flood spreads through it.
            continue;
        }
        labels[index] = seen & Inner ? Inner : seen & Outer ? Outer : Candidate;
        for (int i = 0; i < count; ++i) {
            const auto neighbour = neighbours[i];
            if (labels[neighbour] != Candidate)
                continue;
            const int distance = colourDistance(source[neighbour], source[index]);
            queues[distance].push_back(neighbour);
            // Marked on entry rather than on removal, so another neighbour cannot queue it again.
            labels[neighbour] = Queued;
            level = std::min(level, distance);
        }
    }

    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i] == Inner || labels[i] == Boundary)
            result[i] = 0;

    // Outer pixels nearly enclosed by the boundary are notches in it: removed with it.
    for (int y = 1; y <= height - 2; ++y)
        for (int x = 1; x <= width - 2; ++x) {
            const auto index = at(x, y);
            if (labels[index] != Outer)
                continue;
            int boundaries = 0;
            for (const auto neighbour : {index - 1, index + 1, index - width, index + width})
                boundaries += labels[neighbour] == Boundary;
            // Three of four sides suffice. Notch is not counted as Boundary, so one notch does not
            // turn the next pixel into another.
            if (boundaries >= 3)
                labels[index] = Notch;
        }
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i] == Notch || labels[i] == Boundary)
            result[i] = 0;
    return true;
}

} // namespace cutout
