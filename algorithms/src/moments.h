#pragma once

// Polygon moments of an outline. Kept header-only so the library and its tests share one definition
// without exporting it.

#include <tesselo/types.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace TESSELO {

struct Moments {
    // spatial
    double m00 = 0, m01 = 0, m10 = 0, m02 = 0, m20 = 0, m11 = 0, m30 = 0, m03 = 0, m21 = 0, m12 = 0;
    // central
    double mu02 = 0, mu20 = 0, mu11 = 0, mu30 = 0, mu03 = 0, mu21 = 0, mu12 = 0;
    // normalised central
    double nu20 = 0, nu11 = 0, nu02 = 0, nu30 = 0, nu21 = 0, nu12 = 0, nu03 = 0;
};

// Fills the central and normalised moments from the spatial ones.
inline void complete_moment_state(Moments& m) {
    double cx = 0, cy = 0, inv_m00 = 0;
    if (std::abs(m.m00) > 2.220446049250313e-16) {
        inv_m00 = 1.0 / m.m00;
        cx = m.m10 * inv_m00;
        cy = m.m01 * inv_m00;
    }
    m.mu20 = m.m20 - m.m10 * cx;
    m.mu11 = m.m11 - m.m10 * cy;
    m.mu02 = m.m02 - m.m01 * cy;
    m.mu30 = m.m30 - cx * (3 * m.mu20 + cx * m.m10);
    m.mu21 = m.m21 - cx * (2 * m.mu11 + cx * m.m01) - cy * m.mu20;
    m.mu12 = m.m12 - cy * (2 * m.mu11 + cy * m.m10) - cx * m.mu02;
    m.mu03 = m.m03 - cy * (3 * m.mu02 + cy * m.m01);

    const double s2 = inv_m00 * inv_m00;
    const double s3 = s2 * std::sqrt(std::abs(inv_m00));
    m.nu20 = m.mu20 * s2;
    m.nu11 = m.mu11 * s2;
    m.nu02 = m.mu02 * s2;
    m.nu30 = m.mu30 * s3;
    m.nu21 = m.mu21 * s3;
    m.nu12 = m.mu12 * s3;
    m.nu03 = m.mu03 * s3;
}

// Moments of the closed polygon through the outline's points, by Green's theorem over its edges. The
// area comes out positive in either direction of travel.
inline void contours_moment(const std::vector<Point>& outline, Moments& m) {
    m = Moments{};
    if (outline.empty()) {
        return;
    }
    double a00 = 0, a10 = 0, a01 = 0, a20 = 0, a02 = 0, a11 = 0, a30 = 0, a03 = 0, a21 = 0, a12 = 0;
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        // Edge i runs to the next point; the last one closes the polygon.
        const Point& from = outline[i];
        const Point& to = outline[i + 1 < n ? i + 1 : 0];
        const double x0 = from.x;
        const double y0 = from.y;
        const double x1 = to.x;
        const double y1 = to.y;
        const double d = x0 * y1 - x1 * y0;
        const double xs = x0 + x1;
        const double ys = y0 + y1;
        a00 += d;
        a10 += d * xs;
        a01 += d * ys;
        a20 += d * (x0 * xs + x1 * x1);
        a02 += d * (y0 * ys + y1 * y1);
        a11 += d * (x0 * (2 * y0 + y1) + x1 * (y0 + 2 * y1));
        a30 += d * xs * (x0 * x0 + x1 * x1);
        a03 += d * ys * (y0 * y0 + y1 * y1);
        a21 += d * (x0 * x0 * (3 * y0 + y1) + 2 * x0 * x1 * ys + x1 * x1 * (y0 + 3 * y1));
        a12 += d * (y0 * y0 * (3 * x0 + x1) + 2 * y0 * y1 * xs + y1 * y1 * (x0 + 3 * x1));
    }
    if (std::abs(a00) <= 1.1920928955078125e-7) {
        return;
    }
    const double s = a00 > 0 ? 1.0 : -1.0;
    m.m00 = s * a00 / 2;
    m.m10 = s * a10 / 6;
    m.m01 = s * a01 / 6;
    m.m20 = s * a20 / 12;
    m.m02 = s * a02 / 12;
    m.m11 = s * a11 / 24;
    m.m30 = s * a30 / 20;
    m.m03 = s * a03 / 20;
    m.m21 = s * a21 / 60;
    m.m12 = s * a12 / 60;
    complete_moment_state(m);
}

} // namespace TESSELO
