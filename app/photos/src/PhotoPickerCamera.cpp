// The picker's camera flow: permission, the capture screen and the photo taken.
#include <photos/PhotoPickerViewController.h>

#include <media/Camera.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Application.h>

#include <core/Bundle.h>
#include <core/DispatchQueue.h>
#include <core/PropertyValue.h>

#include <gfx/Image.h>

namespace photos {

namespace {

using Status = media::Camera::AuthorizationStatus;

// One camera, rear or front, is enough for the flow to start.
bool hasDevice(const media::Camera& camera) {
    return camera.isDeviceAvailable(media::Camera::Device::Rear) ||
           camera.isDeviceAvailable(media::Camera::Device::Front);
}

// Runs a step of the picker on the main queue, whichever thread the access answer came on. The
// picker is held weakly, so a step queued for one that has since been released does nothing.
void onMain(std::weak_ptr<PhotoPickerViewController> weak, void (PhotoPickerViewController::*step)()) {
    core::DispatchQueue::main().async([weak, step] {
        if (auto self = weak.lock())
            ((*self).*step)();
    });
}

// Asks for access; a second "not determined" answer counts as a refusal, so the question is put twice
// at most.
void requestAccess(std::shared_ptr<media::Camera> camera, std::weak_ptr<PhotoPickerViewController> weak,
                   bool askedBefore) {
    // Taken before the capture moves camera away and leaves the parameter empty. The callback then
    // owns the camera and keeps it alive until the answer comes.
    auto* asked = camera.get();
    asked->requestAccess([camera = std::move(camera), weak, askedBefore](bool) {
        // The bool passed in is ignored and the status read instead, because a plain yes or no
        // could not tell an undecided answer from a refusal.
        const Status status = camera->authorizationStatus();
        if (status == Status::Authorized)
            onMain(weak, &PhotoPickerViewController::presentCamera);
        else if (status == Status::NotDetermined && !askedBefore)
            requestAccess(camera, weak, true);
        else
            onMain(weak, &PhotoPickerViewController::showCameraPermissionAlert);
    });
}

std::string bundleName() {
    if (const auto* value = core::Bundle::main().infoValue("CFBundleName"))
        if (const auto* name = value->asString())
            return *name;
    // Used when the bundle has no such entry or its value is not a string.
    return "Corvane";
}

} // namespace

void PhotoPickerViewController::openCamera() {
    auto camera = m_environment.camera;
    if (!hasDevice(*camera))
        return;
    std::weak_ptr<PhotoPickerViewController> weak = sharedAs<PhotoPickerViewController>();
    // Known answers also go through onMain, so the camera screen and the alert are shown from the
    // main queue on each path, and only an undecided status puts the question to the user.
    switch (camera->authorizationStatus()) {
    case Status::Authorized:
        onMain(weak, &PhotoPickerViewController::presentCamera);
        break;
    case Status::NotDetermined:
        requestAccess(std::move(camera), weak, false);
        break;
    case Status::Denied:
    case Status::Restricted:
        onMain(weak, &PhotoPickerViewController::showCameraPermissionAlert);
        break;
    }
}

void PhotoPickerViewController::presentCamera() {
    // Checked again, because time may have passed over the access question and a camera can be
    // unplugged meanwhile.
    if (!hasDevice(*m_environment.camera))
        return;
    std::weak_ptr<PhotoPickerViewController> weak = sharedAs<PhotoPickerViewController>();
    auto capture =
        m_environment.camera->makeCaptureController([weak](ui::ViewController& capture, Image photo) {
            if (auto self = weak.lock())
                self->didFinishCapture(capture, std::move(photo));
        });
    // The camera may give no controller; the picker then simply stays on screen.
    if (capture)
        present(capture, true);
}

void PhotoPickerViewController::showCameraPermissionAlert() {
    auto alert = ui::make<ui::AlertController>("Allow " + bundleName() + " to access Camera", "",
                                               ui::AlertController::Style::Alert);
    alert->addAction(ui::AlertAction::make("Cancel", ui::AlertAction::Style::Cancel));
    // The app cannot give itself access after a refusal, so this button leads to the settings,
    // where the user can.
    alert->addAction(ui::AlertAction::make("Allow", ui::AlertAction::Style::Default, [](ui::AlertAction&) {
        ui::Application::shared().openURL(ui::Application::openSettingsURLString);
    }));
    present(alert, true);
}

void PhotoPickerViewController::didFinishCapture(ui::ViewController& capture, Image photo) {
    std::weak_ptr<PhotoPickerViewController> weak = sharedAs<PhotoPickerViewController>();
    // The photo is handed on in the dismissal's completion, so anything handlePickedImage presents
    // finds the capture screen already gone. An empty photo only closes that screen.
    capture.dismiss(false, [weak, photo = std::move(photo)] {
        auto self = weak.lock();
        if (!self || !photo)
            return;
        self->handlePickedImage(photo->normalizedOrientation(), false);
    });
}

} // namespace photos
