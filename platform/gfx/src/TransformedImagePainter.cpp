#include "TransformedImagePainter.h"

#include <gfx/RowThreads.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx {

namespace {

// Each byte of `x` times `a` / 255, rounded (pixman's UN8x4_MUL_UN8).
inline std::uint32_t mulUn8x4(std::uint32_t x, std::uint32_t a) {
    std::uint32_t rb = (x & 0x00ff00ffu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    std::uint32_t ag = ((x >> 8) & 0x00ff00ffu) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// Byte-wise saturating sum (pixman's UN8x4_ADD_UN8x4).
inline std::uint32_t addUn8x4(std::uint32_t x, std::uint32_t y) {
    std::uint32_t rb = (x & 0x00ff00ffu) + (y & 0x00ff00ffu);
    rb |= 0x01000100u - ((rb >> 8) & 0x00010001u);
    rb &= 0x00ff00ffu;
    std::uint32_t ag = ((x >> 8) & 0x00ff00ffu) + ((y >> 8) & 0x00ff00ffu);
    ag |= 0x01000100u - ((ag >> 8) & 0x00010001u);
    ag &= 0x00ff00ffu;
    return rb | (ag << 8);
}

// The four pixels weighted by 7-bit distances, each channel rounded down (pixman's bilinear
// interpolation): two channels per 64-bit product, far enough apart not to carry into each other.
inline std::uint32_t interpolate(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br,
                                 int distx, int disty) {
    const std::uint64_t dx = std::uint64_t(distx) << 1;
    const std::uint64_t dy = std::uint64_t(disty) << 1;
    const std::uint64_t wbr = dx * dy;
    const std::uint64_t wtr = dx * (256 - dy);
    const std::uint64_t wbl = (256 - dx) * dy;
    const std::uint64_t wtl = (256 - dx) * (256 - dy);
    // Blue and alpha (bits 0-7 and 24-31) apart by 24 bits; green and red moved to 8-15 and 32-39.
    const auto split1 = [](std::uint32_t p) { return std::uint64_t(p & 0xff0000ffu); };
    const auto split2 = [](std::uint32_t p) {
        const std::uint64_t v = p;
        return ((v << 16) & 0x000000ff00000000ull) | (v & 0x0000ff00ull);
    };
    const std::uint64_t f1 = split1(tl) * wtl + split1(tr) * wtr + split1(bl) * wbl + split1(br) * wbr;
    const std::uint64_t f2 = split2(tl) * wtl + split2(tr) * wtr + split2(bl) * wbl + split2(br) * wbr;
    const std::uint64_t blueAlpha = f1 & 0x0000ff0000ff0000ull;
    const std::uint64_t greenRed = f2 & 0x00ff0000ff000000ull;
    // blue at 16, alpha at 40, green at 24 (8 + 16), red at 48 (32 + 16).
    const std::uint64_t blue = (blueAlpha >> 16) & 0xff;
    const std::uint64_t alpha = (blueAlpha >> 40) & 0xff;
    const std::uint64_t green = (greenRed >> 24) & 0xff;
    const std::uint64_t red = (greenRed >> 48) & 0xff;
    return std::uint32_t(blue | (green << 8) | (red << 16) | (alpha << 24));
}

#if defined(__SSE2__)
// The same sums with SSE2: the rows blended by the vertical weight in 16-bit lanes (at most 255 · 128),
// then each channel's left and right pair by the horizontal weight in 32-bit lanes.
inline std::uint32_t interpolate(__m128i top, __m128i bottom, int distx, int disty) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i t = _mm_unpacklo_epi8(top, zero);
    const __m128i b = _mm_unpacklo_epi8(bottom, zero);
    const __m128i rows = _mm_add_epi16(_mm_mullo_epi16(t, _mm_set1_epi16(short(128 - disty))),
                                       _mm_mullo_epi16(b, _mm_set1_epi16(short(disty))));
    const __m128i pairs = _mm_unpacklo_epi16(rows, _mm_srli_si128(rows, 8));
    const __m128i weights = _mm_set1_epi32(int((std::uint32_t(distx) << 16) | std::uint32_t(128 - distx)));
    const __m128i sums = _mm_srli_epi32(_mm_madd_epi16(pairs, weights), 14);
    const __m128i packed = _mm_packs_epi32(sums, sums);
    return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
}
#endif

std::int64_t fixed(double v) {
    return std::int64_t(std::llround(v * 65536));
}

} // namespace

TransformedImagePainter::TransformedImagePainter(const Picture& picture, const AffineTransform& toPicture,
                                                 const Coverage& coverage, double alpha)
    : m_picture(picture), m_coverage(coverage) {
    m_alpha = std::uint32_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
    // Within these limits every product below stays far inside 64 bits.
    constexpr double limit = 1 << 20;
    const auto finite = [&](double v) { return std::isfinite(v) && std::abs(v) < limit; };
    const AffineTransform& t = toPicture;
    if (!finite(t.a) || !finite(t.b) || !finite(t.c) || !finite(t.d) || !finite(t.tx) || !finite(t.ty) ||
        picture.width <= 0 || picture.height <= 0 || !picture.pixels || !coverage.bytes ||
        std::abs(coverage.box.x0) > limit || std::abs(coverage.box.x1) > limit ||
        std::abs(coverage.box.y0) > limit || std::abs(coverage.box.y1) > limit)
        return;
    // Sampled at pixel centres.
    m_stepXx = fixed(t.a);
    m_stepXy = fixed(t.c);
    m_baseX = fixed(t.a * 0.5 + t.c * 0.5 + t.tx);
    m_stepYx = fixed(t.b);
    m_stepYy = fixed(t.d);
    m_baseY = fixed(t.b * 0.5 + t.d * 0.5 + t.ty);
    m_usable = true;
}

void TransformedImagePainter::paint(const Target& target, const Box& clip) const {
    if (!m_usable || m_alpha == 0)
        return;
    const Box& covered = m_coverage.box;
    const int x0 = std::max({covered.x0, clip.x0, 0});
    const int x1 = std::min({covered.x1, clip.x1, target.width});
    const int y0 = std::max({covered.y0, clip.y0, 0});
    const int y1 = std::min({covered.y1, clip.y1, target.height});
    if (x0 >= x1 || y0 >= y1)
        return;
    // Rows are independent and each pixel depends only on its place: large pictures go to the row
    // threads in bands of at least this many pixels.
    constexpr int kPixelsPerThread = 64 * 1024;
    // A turned picture is read across its rows: a whole target row samples a long slanted line of
    // them, and the rows after it come back for those pixels once they have left the core's nearest
    // cache. A band is drawn in tiles whose picture pixels, target pixels and coverage fit in it.
    constexpr int kTileRows = 32;
    constexpr int kTileColumns = 64;
    forEachRowRange(
        y1 - y0,
        [&](int begin, int end) {
            for (int top = y0 + begin; top < y0 + end; top += kTileRows) {
                const int bottom = std::min(top + kTileRows, y0 + end);
                for (int left = x0; left < x1; left += kTileColumns) {
                    const int right = std::min(left + kTileColumns, x1);
                    for (int y = top; y < bottom; ++y)
                        paintRow(target, y, left, right);
                }
            }
        },
        std::max(1, kPixelsPerThread / (x1 - x0)));
}

namespace {

// Floor and ceiling of n / d for d > 0.
std::int64_t floorDiv(std::int64_t n, std::int64_t d) {
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}
std::int64_t ceilDiv(std::int64_t n, std::int64_t d) {
    return -floorDiv(-n, d);
}

// The steps k in [0, count) with low <= first + step * k < high, as [begin, end) (empty when begin >= end).
std::pair<std::int64_t, std::int64_t> stepsWithin(std::int64_t first, std::int64_t step, std::int64_t low,
                                                  std::int64_t high, std::int64_t count) {
    if (step == 0)
        return low <= first && first < high ? std::pair<std::int64_t, std::int64_t>{0, count}
                                            : std::pair<std::int64_t, std::int64_t>{0, 0};
    std::int64_t begin, end;
    if (step > 0) {
        begin = ceilDiv(low - first, step);
        end = floorDiv(high - 1 - first, step) + 1;
    } else {
        begin = ceilDiv(first - high + 1, -step);
        end = floorDiv(first - low, -step) + 1;
    }
    return {std::max<std::int64_t>(begin, 0), std::min(end, count)};
}

bool transparent(const std::uint8_t* pixels, std::ptrdiff_t stride, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = pixels + stride * y + std::ptrdiff_t(x0) * 4;
        std::uint64_t any = 0;
        const int pairs = (x1 - x0) / 2;
        for (int i = 0; i < pairs; ++i) {
            std::uint64_t two;
            std::memcpy(&two, row + std::ptrdiff_t(i) * 8, 8);
            any |= two;
        }
        if ((x1 - x0) % 2) {
            std::uint32_t one;
            std::memcpy(&one, row + std::ptrdiff_t(pairs) * 8, 4);
            any |= one;
        }
        if (any)
            return false;
    }
    return true;
}

} // namespace

