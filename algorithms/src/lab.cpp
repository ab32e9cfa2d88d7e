#include <tesselo/lab.h>
#include <tesselo/utilities.h>

#include "cpu_dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace TESSELO {
namespace {

constexpr int kGammaSize = 256;
constexpr int kCubeRootSize = 1500;
constexpr int kLabPlane = 65536;
constexpr int kInverseGammaSize = 4096;

// sRGB byte to linear light: ((c / 255 + 0.055) / 1.055)^2.4 above the knee, c / 255 / 12.92 below.
float linearise(int c) {
    const float value = static_cast<float>(c);
    if (value * (1.0f / 255.0f) > 0.04045f) {
        return std::pow(std::fma(value, 0.003717127f, 0.052132703f), 2.4f);
    }
    return value * 0.000303527f;
}

// Inverse of the Lab companding function f: t^3 above 6/29, the linear segment below.
float uncompand(float t) {
    return t > 0.206896f ? t * t * t : std::fma(t, 0.1284185f, -0.017712897f);
}

int32_t scaled_to_byte_range(float value) {
    return static_cast<int32_t>(std::fma(value, 255.0f, 0.5f));
}

// The per-call table copies (about 520 KB for the inverse set: too much for a thread's stack).
struct ForwardTables {
    int32_t gamma[kGammaSize];
    int32_t cube_root[kCubeRootSize];
};

struct InverseTables {
    int32_t y[256];
    int32_t x[kLabPlane];
    int32_t z[kLabPlane];
    uint16_t inverse_gamma[kInverseGammaSize];
};

std::unique_ptr<ForwardTables> forward_tables(const void* gamma, const void* cube_root) {
    auto tables = std::make_unique<ForwardTables>();
    if (gamma != nullptr && cube_root != nullptr) {
        std::memcpy(tables->gamma, gamma, sizeof tables->gamma);
        std::memcpy(tables->cube_root, cube_root, sizeof tables->cube_root);
    } else {
        init_rgb_to_lab_fast(tables->gamma, tables->cube_root);
    }
    return tables;
}

std::unique_ptr<InverseTables> inverse_tables(const void* y, const void* x, const void* z,
                                              const void* inverse_gamma) {
    auto tables = std::make_unique<InverseTables>();
    if (y != nullptr && x != nullptr && z != nullptr && inverse_gamma != nullptr) {
        std::memcpy(tables->y, y, sizeof tables->y);
        std::memcpy(tables->x, x, sizeof tables->x);
        std::memcpy(tables->z, z, sizeof tables->z);
        std::memcpy(tables->inverse_gamma, inverse_gamma, sizeof tables->inverse_gamma);
    } else {
        init_lab_to_rgb_fast(tables->y, tables->x, tables->z, tables->inverse_gamma);
    }
    return tables;
}

uint8_t clamp_byte(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// One pixel of the fast forward conversion: XYZ in 10 fractional bits from the gamma table, f(XYZ) in 20
// from the cube-root table, L rounded to a whole number before it is scaled to a byte.
inline void lab_from_linear(const ForwardTables& t, int32_t r, int32_t g, int32_t b, uint8_t* out) {
    const int32_t x = (432488 * r + 374949 * g + 189187 * b + 524288) >> 20;
    const int32_t y = (223001 * r + 749899 * g + 75674 * b + 524288) >> 20;
    const int32_t z = (20273 * r + 124982 * g + 996385 * b + 524288) >> 20;
    const int32_t fx = t.cube_root[x];
    const int32_t fy = t.cube_root[y];
    const int32_t fz = t.cube_root[z];
    const int32_t lightness = (116 * fy + 512) >> 20;
    out[0] = clamp_byte((255 * lightness - 4080) / 100);
    out[1] = clamp_byte(((500 * (fx - fy) + 512) >> 20) + 128);
    out[2] = clamp_byte(((200 * (fy - fz) + 512) >> 20) + 128);
}

void rgb_to_lab_fast_block(const uint8_t* src, uint8_t* dst, const ForwardTables& t, int32_t first,
                           int32_t end, int32_t width) {
    for (int32_t row = first; row < end; ++row) {
        const size_t offset = static_cast<size_t>(row) * width * 3;
        const uint8_t* s = src + offset;
        uint8_t* d = dst + offset;
        for (int32_t col = 0; col < width; ++col, s += 3, d += 3) {
            lab_from_linear(t, t.gamma[s[0]], t.gamma[s[1]], t.gamma[s[2]], d);
        }
    }
}

void rgb_to_lab_c4_c3_block(const uint8_t* src, uint8_t* dst, const ForwardTables& t, int32_t first,
                            int32_t end, int32_t width, int32_t src_stride, int32_t order) {
    const int red = order == 1 ? 2 : 0;
    const int blue = 2 - red;
    for (int32_t row = first; row < end; ++row) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(row) * src_stride;
        uint8_t* d = dst + static_cast<size_t>(row) * width * 3;
        for (int32_t col = 0; col < width; ++col, s += 4, d += 3) {
            lab_from_linear(t, t.gamma[s[red]], t.gamma[s[1]], t.gamma[s[blue]], d);
        }
    }
}

// One pixel of the fast inverse: XYZ from the tables, linear RGB indices in 12 bits, then the inverse gamma.
inline void rgb_from_lab(const InverseTables& t, const uint8_t* lab, uint8_t& r, uint8_t& g, uint8_t& b) {
    const int32_t x = t.x[lab[0] * 256 + lab[1]];
    const int32_t y = t.y[lab[0]];
    const int32_t z = t.z[lab[0] * 256 + lab[2]];
    const auto index = [](int32_t v) { return std::clamp(v >> 6, 0, kInverseGammaSize - 1); };
    r = static_cast<uint8_t>(t.inverse_gamma[index(3318 * x - 1574 * y - 510 * z)]);
    g = static_cast<uint8_t>(t.inverse_gamma[index(-992 * x + 1921 * y + 42 * z)]);
    b = static_cast<uint8_t>(t.inverse_gamma[index(57 * x - 209 * y + 1082 * z)]);
}

void lab_to_rgb_fast_block(const uint8_t* src, uint8_t* dst, const InverseTables& t, int32_t first,
                           int32_t end, int32_t width, const uint8_t* mask) {
    for (int32_t row = first; row < end; ++row) {
        const size_t offset = static_cast<size_t>(row) * width;
        const uint8_t* s = src + offset * 3;
        uint8_t* d = dst + offset * 3;
        const uint8_t* m = mask + offset;
        for (int32_t col = 0; col < width; ++col, s += 3, d += 3) {
            if (m[col] != 0) {
                rgb_from_lab(t, s, d[0], d[1], d[2]);
            }
        }
    }
}

void lab_to_rgb_c3_c4_block(const uint8_t* src, uint8_t* dst, const InverseTables& t, int32_t first,
                            int32_t end, int32_t width, int32_t dst_stride, int32_t order) {
    const int red = order == 1 ? 2 : 0;
    const int blue = 2 - red;
    for (int32_t row = first; row < end; ++row) {
        const uint8_t* s = src + static_cast<size_t>(row) * width * 3;
        uint8_t* d = dst + static_cast<ptrdiff_t>(row) * dst_stride;
        for (int32_t col = 0; col < width; ++col, s += 3, d += 4) {
            rgb_from_lab(t, s, d[red], d[1], d[blue]);
        }
    }
}

// Runs band(first, end) for `threads` equal bands of rows (the last may be shorter, trailing ones empty), one
// thread each, and joins them in start order. A band whose thread cannot be started runs on the caller's
// thread instead, so the conversion completes either way.
template <typename Band> void run_in_bands(int32_t height, int32_t threads, const Band& band) {
    int32_t count = threads;
    if (count < 1) {
        count = std::clamp(get_cpu_core_num(), 1, 4);
    }
    const int32_t rows = height / count + (height % count != 0 ? 1 : 0);
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const int64_t first64 = static_cast<int64_t>(i) * rows;
        const int32_t first = static_cast<int32_t>(std::min<int64_t>(first64, height));
        const int32_t end = static_cast<int32_t>(std::min<int64_t>(first64 + rows, height));
        try {
            workers.emplace_back([&band, first, end] { band(first, end); });
        } catch (const std::system_error&) {
            band(first, end);
        }
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

} // namespace

void rgb_to_lab(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height) {
    if (width < 1 || height < 1) {
        return;
    }
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) {
        const float r = linearise(src[3 * i]);
        const float g = linearise(src[3 * i + 1]);
        const float b = linearise(src[3 * i + 2]);
        const float x = std::fma(0.180423f, b, std::fma(0.35758f, g, 0.412453f * r));
        const float y = std::fma(0.072169f, b, std::fma(0.71516f, g, 0.212671f * r));
        const float z = std::fma(0.950227f, b, std::fma(0.119193f, g, 0.019334f * r));
        // Divided by the D65 white point; the linear segments fold that factor into their slopes.
        const float xn = x * 1.0521111f;
        const float zn = z * 0.918417f;
        const float fx = xn > 0.008856f ? std::cbrt(xn) : std::fma(x, 8.19279f, 0.137931f);
        const float fy = y > 0.008856f ? std::cbrt(y) : std::fma(y, 7.787f, 0.137931f);
        const float fz = zn > 0.008856f ? std::cbrt(zn) : std::fma(z, 7.151714f, 0.137931f);
        dst[3 * i] = clamp_byte(static_cast<int32_t>(std::fma(fy, 295.8f, -40.8f)));
        dst[3 * i + 1] = clamp_byte(static_cast<int32_t>(std::fma(fx - fy, 500.0f, 128.0f)));
        dst[3 * i + 2] = clamp_byte(static_cast<int32_t>(std::fma(fy - fz, 200.0f, 128.0f)));
    }
}

