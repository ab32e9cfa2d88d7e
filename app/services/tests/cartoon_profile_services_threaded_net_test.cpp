/*
 * Runs CartoonProfileServices::start() against the fake server behind ServiceJobTest, with a fake
 * face detector in place of the real one. A test sets the faces, scripts the function's reply and,
 * for a success, publishes the result image; the fixture's start() then launches the job and
 * untilDone() waits for its completion. Results come back on two paths: the JobRecord holds the
 * completion and the order of the callbacks, while cropped faces land in the fixture. Faces and
 * replies have to be set before the launch, because the job runs as a task of its own.
 */
#include "support/ServiceJobTest.h"

#include <aiservices/CartoonProfileServices.h>

#include <cutout/CoreMLManager.h>

#include <media/FakeFaceDetector.h>

namespace aiservices {
namespace {

using Cartoon = CartoonProfileServices;

class CartoonServicesTest : public ServiceJobTest {
protected:
    void SetUp() override {
        ServiceJobTest::SetUp();
        // The detector is set on the class, not on an object, so it would outlast this test;
        // TearDown clears it so that the next test does not inherit these faces.
        cutout::CoreMLManager::setFaceDetector(detector);
    }
    void TearDown() override {
        cutout::CoreMLManager::setFaceDetector(nullptr);
        ServiceJobTest::TearDown();
    }

    // start() in a job task, as the progress page runs it; the face callback records into `faces`.
    std::shared_ptr<JobRecord> start(const std::shared_ptr<Cartoon>& client,
                                     std::shared_ptr<gfx::Image> photo,
                                     const std::string& style = "style-a") {
        auto record = newRecord();
        // A call on the wrong thread is recorded under another label, so comparing `order` also
        // checks the thread. The lambda captures `this` to reach `faces` and therefore must not
        // run after the fixture is gone.
        Cartoon::FaceCallback onFace = [record, this](std::shared_ptr<gfx::Image> face) {
            std::lock_guard lock(record->mutex);
            record->order.push_back(core::RunLoop::isMainThread() ? "face" : "face off main");
            faces.push_back(std::move(face));
        };
        client->launchJob([client, photo, style, onFace, complete = imageCompletion(record)] {
            client->start(photo, onFace, style, complete);
        });
        return record;
    }

    // A 200 × 100 photo with a face box of 20 × 20 at (80, 30): its square is 46 pixels wide.
    static std::shared_ptr<gfx::Image> portrait() { return solid(200, 100, 90, 80, 70); }

