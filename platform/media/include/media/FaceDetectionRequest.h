#pragma once

#include <atomic>
#include <memory>

namespace media {

// The handle of an asynchronous face detection: cancel() before the answer is delivered and the
// completion is never called. Copies share one request. Any thread.
class FaceDetectionRequest {
public:
    FaceDetectionRequest() : m_cancelled(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { m_cancelled->store(true); }
    bool isCancelled() const { return m_cancelled->load(); }

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

} // namespace media
