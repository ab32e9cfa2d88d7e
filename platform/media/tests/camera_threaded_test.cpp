/*
 * Checks the camera interface twice: through the shared default, which has no device and refuses
 * access, and through a fake whose answers and devices a test sets. Access answers arrive off the
 * main thread, so a helper turns the main run loop until the callback has left its result in a
 * small set of atomics.
 */
#include <media/Camera.h>
#include <media/FakeCamera.h>
#include <media/NullCamera.h>

#include <ui/ViewController.h>

#include <core/RunLoop.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using media::Camera;
using media::FakeCamera;
using Status = Camera::AuthorizationStatus;

// Written on the callback's thread and read on the main one, hence the atomics. onMainThread
// starts as true, so the checks for false pass only if the callback has stored its own finding.
struct Answer {
    std::atomic<bool> called{false};
    std::atomic<bool> granted{false};
    std::atomic<bool> onMainThread{true};
};

// The callback keeps a reference to the answer, which must therefore outlive it. It sets called
// last: once the waiting loop sees that flag, the other two values are already in place.
void request(Camera& camera, Answer& answer) {
    camera.requestAccess([&answer](bool granted) {
        answer.granted = granted;
        answer.onMainThread = core::RunLoop::isMainThread();
        answer.called = true;
    });
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return answer.called.load(); }, 10));
}

TEST(Camera, TheSharedCameraHasNoDeviceAndNeverGrantsAccess) {
    auto camera = Camera::shared();
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->isDeviceAvailable(Camera::Device::Rear));
    EXPECT_FALSE(camera->isDeviceAvailable(Camera::Device::Front));
    EXPECT_EQ(camera->authorizationStatus(), Status::Restricted);
    EXPECT_EQ(camera->makeCaptureController([](auto&, auto) {}), nullptr);
    Answer answer;
    request(*camera, answer);
    EXPECT_FALSE(answer.granted);
    EXPECT_FALSE(answer.onMainThread);

    auto fake = std::make_shared<FakeCamera>();
    Camera::setShared(fake);
    EXPECT_EQ(Camera::shared(), fake);
    // The shared camera is global to the process. Null brings a default back, so later tests do
    // not meet the fake.
    Camera::setShared(nullptr);
    EXPECT_NE(Camera::shared(), fake);
    EXPECT_FALSE(Camera::shared()->isDeviceAvailable(Camera::Device::Rear));
}

TEST(FakeCamera, AnswersFollowTheScriptOffTheMainThreadThenKeepTheStatus) {
    FakeCamera camera;
    EXPECT_EQ(camera.authorizationStatus(), Status::NotDetermined);
    // Two scripted answers for three requests: the third finds the script used up and is answered
    // from the status the second left. An undetermined answer counts as not granted.
    camera.scriptAnswers({Status::NotDetermined, Status::Authorized});
    const std::pair<bool, Status> expected[] = {
        {false, Status::NotDetermined}, {true, Status::Authorized}, {true, Status::Authorized}};
    for (const auto& [granted, status] : expected) {
        Answer answer;
        request(camera, answer);
        EXPECT_EQ(answer.granted, granted);
        EXPECT_FALSE(answer.onMainThread);
        EXPECT_EQ(camera.authorizationStatus(), status);
    }
    EXPECT_EQ(camera.requestCount(), 3);
}

TEST(FakeCamera, CaptureScreensNeedADeviceAndReportThePhotoOnce) {
    FakeCamera camera;
    int reports = 0;
    std::shared_ptr<gfx::Image> reported;
    auto handler = [&](ui::ViewController&, std::shared_ptr<gfx::Image> photo) {
        ++reports;
        reported = std::move(photo);
    };
    // With no device there is no capture screen, and so no capture to finish.
    EXPECT_EQ(camera.makeCaptureController(handler), nullptr);
    EXPECT_FALSE(camera.finishCapture(nullptr));

    camera.setDevices({Camera::Device::Front});
    EXPECT_TRUE(camera.isDeviceAvailable(Camera::Device::Front));
    EXPECT_FALSE(camera.isDeviceAvailable(Camera::Device::Rear));
    auto capture = camera.makeCaptureController(handler);
    ASSERT_NE(capture, nullptr);
    // One, not two: the refused attempt above left no controller behind.
    ASSERT_EQ(camera.captureControllers().size(), 1u);
    auto photo = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 4, 2, std::vector<std::uint8_t>(32, 255));
    EXPECT_TRUE(camera.finishCapture(photo));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reported, photo);
}

} // namespace
