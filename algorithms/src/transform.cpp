// Affine and perspective matrix construction and inversion, in single precision except the perspective
// solve, which runs in doubles.
#include <tesselo/transform.h>

#include "lu_solver.h"

#include <cmath>

namespace TESSELO {

void get_rotation_matrix(float angle, float scale, float center_x, float center_y, float* m) {
    const float theta = angle * 0.017453292f;
    const float alpha = scale * std::cos(theta);
    const float beta = scale * std::sin(theta);
    m[0] = alpha;
    m[1] = beta;
    m[2] = (1.0f - alpha) * center_x - beta * center_y;
    m[3] = -beta;
    m[4] = alpha;
    m[5] = beta * center_x + (1.0f - alpha) * center_y;
}

void get_affine_transform(const Point* from, const Point* to, float* m) {
    const float x0 = static_cast<float>(from[0].x), y0 = static_cast<float>(from[0].y);
    const float x1 = static_cast<float>(from[1].x), y1 = static_cast<float>(from[1].y);
    const float x2 = static_cast<float>(from[2].x), y2 = static_cast<float>(from[2].y);
    const float d = x0 * (y1 - y2) + x1 * (y2 - y0) + x2 * (y0 - y1);
    const float t = 1.0f / d;

    // One row of the result: the coefficients that carry the three sources onto the targets w0, w1, w2.
    auto solve_row = [&](float w0, float w1, float w2, float* row) {
        row[0] = (w0 * (y1 - y2) + w1 * (y2 - y0) + w2 * (y0 - y1)) * t;
        row[1] = (w0 * (x2 - x1) + w1 * (x0 - x2) + w2 * (x1 - x0)) * t;
        row[2] = (w0 * (x1 * y2 - x2 * y1) + w1 * (x2 * y0 - x0 * y2) + w2 * (x0 * y1 - x1 * y0)) * t;
    };
    solve_row(static_cast<float>(to[0].x), static_cast<float>(to[1].x), static_cast<float>(to[2].x), m);
    solve_row(static_cast<float>(to[0].y), static_cast<float>(to[1].y), static_cast<float>(to[2].y), m + 3);
}

// Normal equations of the model to = [a -b; b a] from + [tx; ty], solved in closed form:
//   Sr a + Sx tx + Sy ty = Sp,  Sr b - Sy tx + Sx ty = Sq,  Sx a - Sy b + n tx = Su,  Sy a + Sx b + n ty =
//   Sv.
void get_affine_transform(const float* from, const float* to, int32_t n, float* m) {
    float sx = 0, sy = 0, sr = 0, su = 0, sv = 0, sp = 0, sq = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float x = from[2 * i], y = from[2 * i + 1];
        const float u = to[2 * i], v = to[2 * i + 1];
        sx += x;
        sy += y;
        sr += x * x + y * y;
        su += u;
        sv += v;
        sp += x * u + y * v;
        sq += x * v - y * u;
    }
    const float count = static_cast<float>(n);
    const float det = count * sr - sx * sx - sy * sy;
    const float a = (count * sp - sx * su - sy * sv) / det;
    const float b = (count * sq + sy * su - sx * sv) / det;
    const float tx = (su - sx * a + sy * b) / count;
    const float ty = (sv - sy * a - sx * b) / count;
    m[0] = a;
    m[1] = -b;
    m[2] = tx;
    m[3] = b;
    m[4] = a;
    m[5] = ty;
}

void invert_affine_transform(const float* m, float* r) {
    float d = m[0] * m[4] - m[1] * m[3];
    if (d != 0.0f) {
        d = 1.0f / d;
    }
    const float a11 = m[4] * d, a12 = -m[1] * d;
    const float a21 = -m[3] * d, a22 = m[0] * d;
    const float m2 = m[2], m5 = m[5];
    r[0] = a11;
    r[1] = a12;
    r[2] = -a11 * m2 - a12 * m5;
    r[3] = a21;
    r[4] = a22;
    r[5] = -a21 * m2 - a22 * m5;
}

int32_t get_perspective_transform(const float* from, const float* to, float* m) {
    double a[8][8] = {};
    double b[8] = {};
    for (int i = 0; i < 4; ++i) {
        const float x = from[2 * i], y = from[2 * i + 1];
        const float u = to[2 * i], v = to[2 * i + 1];
        double* ru = a[i];
        double* rv = a[i + 4];
        ru[0] = x;
        ru[1] = y;
        ru[2] = 1;
        ru[6] = -u * x;
        ru[7] = -u * y;
        rv[3] = x;
        rv[4] = y;
        rv[5] = 1;
        rv[6] = -v * x;
        rv[7] = -v * y;
        b[i] = u;
        b[i + 4] = v;
    }
    // 100 times the double-precision machine epsilon.
    if (solve_by_lu(&a[0][0], sizeof(a[0]), 8, b, sizeof(double), 1, 2.220446049250313e-14) == 0) {
        return -1;
    }
    for (int i = 0; i < 8; ++i) {
        m[i] = static_cast<float>(b[i]);
    }
    m[8] = 1.0f;
    return 0;
}

void invert_perspective_transform(const float* m, float* r) {
    const float c00 = m[4] * m[8] - m[5] * m[7];
    const float c01 = m[5] * m[6] - m[3] * m[8];
    const float c02 = m[3] * m[7] - m[4] * m[6];
    const float c10 = m[2] * m[7] - m[1] * m[8];
    const float c11 = m[0] * m[8] - m[2] * m[6];
    const float c12 = m[1] * m[6] - m[0] * m[7];
    const float c20 = m[1] * m[5] - m[2] * m[4];
    const float c21 = m[2] * m[3] - m[0] * m[5];
    const float c22 = m[0] * m[4] - m[1] * m[3];
    const float det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    const float s = 1.0f / det;
    const float k = 1.0f / (s * c22);
    r[0] = s * c00 * k;
    r[1] = s * c10 * k;
    r[2] = s * c20 * k;
    r[3] = s * c01 * k;
    r[4] = s * c11 * k;
    r[5] = s * c21 * k;
    r[6] = s * c02 * k;
    r[7] = s * c12 * k;
    r[8] = 1.0f;
}

} // namespace TESSELO