TransformedImagePainter::Box TransformedImagePainter::emptyMiddle(const Picture& picture) {
    const int w = picture.width;
    const int h = picture.height;
    if (w < 16 || h < 16 || !picture.pixels)
        return {};
    const auto empty = [&](int x, int y) {
        std::uint32_t p;
        std::memcpy(&p, picture.pixels + picture.stride * y + std::ptrdiff_t(x) * 4, 4);
        return p == 0;
    };
    const int cx = w / 2, cy = h / 2;
    if (!empty(cx, cy))
        return {};
    // The transparent run through the middle across and down; a rounded or blurred rim reaches into
    // the corners of the rectangle they span, so it shrinks until it is transparent.
    int left = cx, right = cx + 1, top = cy, bottom = cy + 1;
    while (left > 0 && empty(left - 1, cy))
        --left;
    while (right < w && empty(right, cy))
        ++right;
    while (top > 0 && empty(cx, top - 1))
        --top;
    while (bottom < h && empty(cx, bottom))
        ++bottom;
    for (int inset = 0;; inset = inset ? inset * 2 : 4) {
        const Box box{left + inset, top + inset, right - inset, bottom - inset};
        // Too small to pay for itself.
        if (std::int64_t(box.x1 - box.x0) * (box.y1 - box.y0) * 8 < std::int64_t(w) * h ||
            box.x1 - box.x0 < 4 || box.y1 - box.y0 < 4)
            return {};
        if (transparent(picture.pixels, picture.stride, box.x0, box.y0, box.x1, box.y1))
            return box;
    }
}

