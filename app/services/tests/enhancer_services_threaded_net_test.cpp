/*
 * Checks AIEnhancerServices as a job that can be resumed: enhance() begins with a new photo, and
 * start() in a new job task goes on from what the client still holds. The encoded photo, the
 * uploaded name and the result path are that state; a failure leaves what was already gained, a
 * success empties it. The tests count uploads, requests and downloads on the fake server to see
 * which steps a second run repeats. Held replies and an unmoved clock stop a job at a known step,
 * so that a newer photo or a lost network meets it there.
 */
#include "support/ServiceJobTest.h"

#include <aiservices/AIEnhancerServices.h>

namespace aiservices {
namespace {

using Enhancer = AIEnhancerServices;

class EnhancerServicesTest : public ServiceJobTest {
protected:
    // Takes the client by reference, so the caller must keep it alive until the record is
    // complete.
    std::shared_ptr<JobRecord> enhance(Enhancer& client, std::shared_ptr<gfx::Image> image) {
        auto record = newRecord();
        client.enhance(std::move(image), imageCompletion(record));
        return record;
    }
    // The screen's try again: start() in a new job task.
    std::shared_ptr<JobRecord> tryAgain(const std::shared_ptr<Enhancer>& client) {
        auto record = newRecord();
        // The task owns a reference to the client and hands over no photo: start() works from what
        // the client kept from the earlier run.
        client->launchJob([client, complete = imageCompletion(record)] { client->start(complete); });
        return record;
    }
    // The state after a success. Anything left here would let a later try again resume a job that
    // is already over.
    static void expectEmpty(const Enhancer& client) {
        EXPECT_FALSE(client.image());
        EXPECT_FALSE(client.imageData());
        EXPECT_FALSE(client.imageName());
        EXPECT_FALSE(client.imagePath());
    }
};

TEST_F(EnhancerServicesTest, TransparentPhotosGoUpAsPNGAndOpaqueOnesAsJPEG) {
    struct Case {
        const char* name;
        std::shared_ptr<gfx::Image> photo;
        const char* extension;
        const char* contentType;
    };
    const Case cases[] = {
        {"transparent", solid(16, 12, 10, 20, 30, 128), ".png", "image/png"},
        {"opaque", solid(16, 12, 10, 20, 30), ".jpg", "image/jpeg"},
    };
    int round = 0;
    // The server keeps its uploads and requests across rounds, so each round compares against a
    // count taken before it or looks at the last entry, and uses its own result path, 0.png and
    // then 1.png.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        analytics.take();
        auto resultPath = "corvane_enhance/result/" + std::to_string(round++) + ".png";
        server.script(Enhancer::kFunctionName, {200, reply(R"({"image_url":")" + resultPath + R"("})")});
        server.publish(resultPath, pngOf(1, 2, 3));
        auto client = makeService<Enhancer>();
        auto uploadsBefore = server.uploadRequests().size();

        auto done = enhance(*client, c.photo);
        ASSERT_TRUE(untilDone(*done));
        EXPECT_EQ(done->calls, 1);
        EXPECT_TRUE(done->onMainThread);
        EXPECT_FALSE(done->error);
        ASSERT_TRUE(done->image);
        // The photo is 16 pixels wide, so a width of 4 shows that the downloaded result came back
        // and not the input.
        EXPECT_EQ(done->image->pixelWidth(), 4);

        auto uploads = server.uploadRequests();
        ASSERT_EQ(uploads.size(), uploadsBefore + 1);
        const auto& name = uploads.back();
        EXPECT_EQ(name.rfind("corvane_enhance/upload/2024-01-01/", 0), 0u) << name;
        EXPECT_TRUE(name.ends_with(c.extension)) << name;
        // Cuts the file name down to its stem: from ".../2024-01-01/ID.png" the part after the
        // last slash is "ID.png", and the part before the dot is "ID".
        auto uuid = name.substr(name.rfind('/') + 1);
        EXPECT_TRUE(testsupport::FakeAIServer::isUpperCaseUUID(uuid.substr(0, uuid.find('.')))) << uuid;
        EXPECT_EQ(server.uploadedObjects().at(name).contentType, c.contentType);
        auto requests = server.requests(Enhancer::kFunctionName);
        ASSERT_FALSE(requests.empty());
        EXPECT_TRUE(requests.back().signatureValid);
        EXPECT_EQ(requests.back().form, (std::map<std::string, std::string>{{"image_name", name}}));
        EXPECT_EQ(contents("EnhanceProcess"), (std::vector<std::string>{"Start", "Upload", "Download"}));
        EXPECT_TRUE(contents("Enhance_Fail").empty());
        expectEmpty(*client);
    }
}

TEST_F(EnhancerServicesTest, ADownloadOutOfTriesResumesWithOnlyTheDownload) {
    server.script(Enhancer::kFunctionName, {200, reply(R"({"image_url":"r/late.png"})")});
    auto client = makeService<Enhancer>();
    const auto downloads = server.downloadRequests().size();
    auto first = enhance(*client, solid(8, 8, 1, 2, 3));
    passDownloadWaits(*client, Enhancer::kDownloadTries, downloads);
    ASSERT_TRUE(untilDone(*first));
    EXPECT_EQ(first->error, KOServicesError::timeout(KOServicesError::Timeout::download));
    // Nothing is published at this path yet, so all 31 attempts miss.
    EXPECT_EQ(server.downloadCount("r/late.png"), 31u);
    EXPECT_EQ(contents("Enhance_Fail"), std::vector<std::string>{"DownloadError"});
    // Photo data, uploaded name and result path all survive the time-out; they are what lets the
    // next run skip straight to the download.
    EXPECT_TRUE(client->imageData());
    auto uploaded = client->imageName();
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(client->imagePath(), "r/late.png");

    // Again: no upload, no request, 31 fresh attempts; the result is there at the last one.
    analytics.take();
    server.publish("r/late.png", pngOf(9, 9, 9), "image/png", {30, 0});
    // Counted afresh, because the 31 attempts of the first run are still in the server's list.
    const auto downloadsBefore = server.downloadRequests().size();
    auto again = tryAgain(client);
    passDownloadWaits(*client, Enhancer::kDownloadTries, downloadsBefore);
    ASSERT_TRUE(untilDone(*again));
    EXPECT_FALSE(again->error);
    EXPECT_TRUE(again->image);
    EXPECT_EQ(again->calls, 1);
    // 31 attempts from the first run and 31 from the second: the retry gets a full set of tries of
    // its own.
    EXPECT_EQ(server.downloadCount("r/late.png"), 62u);
    EXPECT_EQ(server.uploadRequests().size(), 1u);
    EXPECT_EQ(server.requests(Enhancer::kFunctionName).size(), 1u);
    // A resumed run logs Upload as well, although the counts above show that nothing was uploaded
    // again.
    EXPECT_EQ(contents("EnhanceProcess"), (std::vector<std::string>{"Start", "Upload", "Download"}));
    expectEmpty(*client);
}

TEST_F(EnhancerServicesTest, AReplyWithoutAStringAddressIsInvalidJSONAndOnlyTheRequestIsRepeated) {
    // One client for both rounds, since the second round resumes what the first one left in it.
    auto client = makeService<Enhancer>();
    int requests = 0;
    for (std::string data : {R"({})", R"({"image_url":7})"}) {
        SCOPED_TRACE(data);
        analytics.take();
        server.script(Enhancer::kFunctionName, {200, reply(data)});
        // `requests` does two jobs: 0 selects the first run with the photo, later values select
        // try again, and after the increment it is the number of requests the server should have
        // seen.
        auto done = requests == 0 ? enhance(*client, solid(8, 8, 1, 2, 3)) : tryAgain(client);
        ASSERT_TRUE(untilDone(*done));
        ++requests;
        EXPECT_EQ(done->calls, 1);
        EXPECT_FALSE(done->image);
        EXPECT_EQ(done->error, KOServicesError::invalidJSON());
        EXPECT_EQ(contents("Enhance_Fail"), std::vector<std::string>{"JsonError"});
        EXPECT_FALSE(client->imagePath());
        EXPECT_EQ(server.requests(Enhancer::kFunctionName).size(), static_cast<std::size_t>(requests));
        EXPECT_EQ(server.uploadRequests().size(), 1u);
    }
    EXPECT_TRUE(server.downloadRequests().empty());
    auto sent = server.requests(Enhancer::kFunctionName);
    // The second request names the same upload as the first, so the form has not changed.
    EXPECT_EQ(sent[0].form, sent[1].form);
}

TEST_F(EnhancerServicesTest, OfflineAtTheDownloadAndNoPhoto) {
    server.script(Enhancer::kFunctionName, held(R"({"image_url":"r/e.png"})"));
    server.publish("r/e.png", pngOf(1, 1, 1));
    auto client = makeService<Enhancer>();
    auto offline = enhance(*client, solid(8, 8, 1, 2, 3));
    // Waits for the request to reach the server before the network goes, so that only the download
    // can meet the loss.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return server.heldCount() == 1; }, 20));
    setReachable(false);
    server.release();
    ASSERT_TRUE(untilDone(*offline));
    EXPECT_EQ(offline->error, KOServicesError::networkError());
    EXPECT_TRUE(contents("Enhance_Fail").empty());
    EXPECT_TRUE(server.downloadRequests().empty());
    // The path from the reply is kept even though the download never began, so a retry would need
    // only that step.
    EXPECT_EQ(client->imagePath(), "r/e.png");

    setReachable(true);
    analytics.take();
    // A missing photo still counts as a new job: it logs Start, fails as UploadError and clears
    // the path left by the job before, as the last check shows.
    auto none = enhance(*client, nullptr);
    ASSERT_TRUE(untilDone(*none));
    EXPECT_EQ(none->calls, 1);
    EXPECT_TRUE(none->onMainThread);
    EXPECT_EQ(none->error, KOServicesError::inputEmpty(KOServicesError::InputEmpty::source));
    EXPECT_EQ(contents("EnhanceProcess"), std::vector<std::string>{"Start"});
    EXPECT_EQ(contents("Enhance_Fail"), std::vector<std::string>{"UploadError"});
    EXPECT_FALSE(client->imagePath());
}

TEST_F(EnhancerServicesTest, ANewPhotoSupersedesTheJobWaitingOnItsDownload) {
    // Replies are used in the order they are scripted: the first goes to the old job, the held one
    // to the new. Only the new result is published, so the old job keeps waiting for its download.
    server.script(Enhancer::kFunctionName, {200, reply(R"({"image_url":"r/old.png"})")});
    server.script(Enhancer::kFunctionName, held(R"({"image_url":"r/new.png"})"));
    server.publish("r/new.png", pngOf(5, 6, 7));
    auto client = makeService<Enhancer>();
    auto old = enhance(*client, solid(8, 8, 1, 2, 3));
    ASSERT_TRUE(untilDownloads(1));
    // Makes sure the old job is between two attempts when the new photo arrives. The clock does
    // not move in this test, so only cancellation can wake it.
    ASSERT_TRUE(untilWaiting(*client));

    auto fresh = enhance(*client, solid(6, 6, 200, 100, 0));
    ASSERT_TRUE(untilDone(*old));
    EXPECT_EQ(old->calls, 1);
    EXPECT_TRUE(old->onMainThread);
    EXPECT_EQ(old->error, KOServicesError::cancel());
    // The new job encoded and uploaded its own photo; the old result path is nowhere.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return server.heldCount() == 1; }, 20));
    auto uploads = server.uploadRequests();
    ASSERT_EQ(uploads.size(), 2u);
    // The held reply keeps the new job between its request and its download, the one moment when
    // its name is set and its path must still be empty.
    EXPECT_EQ(client->imageName(), uploads[1]);
    EXPECT_FALSE(client->imagePath());
    EXPECT_EQ(server.requests(Enhancer::kFunctionName).back().field("image_name"), uploads[1]);

    server.release();
    ASSERT_TRUE(untilDone(*fresh));
    EXPECT_EQ(fresh->calls, 1);
    EXPECT_FALSE(fresh->error);
    ASSERT_TRUE(fresh->image);
    // Read again after the new job is done, to catch a late second completion of the old one.
    EXPECT_EQ(old->callCount(), 1);
    EXPECT_TRUE(contents("Enhance_Fail").empty());
    expectEmpty(*client);
}

TEST_F(EnhancerServicesTest, ANewPhotoEndsTheOldJobsRequestAtOnce) {
    server.script(Enhancer::kFunctionName, held(R"({"image_url":"r/old.png"})"));
    server.script(Enhancer::kFunctionName, {200, reply(R"({"image_url":"r/new.png"})")});
    // Both results are available, so the missing download of the old one below means that the job
    // did not ask for it.
    server.publish("r/old.png", pngOf(1, 1, 1));
    server.publish("r/new.png", pngOf(5, 6, 7));
    auto client = makeService<Enhancer>();
    auto old = enhance(*client, solid(8, 8, 1, 2, 3));
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return server.heldCount() == 1; }, 20));

    // The server still holds the old reply: cancelling the old job's task ended its request.
    auto fresh = enhance(*client, solid(6, 6, 200, 100, 0));
    ASSERT_TRUE(untilDone(*old));
    EXPECT_EQ(old->error, KOServicesError::cancel());
    ASSERT_TRUE(untilDone(*fresh));
    EXPECT_FALSE(fresh->error);
    EXPECT_EQ(old->callCount(), 1);
    // Still 1: the old job completed without its reply ever being released.
    EXPECT_EQ(server.heldCount(), 1);
    EXPECT_EQ(server.downloadRequests(), std::vector<std::string>{"r/new.png"});
    EXPECT_TRUE(contents("Enhance_Fail").empty());
    expectEmpty(*client);
}

} // namespace
} // namespace aiservices
