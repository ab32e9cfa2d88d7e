/*
 * Runs object-removal jobs against a scripted local HTTP server and checks what was uploaded,
 * requested, downloaded, logged and handed to the completion. A test scripts the server first,
 * starts a job that fills a shared record, waits for that record, then compares it with the
 * server's request logs. The retry tests reuse one client, since the progress made by the first
 * attempt is what the second resumes from: uploads already stored, or a result address already
 * received, must not be asked for twice.
 */
#include "support/ServiceJobTest.h"

#include <aiservices/RemoveServices.h>

#include <gfx/ImageEncoder.h>

namespace aiservices {
namespace {

using Remove = RemoveServices;

class RemoveServicesTest : public ServiceJobTest {
protected:
    // Returns at once, while the job may still be running. The completion fills the shared record
    // later, so callers wait with untilDone before reading it.
    std::shared_ptr<JobRecord> removeObjects(Remove& client, std::shared_ptr<gfx::Image> photo,
                                             std::shared_ptr<gfx::Image> mask) {
        auto record = newRecord();
        client.removeObjects(std::move(photo), std::move(mask), removeCompletion(record));
        return record;
    }
    // Passes neither photo nor mask, so the run depends on what the client kept from its earlier
    // attempt. The lambda's copy of the shared pointer keeps the client alive for as long as the
    // lambda exists.
    std::shared_ptr<JobRecord> tryAgain(const std::shared_ptr<Remove>& client) {
        auto record = newRecord();
        client->launchJob([client, complete = removeCompletion(record)] { client->start(complete); });
        return record;
    }
    static std::shared_ptr<gfx::Image> photo() { return solid(12, 8, 120, 130, 140); }
    static std::shared_ptr<gfx::Image> mask() { return solid(12, 8, 255, 255, 255, 255); }
    // A failed encoding becomes an empty string, so comparing it with a stored body fails the
    // check instead of dereferencing an empty optional.
    static std::string bytes(const std::optional<std::vector<std::uint8_t>>& data) {
        return data ? std::string(data->begin(), data->end()) : std::string();
    }
};

TEST_F(RemoveServicesTest, AFirstRequestUploadsThePhotoAndTheMask) {
    server.script(Remove::kFunctionName, {200, reply(R"({"image_url":"i/result.png"})")});
    server.publish("i/result.png", pngOf(7, 8, 9));
    auto client = makeService<Remove>();
    auto source = photo();
    auto done = removeObjects(*client, source, mask());
    ASSERT_TRUE(untilDone(*done));
    EXPECT_EQ(done->calls, 1);
    EXPECT_TRUE(done->onMainThread);
    EXPECT_FALSE(done->error);
    ASSERT_TRUE(done->image);

    auto uploads = server.uploadRequests();
    ASSERT_EQ(uploads.size(), 2u);
    // rfind with position 0 can match at the start alone, which makes this a prefix test.
    EXPECT_EQ(uploads[0].rfind("corvane_inpaint/upload/2024-01-01/", 0), 0u) << uploads[0];
    EXPECT_TRUE(uploads[0].ends_with(".jpg"));
    EXPECT_TRUE(uploads[1].ends_with(".png"));
    auto objects = server.uploadedObjects();
    EXPECT_EQ(objects.at(uploads[0]).contentType, "image/jpeg");
    // Byte equality pins both the encoder and its quality of 1.0: the stored photo has to be the
    // same JPEG that encoding the source here produces.
    EXPECT_EQ(objects.at(uploads[0]).body, bytes(gfx::ImageEncoder::jpeg(*source, 1.0)));
    EXPECT_EQ(objects.at(uploads[1]).contentType, "image/png");
    auto requests = server.requests(Remove::kFunctionName);
    ASSERT_EQ(requests.size(), 1u);
    // Comparing the whole form also catches an extra field, which looking up the two names would
    // miss.
    EXPECT_EQ(requests[0].form,
              (std::map<std::string, std::string>{{"image_name", uploads[0]}, {"mask_name", uploads[1]}}));
    EXPECT_EQ(server.downloadRequests(), std::vector<std::string>{"i/result.png"});
    EXPECT_EQ(contents("RemoveProcess"), (std::vector<std::string>{"Start", "Upload", "Download"}));
    EXPECT_TRUE(contents("Remove_Fail").empty());
    EXPECT_EQ(done->imagePath, "i/result.png");
    EXPECT_EQ(done->sourcePath, uploads[0]);
}

// The photo is given as a path that already exists, so the single upload has to be the mask. The
// given path must come through unchanged, both in the image_name field and as the record's
// sourcePath.
TEST_F(RemoveServicesTest, AFollowUpUploadsOnlyTheMaskAndNamesTheGivenPath) {
    server.script(Remove::kFunctionName, {200, reply(R"({"image_url":"i/second.png"})")});
    server.publish("i/second.png", pngOf(7, 8, 9));
    auto client = makeService<Remove>();
    auto record = newRecord();
    client->removeObjectsInUploadedImage("corvane_inpaint/result/2024-01-01/first.png", mask(),
                                         removeCompletion(record));
    ASSERT_TRUE(untilDone(*record));
    EXPECT_EQ(record->calls, 1);
    EXPECT_TRUE(record->onMainThread);
    EXPECT_FALSE(record->error);
    EXPECT_TRUE(record->image);
    EXPECT_EQ(record->imagePath, "i/second.png");
    EXPECT_EQ(record->sourcePath, "corvane_inpaint/result/2024-01-01/first.png");
    auto uploads = server.uploadRequests();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].ends_with(".png"));
    auto requests = server.requests(Remove::kFunctionName);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].field("image_name"), "corvane_inpaint/result/2024-01-01/first.png");
    EXPECT_EQ(requests[0].field("mask_name"), uploads[0]);
}

