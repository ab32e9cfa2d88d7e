/*
 * Answers each search with a preset result, without looking at the image, and counts the calls;
 * the lock lets the result change between searches on other threads.
 */
#include <media/FakeFaceDetector.h>

namespace media {

FakeFaceDetector::FakeFaceDetector(std::vector<gfx::Rect> faces) : m_result{std::move(faces), {}} {}

FaceDetector::Result FakeFaceDetector::detectFaces(const gfx::Image&) const {
    ++m_calls;
    std::lock_guard lock(m_mutex);
    return m_result;
}

void FakeFaceDetector::setFaces(std::vector<gfx::Rect> faces) {
    std::lock_guard lock(m_mutex);
    // Replaces the whole result, including an earlier failure.
    m_result = {std::move(faces), {}};
}

void FakeFaceDetector::setFailure(std::string error) {
    std::lock_guard lock(m_mutex);
    m_result = Result::failure(std::move(error));
}

} // namespace media
