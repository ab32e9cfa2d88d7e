#pragma once

#include <media/FaceDetector.h>

#include <filesystem>
#include <memory>

namespace media {

// Face detection with a Haar cascade (OpenCV objdetect). The photo is reduced to grey, at most
// `maxSide` pixels on its long side, and histogram-equalised; the boxes found are scaled back to the
// photo's pixels. A cascade that is missing or unreadable is logged once and makes every call fail.
// Loaded classifiers are pooled, so several threads detect at the same time without waiting.
class CascadeFaceDetector final : public FaceDetector {
public:
    struct Settings {
        // Debian opencv-data's frontal-face cascade unless the build chose another.
        std::filesystem::path cascadePath{defaultCascadePath()};
        // Step between the scales searched: smaller finds more sizes, slower.
        double scaleFactor{1.1};
        // Overlapping hits a face needs to count. 3 (the library's usual value) lets false faces
        // through on small photos; 5 keeps real faces and drops them.
        int minNeighbors{5};
        // Long side of the copy that is searched, in pixels.
        int maxSide{1024};
        // Smallest face searched, in pixels of that copy.
        int minFaceSide{24};
    };

    CascadeFaceDetector();
    explicit CascadeFaceDetector(Settings settings);
    ~CascadeFaceDetector() override;

    const Settings& settings() const { return m_settings; }
    // False when the cascade could not be loaded.
    bool isReady() const;

    Result detectFaces(const gfx::Image& image) const override;

    static std::filesystem::path defaultCascadePath();

private:
    struct Pool;
    Settings m_settings;
    std::unique_ptr<Pool> m_pool;
};

} // namespace media
