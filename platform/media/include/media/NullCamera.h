#pragma once

#include <media/Camera.h>

namespace media {

// A machine without a camera (the desktop): no device, access restricted, no capture screen.
class NullCamera final : public Camera {
public:
    bool isDeviceAvailable(Device) const override { return false; }
    AuthorizationStatus authorizationStatus() const override { return AuthorizationStatus::Restricted; }
    void requestAccess(std::function<void(bool granted)> handler) override;
    std::shared_ptr<ui::ViewController> makeCaptureController(CaptureHandler) override { return nullptr; }
};

} // namespace media
