#pragma once

#include <functional>
#include <memory>

namespace gfx {
class Image;
}
namespace ui {
class ViewController;
}

namespace media {

// The cameras of the device, the app's permission to capture video, and the screen that takes a photo.
// Any thread, except makeCaptureController() (main thread).
class Camera {
public:
    enum class Device { Rear, Front };
    enum class AuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };
    // Called once with the photo taken, on the main thread. The capture screen is still on screen:
    // whoever presented it dismisses it. A cancelled capture dismisses itself and calls nothing.
    using CaptureHandler =
        std::function<void(ui::ViewController& capture, std::shared_ptr<gfx::Image> photo)>;

    virtual ~Camera() = default;

    // The camera the app shares: one with no device unless another was set.
    static std::shared_ptr<Camera> shared();
    static void setShared(std::shared_ptr<Camera> camera);

    virtual bool isDeviceAvailable(Device device) const = 0;
    virtual AuthorizationStatus authorizationStatus() const = 0;
    // Asks the user once; the handler runs on a thread of the camera's choosing (never inline) with
    // whether access was granted. Read authorizationStatus() again for the full answer.
    virtual void requestAccess(std::function<void(bool granted)> handler) = 0;
    // The capture screen, to be presented; null when no device is available.
    virtual std::shared_ptr<ui::ViewController> makeCaptureController(CaptureHandler handler) = 0;
};

} // namespace media
