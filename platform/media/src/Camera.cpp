#include <media/Camera.h>
#include <media/NullCamera.h>

#include <core/DispatchQueue.h>

#include <mutex>

namespace media {

namespace {

std::mutex s_mutex;

std::shared_ptr<Camera>& slot() {
    // Never destroyed: callers on other threads may still ask for it while the process exits.
    static auto* camera = new std::shared_ptr<Camera>(std::make_shared<NullCamera>());
    return *camera;
}

} // namespace

std::shared_ptr<Camera> Camera::shared() {
    std::lock_guard lock(s_mutex);
    return slot();
}

void Camera::setShared(std::shared_ptr<Camera> camera) {
    if (!camera)
        camera = std::make_shared<NullCamera>();
    std::lock_guard lock(s_mutex);
    slot() = std::move(camera);
}

void NullCamera::requestAccess(std::function<void(bool granted)> handler) {
    core::DispatchQueue::global().async([handler = std::move(handler)] { handler(false); });
}

} // namespace media
