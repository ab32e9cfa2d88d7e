// Writes the preview icon of every filter of a filter list: one fixed drawn sample (sky, sun, hill, a
// grey ramp) through that filter at full strength, as an opaque PNG at the entry's "iconURL" path under
// the output folder, so that a resource host serving that folder serves the whole list.
//   filter_icon_generator <filter.json> <lookup table folder> <output folder>

#include <panels/CustomFilter.h>
#include <panels/ImageFilter.h>

#include <materials/Filter/EffectFilterName.h>
#include <materials/Filter/FilterConfigModel.h>

#include <core/FileManager.h>
#include <core/Json.h>
#include <core/URL.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 120;

std::shared_ptr<gfx::Image> sample() {
    std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double u = x / double(kSide - 1);
            const double v = y / double(kSide - 1);
            // Sky from deep to pale blue, a warm sun, a green hill, a grey ramp along the bottom.
            double r = 70 + 110 * v, g = 130 + 90 * v, b = 220 + 25 * v;
            if (std::hypot(u - 0.7, v - 0.28) < 0.13)
                r = 250, g = 200, b = 90;
            if (v > 0.62 + 0.08 * std::sin(u * 5.0))
                r = 60 + 40 * u, g = 150 - 30 * v, b = 70;
            if (v > 0.86)
                r = g = b = 255 * u;
            std::uint8_t* p = pixels.data() + (std::size_t(y) * kSide + x) * 4;
            p[0] = std::uint8_t(std::clamp(r, 0.0, 255.0));
            p[1] = std::uint8_t(std::clamp(g, 0.0, 255.0));
            p[2] = std::uint8_t(std::clamp(b, 0.0, 255.0));
            p[3] = 255;
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, kSide, kSide, std::move(pixels), true);
}

bool write(const std::filesystem::path& file, const gfx::Image& image) {
    auto png = gfx::ImageEncoder::png(image);
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    return png && core::FileManager::writeAtomically(
                      file, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: filter_icon_generator <filter.json> <lookup table folder> <output folder>\n");
        return 2;
    }
    const std::filesystem::path tables = argv[2];
    const std::filesystem::path output = argv[3];
    auto text = core::FileManager::readFile(argv[1]);
    if (!text) {
        std::fprintf(stderr, "filter_icon_generator: cannot read %s\n", argv[1]);
        return 1;
    }
    materials::FilterConfigModel list;
    try {
        list = materials::FilterConfigModel::fromJson(core::json::parseDocument(*text));
    } catch (const core::json::DecodeError& error) {
        std::fprintf(stderr, "filter_icon_generator: %s: %s\n", argv[1], error.what());
        return 1;
    }
    const auto picture = sample();
    for (const auto& entry : list.items) {
        if (entry.iconURL.empty())
            continue;
        std::shared_ptr<gfx::Image> icon;
        if (entry.packageURL && !entry.packageURL->empty()) {
            const auto table = tables / std::filesystem::path(*entry.packageURL).filename();
            icon = panels::ImageFilter::lookupFilterOutput(core::URL::fileURL(table), 1, *picture);
        } else if (auto name = materials::effectFilterName(entry.effectClassName)) {
            icon = panels::CustomFilter{*name, 1}.outputImage(*picture);
        }
        // Icons are paths below the resource host: anything that would leave the folder is refused.
        const auto relative = std::filesystem::path(entry.iconURL).lexically_normal();
        if (!icon || relative.is_absolute() || relative.empty() || *relative.begin() == "..") {
            std::fprintf(stderr, "filter_icon_generator: no icon for %s\n", entry.packageID.c_str());
            return 1;
        }
        if (!write(output / relative, *icon)) {
            std::fprintf(stderr, "filter_icon_generator: cannot write the icon of %s\n",
                         entry.packageID.c_str());
            return 1;
        }
    }
    return 0;
}
