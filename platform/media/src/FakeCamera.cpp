/*
 * Plays a camera from scripted state: tests choose the devices, the status and the answers to
 * access requests, then finish or cancel the capture the app opened. The mutex guards that
 * scripted state and the request count.
 */
#include <media/FakeCamera.h>

#include <ui/ViewController.h>

#include <core/DispatchQueue.h>

#include <algorithm>

namespace media {

void FakeCamera::setDevices(std::set<Device> devices) {
    std::lock_guard lock(m_mutex);
    m_devices = std::move(devices);
}

void FakeCamera::setStatus(AuthorizationStatus status) {
    std::lock_guard lock(m_mutex);
    m_status = status;
}

void FakeCamera::scriptAnswers(std::vector<AuthorizationStatus> answers) {
    std::lock_guard lock(m_mutex);
    m_answers.assign(answers.begin(), answers.end());
}

int FakeCamera::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool FakeCamera::isDeviceAvailable(Device device) const {
    std::lock_guard lock(m_mutex);
    return m_devices.contains(device);
}

Camera::AuthorizationStatus FakeCamera::authorizationStatus() const {
    std::lock_guard lock(m_mutex);
    return m_status;
}

void FakeCamera::requestAccess(std::function<void(bool granted)> handler) {
    bool granted = false;
    {
        std::lock_guard lock(m_mutex);
        ++m_requests;
        // Each request uses up one answer, which also becomes the status. Once none are left the
        // status stands, so after a single Authorized answer later requests are granted too.
        if (!m_answers.empty()) {
            m_status = m_answers.front();
            m_answers.pop_front();
        }
        granted = m_status == AuthorizationStatus::Authorized;
    }
    // Called from the queue, after the lock is released, so the handler may call back into the
    // camera.
    core::DispatchQueue::global().async([handler = std::move(handler), granted] { handler(granted); });
}

std::shared_ptr<ui::ViewController> FakeCamera::makeCaptureController(CaptureHandler handler) {
    if (!isDeviceAvailable(Device::Rear) && !isDeviceAvailable(Device::Front))
        return nullptr;
    auto capture = ui::make<ui::ViewController>();
    // Both lists grow together, so their last entries belong to the same capture.
    m_captures.push_back(capture);
    m_handlers.push_back(std::move(handler));
    return capture;
}

bool FakeCamera::finishCapture(std::shared_ptr<gfx::Image> photo) {
    if (m_captures.empty())
        return false;
    // The entry stays in the list, so a second call reaches the same capture again. Closing the
    // controller is left to the handler.
    auto capture = m_captures.back();
    if (auto handler = m_handlers.back())
        handler(*capture, std::move(photo));
    return true;
}

bool FakeCamera::cancelCapture() {
    if (m_captures.empty())
        return false;
    // The handler is not called.
    m_captures.back()->dismiss(true);
    return true;
}

} // namespace media
