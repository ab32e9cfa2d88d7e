#pragma once

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <filesystem>
#include <string_view>

// Photos from Debian's python3-skimage (a test-only package), found at configure time.

// Null when python3-skimage is not installed.
inline std::shared_ptr<gfx::Image> samplePhoto(const char* name) {
    std::filesystem::path path = std::filesystem::path(CORVANE_SKIMAGE_DATA) / name;
    return std::filesystem::exists(path) ? gfx::ImageDecoder::decodeFile(path).valueOr(nullptr) : nullptr;
}

inline bool onCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

// Skips a test whose photo is missing; a CI machine must have the package, so there it fails.
#define REQUIRE_PHOTO(image)                                                                                 \
    do {                                                                                                     \
        if (!(image)) {                                                                                      \
            if (onCi())                                                                                      \
                FAIL() << "python3-skimage's photos are missing (" CORVANE_SKIMAGE_DATA ")";                 \
            GTEST_SKIP() << "python3-skimage's photos are not installed";                                    \
        }                                                                                                    \
    } while (false)

inline cv::Mat greyOf(const gfx::Image& image) {
    auto grey = image.converted(gfx::Image::Format::Gray8);
    return cv::Mat(grey->pixelHeight(), grey->pixelWidth(), CV_8UC1,
                   const_cast<std::uint8_t*>(grey->pixels().data()), size_t(grey->bytesPerRow()))
        .clone();
}

inline std::shared_ptr<gfx::Image> halfSize(const gfx::Image& image) {
    auto rgba = image.converted(gfx::Image::Format::RGBA8);
    cv::Mat full(rgba->pixelHeight(), rgba->pixelWidth(), CV_8UC4,
                 const_cast<std::uint8_t*>(rgba->pixels().data()), size_t(rgba->bytesPerRow()));
    cv::Mat half;
    cv::resize(full, half, cv::Size(full.cols / 2, full.rows / 2), 0, 0, cv::INTER_AREA);
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, half.cols, half.rows,
                                  {half.data, half.total() * half.elemSize()});
}

inline gfx::Point centre(const gfx::Rect& box) {
    return {box.x() + box.width() / 2, box.y() + box.height() / 2};
}