void init_rgb_to_lab_fast(int32_t* gamma, int32_t* cube_root) {
    for (int i = 0; i < kGammaSize; ++i) {
        gamma[i] = static_cast<int32_t>(linearise(i) * 1024.0f);
    }
    // Below 10 / 1024 the companding function is its linear segment 7.787 t + 16 / 116.
    for (int i = 0; i < 10; ++i) {
        cube_root[i] = static_cast<int32_t>(std::fma(static_cast<float>(i), 7973.888f, 144631.64f));
    }
    for (int i = 10; i < kCubeRootSize; ++i) {
        const float root = std::cbrt(static_cast<float>(i) / 1024.0f);
        cube_root[i] = static_cast<int32_t>(std::fma(root, 1048576.0f, 0.5f));
    }
}

void init_lab_to_rgb_fast(int32_t* y, int32_t* x, int32_t* z, uint16_t* inverse_gamma) {
    for (int l = 0; l < 256; ++l) {
        const float lf = static_cast<float>(l);
        const float fy = std::fma(lf, 0.00338f, 0.137931f);
        const float value = fy > 0.206896f ? fy * fy * fy : std::fma(lf, 0.00043405453f, -3.8271697e-9f);
        y[l] = scaled_to_byte_range(value);
        for (int c = 0; c < 256; ++c) {
            const float offset = static_cast<float>(c - 128);
            x[l * 256 + c] = scaled_to_byte_range(uncompand(std::fma(offset, 0.002f, fy)));
            z[l * 256 + c] = scaled_to_byte_range(uncompand(std::fma(-offset, 0.005f, fy)));
        }
    }
    for (int i = 0; i < kInverseGammaSize; ++i) {
        const float linear = static_cast<float>(i) / 4096.0f;
        const float value = linear > 0.0031308f ? std::fma(1.055f, std::pow(linear, 0.41666666f), -0.055f)
                                                : static_cast<float>(i) * 0.0031542969f;
        inverse_gamma[i] = static_cast<uint16_t>(value * 255.0f);
    }
}