void TransformedImagePainter::paintRow(const Target& target, int y, int spanX0, int spanX1) const {
    // Pixels whose four samples all lie in the empty part would be passed over one by one below; the
    // sampling positions move linearly along the row, so they are one run, found exactly.
    if (m_empty.x1 - m_empty.x0 >= 2 && m_empty.y1 - m_empty.y0 >= 2) {
        const std::int64_t fx = m_baseX + m_stepXx * spanX0 + m_stepXy * y - 0x8000;
        const std::int64_t fy = m_baseY + m_stepYx * spanX0 + m_stepYy * y - 0x8000;
        const std::int64_t count = spanX1 - spanX0;
        const auto across = stepsWithin(fx, m_stepXx, std::int64_t(m_empty.x0) << 16,
                                        std::int64_t(m_empty.x1 - 1) << 16, count);
        const auto down = stepsWithin(fy, m_stepYx, std::int64_t(m_empty.y0) << 16,
                                      std::int64_t(m_empty.y1 - 1) << 16, count);
        const std::int64_t begin = std::max(across.first, down.first);
        const std::int64_t end = std::min(across.second, down.second);
        if (begin < end) {
            paintSpan(target, y, spanX0, spanX0 + int(begin));
            paintSpan(target, y, spanX0 + int(end), spanX1);
            return;
        }
    }
    paintSpan(target, y, spanX0, spanX1);
}

