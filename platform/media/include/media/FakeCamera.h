#pragma once

#include <media/Camera.h>

#include <deque>
#include <mutex>
#include <set>
#include <vector>

namespace media {

// A scripted camera for tests. Its devices and status are set; each access request takes the next
// scripted answer (or, when none is left, the current status unchanged), makes it the status and tells
// the handler on a worker thread. Capture screens are plain controllers that the test finishes with
// a photo or cancels. Records the calls. Any thread, except the capture screens (main thread).
class FakeCamera final : public Camera {
public:
    void setDevices(std::set<Device> devices);
    void setStatus(AuthorizationStatus status);
    // The statuses that the next requests answer with, in order.
    void scriptAnswers(std::vector<AuthorizationStatus> answers);
    int requestCount() const;

    // The capture screens made so far (main thread).
    const std::vector<std::shared_ptr<ui::ViewController>>& captureControllers() const { return m_captures; }
    // The newest capture screen reports `photo` (main thread); false when there is none.
    bool finishCapture(std::shared_ptr<gfx::Image> photo);
    // The newest capture screen is cancelled: it dismisses itself (main thread).
    bool cancelCapture();

    bool isDeviceAvailable(Device device) const override;
    AuthorizationStatus authorizationStatus() const override;
    void requestAccess(std::function<void(bool granted)> handler) override;
    std::shared_ptr<ui::ViewController> makeCaptureController(CaptureHandler handler) override;

private:
    mutable std::mutex m_mutex;
    std::set<Device> m_devices;
    AuthorizationStatus m_status{AuthorizationStatus::NotDetermined};
    std::deque<AuthorizationStatus> m_answers;
    int m_requests{0};
    std::vector<std::shared_ptr<ui::ViewController>> m_captures;
    std::vector<CaptureHandler> m_handlers;
};

} // namespace media
