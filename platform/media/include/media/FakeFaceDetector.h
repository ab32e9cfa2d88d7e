#pragma once

#include <media/FaceDetector.h>

#include <atomic>
#include <mutex>

namespace media {

// A detector for tests: answers the result it was given (no faces at first), whatever the image, and
// counts the calls. Any thread.
class FakeFaceDetector final : public FaceDetector {
public:
    explicit FakeFaceDetector(std::vector<gfx::Rect> faces = {});

    Result detectFaces(const gfx::Image& image) const override;

    void setFaces(std::vector<gfx::Rect> faces);
    void setFailure(std::string error);
    int callCount() const { return m_calls; }

private:
    mutable std::mutex m_mutex;
    Result m_result;
    mutable std::atomic<int> m_calls{0};
};

} // namespace media