TEST_F(RemoveServicesTest, AReplyWithoutAStringAddressIsRequestedAgainWithoutUploading) {
    auto client = makeService<Remove>();
    // Counts finished attempts and also picks the entry point: at 0 the job starts with images,
    // and at 1 it is a retry on the same client.
    std::size_t requests = 0;
    for (std::string data : {R"({})", R"({"image_url":12})"}) {
        SCOPED_TRACE(data);
        // Empties the log between rounds. Otherwise the second round would see two JsonError
        // entries where one is expected.
        analytics.take();
        server.script(Remove::kFunctionName, {200, reply(data)});
        auto done = requests == 0 ? removeObjects(*client, photo(), mask()) : tryAgain(client);
        ASSERT_TRUE(untilDone(*done));
        ++requests;
        EXPECT_EQ(done->calls, 1);
        EXPECT_EQ(done->error, KOServicesError::invalidJSON());
        EXPECT_EQ(contents("Remove_Fail"), std::vector<std::string>{"JsonError"});
        EXPECT_EQ(server.requests(Remove::kFunctionName).size(), requests);
        // Stays at 2 in both rounds: the first attempt stored photo and mask, and the retry sends
        // their paths again.
        EXPECT_EQ(server.uploadRequests().size(), 2u);
    }
    EXPECT_TRUE(server.downloadRequests().empty());
    auto sent = server.requests(Remove::kFunctionName);
    EXPECT_EQ(sent[0].form, sent[1].form);
}

TEST_F(RemoveServicesTest, TheNetworkLostBeforeTheDownloadIsResumedWithTheDownloadOnly) {
    server.script(Remove::kFunctionName, held(R"({"image_url":"i/r.png"})"));
    server.publish("i/r.png", pngOf(1, 1, 1));
    auto client = makeService<Remove>();
    auto lost = removeObjects(*client, photo(), mask());
    // Waits until the request is held at the server. Turning the network off sooner could stop the
    // job in an earlier phase than the one under test.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return server.heldCount() == 1; }, 20));
    // Must come before release(). In the other order the client could receive the address and
    // begin its download while still online.
    setReachable(false);
    server.release();
    ASSERT_TRUE(untilDone(*lost));
    EXPECT_EQ(lost->error, KOServicesError::networkError());
    // Losing the network is reported to the caller but not logged as a removal failure.
    EXPECT_TRUE(contents("Remove_Fail").empty());
    EXPECT_TRUE(server.downloadRequests().empty());

    setReachable(true);
    auto again = tryAgain(client);
    ASSERT_TRUE(untilDone(*again));
    EXPECT_FALSE(again->error);
    EXPECT_TRUE(again->image);
    // These counts cover both attempts together: two uploads and one removal request from the
    // first, and one download from the second.
    EXPECT_EQ(server.uploadRequests().size(), 2u);
    EXPECT_EQ(server.requests(Remove::kFunctionName).size(), 1u);
    EXPECT_EQ(server.downloadRequests(), std::vector<std::string>{"i/r.png"});
}

TEST_F(RemoveServicesTest, CancelDuringTheDownloadEndsWithCancel) {
    // Nothing is published under this address, so the server answers the download with 404 and the
    // job is still unfinished when cancel arrives.
    server.script(Remove::kFunctionName, {200, reply(R"({"image_url":"i/slow.png"})")});
    auto client = makeService<Remove>();
    auto done = removeObjects(*client, photo(), mask());
    ASSERT_TRUE(untilDownloads(1));
    ASSERT_TRUE(untilWaiting(*client));
    client->cancel();
    ASSERT_TRUE(untilDone(*done));
    EXPECT_EQ(done->calls, 1);
    EXPECT_TRUE(done->onMainThread);
    EXPECT_EQ(done->error, KOServicesError::cancel());
    EXPECT_TRUE(contents("Remove_Fail").empty());
}

// The photo is valid, yet it must not be uploaded either: the missing mask has to be noticed
// before the first upload starts. The failure is still logged, as UploadError.
TEST_F(RemoveServicesTest, NoMaskFailsBeforeAnythingIsUploaded) {
    auto client = makeService<Remove>();
    auto done = removeObjects(*client, photo(), nullptr);
    ASSERT_TRUE(untilDone(*done));
    EXPECT_EQ(done->error, KOServicesError::inputEmpty(KOServicesError::InputEmpty::source));
    EXPECT_EQ(contents("Remove_Fail"), std::vector<std::string>{"UploadError"});
    EXPECT_TRUE(server.uploadRequests().empty());
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace aiservices
