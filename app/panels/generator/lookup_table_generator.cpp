// Writes the colour lookup tables the filter list names into a folder (the build tree): each the
// 512 × 512 square of 8 × 8 tiles of 64 × 64 (tile index = blue step, tiles in rows; inside a tile x is
// red and y is green), opaque PNG, every entry drawn from the formula beside its name.
//   lookup_table_generator <folder>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {

struct Rgb {
    double r, g, b;
};
using Grade = std::function<Rgb(Rgb)>;

constexpr int kSteps = 64;
constexpr int kTilesPerRow = 8;
constexpr int kSide = kSteps * kTilesPerRow;

double smoothCurve(double v) {
    return v * v * (3 - 2 * v);
}

struct Table {
    const char* file;
    Grade grade;
};

const std::array<Table, 6> kTables{{
    // The identity: every colour maps to itself.
    {"identity.png", [](Rgb c) { return c; }},
    // Warm: red up 8 % plus 0.03, green up 2 %, blue down 12 %.
    {"warm.png",
     [](Rgb c) {
         return Rgb{c.r * 1.08 + 0.03, c.g * 1.02, c.b * 0.88};
     }},
    // Cool: red down 10 %, blue up 8 % plus 0.03.
    {"cool.png",
     [](Rgb c) {
         return Rgb{c.r * 0.9, c.g, c.b * 1.08 + 0.03};
     }},
    // Faded: blacks lifted to 0.12, whites lowered to 0.92, then a quarter of the way to the grey of
    // equal Rec. 709 luminance.
    {"faded.png",
     [](Rgb c) {
         auto lift = [](double v) { return 0.12 + v * 0.8; };
         const Rgb f{lift(c.r), lift(c.g), lift(c.b)};
         const double l = 0.2126 * f.r + 0.7152 * f.g + 0.0722 * f.b;
         return Rgb{f.r + (l - f.r) * 0.25, f.g + (l - f.g) * 0.25, f.b + (l - f.b) * 0.25};
     }},
    // High contrast: the smooth S-curve 3v² − 2v³ on each channel.
    {"high_contrast.png",
     [](Rgb c) {
         return Rgb{smoothCurve(c.r), smoothCurve(c.g), smoothCurve(c.b)};
     }},
    // Inverted (for tests): 1 − v.
    {"inverted.png",
     [](Rgb c) {
         return Rgb{1 - c.r, 1 - c.g, 1 - c.b};
     }},
}};

std::uint8_t toByte(double v) {
    return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

std::vector<std::uint8_t> render(const Grade& grade) {
    std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 4);
    for (int b = 0; b < kSteps; ++b)
        for (int g = 0; g < kSteps; ++g)
            for (int r = 0; r < kSteps; ++r) {
                const Rgb out =
                    grade({r / double(kSteps - 1), g / double(kSteps - 1), b / double(kSteps - 1)});
                const int x = (b % kTilesPerRow) * kSteps + r;
                const int y = (b / kTilesPerRow) * kSteps + g;
                std::uint8_t* p = pixels.data() + (std::size_t(y) * kSide + x) * 4;
                p[0] = toByte(out.r);
                p[1] = toByte(out.g);
                p[2] = toByte(out.b);
                p[3] = 255;
            }
    return pixels;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lookup_table_generator <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const Table& table : kTables) {
        auto image =
            gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, kSide, kSide, render(table.grade), true);
        auto png = image ? gfx::ImageEncoder::png(*image) : std::nullopt;
        const auto path = folder / table.file;
        const auto temporary = folder / (std::string(table.file) + ".part");
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!png || !out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size())) ||
            !(out.close(), out)) {
            std::fprintf(stderr, "lookup_table_generator: cannot write %s\n", path.c_str());
            std::filesystem::remove(temporary, error);
            return 1;
        }
        std::filesystem::rename(temporary, path, error);
        if (error) {
            std::fprintf(stderr, "lookup_table_generator: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