void rgb_to_lab_fast(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, const void* gamma,
                     const void* cube_root, int32_t threads) {
    if (width < 1 || height < 1) {
        return;
    }
    const auto tables = forward_tables(gamma, cube_root);
    run_in_bands(height, threads, [&](int32_t first, int32_t end) {
        rgb_to_lab_fast_block(src, dst, *tables, first, end, width);
    });
}

void rgb_to_lab_c4_c3(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t src_stride,
                      int32_t order, const void* gamma, const void* cube_root, int32_t threads) {
    if (width < 1 || height < 1) {
        return;
    }
    const auto tables = forward_tables(gamma, cube_root);
    run_in_bands(height, threads, [&](int32_t first, int32_t end) {
        rgb_to_lab_c4_c3_block(src, dst, *tables, first, end, width, src_stride, order);
    });
}

void lab_to_rgb_fast(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, const uint8_t* mask,
                     const void* y, const void* x, const void* z, const void* inverse_gamma,
                     int32_t threads) {
    if (width < 1 || height < 1) {
        return;
    }
    const auto tables = inverse_tables(y, x, z, inverse_gamma);
    run_in_bands(height, threads, [&](int32_t first, int32_t end) {
        lab_to_rgb_fast_block(src, dst, *tables, first, end, width, mask);
    });
}

void lab_to_rgb_c3_c4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t dst_stride,
                      int32_t order, const void* y, const void* x, const void* z, const void* inverse_gamma,
                      int32_t threads) {
    if (width < 1 || height < 1) {
        return;
    }
    const auto tables = inverse_tables(y, x, z, inverse_gamma);
    run_in_bands(height, threads, [&](int32_t first, int32_t end) {
        lab_to_rgb_c3_c4_block(src, dst, *tables, first, end, width, dst_stride, order);
    });
}

} // namespace TESSELO