void TransformedImagePainter::paintSpan(const Target& target, int y, int spanX0, int spanX1) const {
    if (spanX0 >= spanX1)
        return;
    const std::uint8_t* coverage =
        m_coverage.bytes + m_coverage.stride * (y - m_coverage.box.y0) - m_coverage.box.x0;
    auto* row = reinterpret_cast<std::uint32_t*>(target.pixels + target.stride * y);
    const int w = m_picture.width;
    const int h = m_picture.height;
    const std::uint8_t* pixels = m_picture.pixels;
    const std::ptrdiff_t stride = m_picture.stride;
    const auto at = [&](int px, int py) {
        return *reinterpret_cast<const std::uint32_t*>(pixels + stride * py + std::ptrdiff_t(px) * 4);
    };
    // Held in locals: the stores into the target could alias the members, which would be read again
    // for every pixel.
    const std::int64_t stepX = m_stepXx;
    const std::int64_t stepY = m_stepYx;
    const std::uint32_t alpha = m_alpha;
    std::int64_t fx = m_baseX + stepX * spanX0 + m_stepXy * y - 0x8000;
    std::int64_t fy = m_baseY + stepY * spanX0 + m_stepYy * y - 0x8000;
    for (int x = spanX0; x < spanX1; ++x, fx += stepX, fy += stepY) {
        std::uint32_t mask = coverage[x];
        if (alpha != 255)
            mask = mulUn8x4(mask, alpha);
        if (mask == 0)
            continue;
        // Far outside the picture the padded samples are its edge: keep the indices in int range.
        const std::int64_t cx =
            std::clamp<std::int64_t>(fx, -(std::int64_t(2) << 16), std::int64_t(w + 1) << 16);
        const std::int64_t cy =
            std::clamp<std::int64_t>(fy, -(std::int64_t(2) << 16), std::int64_t(h + 1) << 16);
        const int ix = int(cx >> 16);
        const int iy = int(cy >> 16);
        const int distx = int((cx >> 9) & 0x7f);
        const int disty = int((cy >> 9) & 0x7f);
        std::uint32_t tl, tr, bl, br;
        std::uint32_t s;
        if (ix >= 0 && iy >= 0 && ix < w - 1 && iy < h - 1) {
            const std::uint8_t* top = pixels + stride * iy + std::ptrdiff_t(ix) * 4;
#if defined(__SSE2__)
            const __m128i topPair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top));
            const __m128i bottomPair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + stride));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(topPair, bottomPair), _mm_setzero_si128())) ==
                0xffff)
                continue;
            s = interpolate(topPair, bottomPair, distx, disty);
#else
            tl = reinterpret_cast<const std::uint32_t*>(top)[0];
            tr = reinterpret_cast<const std::uint32_t*>(top)[1];
            bl = reinterpret_cast<const std::uint32_t*>(top + stride)[0];
            br = reinterpret_cast<const std::uint32_t*>(top + stride)[1];
            if ((tl | tr | bl | br) == 0)
                continue;
            s = interpolate(tl, tr, bl, br, distx, disty);
#endif
        } else {
            const int xa = std::clamp(ix, 0, w - 1), xb = std::clamp(ix + 1, 0, w - 1);
            const int ya = std::clamp(iy, 0, h - 1), yb = std::clamp(iy + 1, 0, h - 1);
            tl = at(xa, ya);
            tr = at(xb, ya);
            bl = at(xa, yb);
            br = at(xb, yb);
            if ((tl | tr | bl | br) == 0)
                continue;
            s = interpolate(tl, tr, bl, br, distx, disty);
        }
        if (mask != 255)
            s = mulUn8x4(s, mask);
        const std::uint32_t sa = s >> 24;
        if (sa == 255)
            row[x] = s;
        else if (s)
            row[x] = addUn8x4(mulUn8x4(row[x], 255 - sa), s);
    }
}

} // namespace gfx
