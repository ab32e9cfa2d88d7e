#pragma once

#include <home/NetworkAnimationView.h>

#include <testkit/TemporaryFolder.h>
#include <testkit/ZipWriter.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <core/FileManager.h>
#include <core/Logger.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Cover packages for the tests: the 3 s, 30 fps test cover of the fixtures (a red 40 × 40 square whose
// centre crosses its 170 × 226 canvas from x = 20 to x = 150 at y = 60, over a blue 40 × 40 image with
// its top left at (65, 160)), and a before-and-after sample of two small WebP images.
namespace covertest {

namespace fs = std::filesystem;

inline fs::path fixtureCover() {
    return fs::path(HOME_TEST_FIXTURES) / "cover";
}

inline std::string fixtureBytes(const fs::path& name) {
    auto bytes = core::FileManager::readFile(fixtureCover() / name);
    EXPECT_TRUE(bytes) << "missing fixture " << name;
    return bytes.value_or("");
}

// Where the test cover's square is drawn at `seconds` into it, in canvas points.
inline double squareCentreX(double seconds) {
    return 20 + 130 * seconds / 3;
}
inline constexpr double kSquareCentreY = 60;
inline constexpr double kImageCentreX = 85;
inline constexpr double kImageCentreY = 180;

inline std::vector<testkit::ZipItem> vectorCover() {
    return {{"data.json", fixtureBytes("data.json")},
            {"images/", ""},
            {"images/img_0.png", fixtureBytes("images/img_0.png")}};
}

inline std::string webpOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 8 * 8; ++i)
        pixels.insert(pixels.end(), {r, g, b, 255});
    auto image = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 8, 8, std::move(pixels), true);
    auto encoded = image ? gfx::ImageEncoder::webp(*image, 0.9) : std::nullopt;
    EXPECT_TRUE(encoded);
    return encoded ? std::string(encoded->begin(), encoded->end()) : std::string();
}

inline std::vector<testkit::ZipItem> keyframeCover() {
    return {{"images/", ""},
            {"images/model.webp", webpOf(200, 40, 40)},
            {"images/effect.webp", webpOf(40, 40, 200)}};
}

// The bytes of an archive holding `items`.
inline std::string zipped(const std::vector<testkit::ZipItem>& items) {
    testkit::TemporaryFolder scratch;
    testkit::writeZip(scratch / "package.zip", items);
    return scratch.read("package.zip").value_or("");
}

// Puts `items` where a download would have unpacked them.
inline void unpackInto(const fs::path& folder, const std::vector<testkit::ZipItem>& items) {
    core::FileManager::createDirectory(folder);
    for (const auto& item : items) {
        fs::path path = folder / item.name;
        if (item.name.ends_with('/')) {
            core::FileManager::createDirectory(path);
            continue;
        }
        core::FileManager::createDirectory(path.parent_path());
        ASSERT_TRUE(core::FileManager::writeAtomically(path, item.data));
    }
}

// Everything below `folder`, relative to it, sorted.
inline std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> paths;
    std::error_code error;
    if (!fs::exists(folder, error))
        return paths;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        paths.push_back(fs::relative(it->path(), folder).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Sends the process's log lines to a file of the test's own while it lives.
class LogCapture {
public:
    explicit LogCapture(fs::path file) : m_file(std::move(file)) {
        EXPECT_TRUE(core::Logger::setLogFile(m_file));
    }
    ~LogCapture() { core::Logger::closeLogFile(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines logged so far that contain `text`.
    std::vector<std::string> lines(std::string_view text) const {
        std::vector<std::string> found;
        std::string all = core::FileManager::readFile(m_file).value_or("");
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            std::string line = all.substr(start, end - start);
            if (line.find(text) != std::string::npos)
                found.push_back(line);
            start = end + 1;
        }
        return found;
    }
    std::size_t count() const { return lines("").size(); }

private:
    fs::path m_file;
};

} // namespace covertest