    // Reports no face until a test calls setFaces(); the first test depends on that.
    std::shared_ptr<media::FakeFaceDetector> detector{std::make_shared<media::FakeFaceDetector>()};
    std::vector<std::shared_ptr<gfx::Image>> faces;
};

TEST_F(CartoonServicesTest, NoFaceFailsBeforeAnythingIsSent) {
    auto done = start(makeService<Cartoon>(), portrait());
    ASSERT_TRUE(untilDone(*done));
    EXPECT_EQ(done->calls, 1);
    EXPECT_TRUE(done->onMainThread);
    EXPECT_EQ(done->error, KOServicesError::inputEmpty(KOServicesError::InputEmpty::detect));
    // Start is logged before the face check, and the missing face counts as UploadError although
    // no upload was tried.
    EXPECT_EQ(contents("CartoonProcess"), std::vector<std::string>{"Start"});
    EXPECT_EQ(contents("Cartoon_Fail"), std::vector<std::string>{"UploadError"});
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(server.uploadRequests().empty());
    EXPECT_TRUE(faces.empty());
    EXPECT_EQ(done->order, std::vector<std::string>{"complete"});
}

TEST_F(CartoonServicesTest, AFaceIsCroppedReportedUploadedAndCartooned) {
    detector->setFaces({gfx::Rect{80, 30, 20, 20}});
    server.script(Cartoon::kFunctionName, {200, reply(R"({"image_url":"c/r.png"})")});
    server.publish("c/r.png", pngOf(3, 4, 5));
    auto done = start(makeService<Cartoon>(), portrait(), "pixar");
    ASSERT_TRUE(untilDone(*done));
    EXPECT_EQ(done->calls, 1);
    EXPECT_FALSE(done->error);
    ASSERT_TRUE(done->image);
    EXPECT_EQ(done->order, (std::vector<std::string>{"face", "complete"}));
    ASSERT_EQ(faces.size(), 1u);
    // The crop is 46 pixels wide and the photo 200, so handing back the whole photo would fail
    // here.
    EXPECT_EQ(faces[0]->pixelWidth(), 46);
    EXPECT_EQ(faces[0]->pixelHeight(), 46);
    EXPECT_EQ(contents("CartoonProcess"),
              (std::vector<std::string>{"Start", "SizeChoose", "Upload", "Download"}));
    EXPECT_TRUE(contents("Cartoon_Fail").empty());

    auto uploads = server.uploadRequests();
    ASSERT_EQ(uploads.size(), 1u);
    // rfind() with position 0 can match only at the start, so a result of 0 means the name begins
    // with this prefix.
    EXPECT_EQ(uploads[0].rfind("marlo_cartoon3d/upload/2024-01-01/", 0), 0u) << uploads[0];
    EXPECT_TRUE(uploads[0].ends_with(".jpg"));
    auto object = server.uploadedObjects().at(uploads[0]);
    EXPECT_EQ(object.contentType, "image/jpeg");
    // Decoding the stored bytes shows that the crop itself went up, not the photo it was cut from.
    auto uploaded = decode(object.body);
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->pixelWidth(), 46);
    EXPECT_EQ(uploaded->pixelHeight(), 46);
    auto requests = server.requests(Cartoon::kFunctionName);
    ASSERT_EQ(requests.size(), 1u);
    // The whole form is compared, so an extra field fails too, and the image name has to be the
    // one just uploaded.
    EXPECT_EQ(requests[0].form,
              (std::map<std::string, std::string>{{"image_name", uploads[0]}, {"style_name", "pixar"}}));
}

TEST_F(CartoonServicesTest, ATransparentFaceGoesUpAsPNG) {
    detector->setFaces({gfx::Rect{80, 30, 20, 20}});
    server.script(Cartoon::kFunctionName, {200, reply(R"({"image_url":"c/t.png"})")});
    server.publish("c/t.png", pngOf(3, 4, 5));
    // The last argument, 200, makes the photo see-through; portrait() omits it, and its face goes
    // up as JPEG.
    auto done = start(makeService<Cartoon>(), solid(200, 100, 90, 80, 70, 200));
    ASSERT_TRUE(untilDone(*done));
    EXPECT_FALSE(done->error);
    auto uploads = server.uploadRequests();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].ends_with(".png"));
    EXPECT_EQ(server.uploadedObjects().at(uploads[0]).contentType, "image/png");
}

TEST_F(CartoonServicesTest, ACartoonThatNeverComesTimesOutAfterSixteenTries) {
    detector->setFaces({gfx::Rect{80, 30, 20, 20}});
    server.script(Cartoon::kFunctionName, {200, reply(R"({"image_url":"c/never.png"})")});
    auto client = makeService<Cartoon>();
    // Taken before the job starts: read later, the baseline could already include the job's first
    // attempt.
    const auto downloads = server.downloadRequests().size();
    auto done = start(client, portrait());
    passDownloadWaits(*client, Cartoon::kDownloadTries, downloads);
    ASSERT_TRUE(untilDone(*done));
    EXPECT_EQ(done->calls, 1);
    EXPECT_EQ(done->error, KOServicesError::timeout(KOServicesError::Timeout::download));
    // Nothing is published at this path, so each attempt misses. The waits above follow
    // kDownloadTries, but this literal does not, so changing the constant fails here.
    EXPECT_EQ(server.downloadCount("c/never.png"), 16u);
    EXPECT_EQ(contents("Cartoon_Fail"), std::vector<std::string>{"DownloadError"});
    EXPECT_EQ(done->order, (std::vector<std::string>{"face", "complete"}));
}

} // namespace
} // namespace aiservices
