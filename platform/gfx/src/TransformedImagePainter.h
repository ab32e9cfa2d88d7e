#pragma once

#include <gfx/AffineTransform.h>

#include <cstddef>
#include <cstdint>

namespace gfx {

// Draws a premultiplied BGRA picture turned or sheared onto a premultiplied BGRA target with the
// OVER operator, sampled bilinearly with its edge pixels extended as Cairo and pixman sample a padded
// bilinear pattern (7-bit weights, the same rounding), through a coverage mask that Cairo rasterized
// for the picture's outline. Each pixel depends only on its own place, so drawing the target in parts
// gives the same bytes as drawing it whole. Pixman's general path for such a picture fetches and
// combines each pixel in several stages; this one is a single pass that also skips the picture's
// fully transparent parts.
class TransformedImagePainter {
public:
    // Whole target pixels: x0 ≤ x < x1, y0 ≤ y < y1.
    struct Box {
        int x0{0}, y0{0}, x1{0}, y1{0};
    };
    struct Picture {
        const std::uint8_t* pixels{nullptr};
        int width{0};
        int height{0};
        std::ptrdiff_t stride{0};
    };
    // One byte per target pixel of `box`: how much of it the picture covers.
    struct Coverage {
        const std::uint8_t* bytes{nullptr};
        Box box;
        std::ptrdiff_t stride{0};
    };
    struct Target {
        std::uint8_t* pixels{nullptr};
        int width{0};
        int height{0};
        std::ptrdiff_t stride{0};
    };

    // `toPicture` maps target pixel coordinates to the picture's; `alpha` multiplies the coverage.
    TransformedImagePainter(const Picture& picture, const AffineTransform& toPicture,
                            const Coverage& coverage, double alpha);

    // Whether the sampling fits the painter's fixed-point range (else draw another way).
    bool usable() const { return m_usable; }
    // A rectangle of the picture's pixels, all of them transparent (the empty middle of an outline's
    // shadow): target pixels that sample only inside it are passed over without sampling.
    void setEmptyPart(const Box& part) { m_empty = part; }
    // A rectangle about the middle of `picture` whose pixels are all transparent, or an
    // empty box when the middle has ink or too little room.
    static Box emptyMiddle(const Picture& picture);
    // Draws the part inside `clip`.
    void paint(const Target& target, const Box& clip) const;

private:
    void paintRow(const Target& target, int y, int x0, int x1) const;
    void paintSpan(const Target& target, int y, int x0, int x1) const;

    Picture m_picture;
    Coverage m_coverage;
    // The sampling position of target pixel (x, y) in 16.16 fixed point: base + step · (x, y).
    std::int64_t m_baseX{0}, m_stepXx{0}, m_stepXy{0};
    std::int64_t m_baseY{0}, m_stepYx{0}, m_stepYy{0};
    Box m_empty;
    std::uint32_t m_alpha{255};
    bool m_usable{false};
};

} // namespace gfx
