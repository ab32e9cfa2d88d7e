#pragma once

#include <core/Date.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <vector>

// Photo files made with the gfx encoder, and the small photo folder the photo-library tests share.
// Header-only: for test programs that link platform_gfx.
namespace testkit {

struct PhotoSpec {
    int width{64};
    int height{48};
    std::optional<core::Date> exifDate; // written as EXIF DateTimeOriginal
    std::optional<core::Date> fileTime; // set as the file's modification time
    int orientation{1};                 // the EXIF orientation tag; pixels are stored as given
};

// Left half red, right half blue: where the halves end up shows how a picture was turned.
inline std::vector<std::uint8_t> photoBytes(const PhotoSpec& spec) {
    std::vector<std::uint8_t> pixels(std::size_t(spec.width) * spec.height * 4);
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            auto* p = pixels.data() + (std::size_t(y) * spec.width + x) * 4;
            const bool left = x < spec.width / 2;
            p[0] = left ? 230 : 20;
            p[2] = left ? 20 : 230;
            p[3] = 255;
        }
    auto image =
        gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, spec.width, spec.height, std::move(pixels), true);
    gfx::ImageMetadata metadata;
    metadata.dateTimeOriginal = spec.exifDate;
    if (spec.orientation != 1)
        metadata.exifOrientation = spec.orientation;
    auto jpeg = gfx::ImageEncoder::jpeg(*image, 0.85, metadata);
    EXPECT_TRUE(jpeg);
    return jpeg.value_or(std::vector<std::uint8_t>{});
}

inline void setFileTime(const std::filesystem::path& path, core::Date date) {
    const double seconds = date.timeIntervalSince1970();
    timespec times[2];
    times[0].tv_sec = time_t(std::floor(seconds));
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

inline std::filesystem::path writePhoto(const std::filesystem::path& path, const PhotoSpec& spec = {}) {
    std::filesystem::create_directories(path.parent_path());
    auto bytes = photoBytes(spec);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (spec.fileTime)
        setFileTime(path, *spec.fileTime);
    return path;
}

inline core::Date year(int y) {
    return core::Date(double(y - 1970) * 365.25 * 86400);
}

// Five photos with distinct dates (three by EXIF date, two by file time), album "A" holding two of
// them, an empty folder, a hidden folder with a photo, a text file and a truncated JPEG. Oldest first:
// p1 (EXIF 2001), p4 (file 2002), A/p2 (EXIF 2003), p5 (EXIF 2004), A/sub/p3 (file 2005).
struct SamplePhotoFolder {
    TemporaryFolder folder;

    SamplePhotoFolder() {
        writePhoto(folder / "p1.jpg", {64, 48, year(2001), year(2020)});
        writePhoto(folder / "A/p2.jpg", {40, 30, year(2003), year(2021)});
        writePhoto(folder / "A/sub/p3.jpg", {30, 40, std::nullopt, year(2005)});
        writePhoto(folder / "p4.jpg", {20, 20, std::nullopt, year(2002)});
        writePhoto(folder / "p5.jpg", {50, 20, year(2004), year(2019)});
        std::filesystem::create_directories(folder / "Empty");
        writePhoto(folder / ".hidden/secret.jpg", {10, 10, year(1999), std::nullopt});
        writePhoto(folder / "A/.thumbs.jpg", {10, 10, year(1998), std::nullopt});
        folder.write("notes.txt", "not a photo");
        auto bytes = photoBytes({64, 48, year(1990), std::nullopt});
        folder.write("broken.jpg", std::string(bytes.begin(), bytes.begin() + long(bytes.size() / 2)));
    }

    const std::filesystem::path& root() const { return folder.path(); }
};

} // namespace testkit
