/*
 * Uploads images and raw bytes through a KOServices client to the fake server and checks the
 * object name returned, what the server stored under it, and the error when an upload fails. Names
 * follow corvane_test/upload/<day>/<name>, where the day comes from a manual clock read in the
 * local time zone, so tests that check the day set the zone through a scope object. Time-outs also
 * run on that clock: a test has the server hold an upload, advances the clock by hand and runs the
 * main loop to let the outcome arrive.
 */
#include "support/TransferTest.h"

#include <gfx/ImageDecoder.h>

#include <cstdlib>
#include <ctime>
#include <regex>

namespace aiservices {
namespace {

using testsupport::FakeAIServer;

// The device's time zone for the length of a scope.
class ZoneScope {
public:
    // The old value is copied before setenv, which may invalidate the pointer from getenv. tzset
    // makes the C library's local time follow the new zone. Both act on the whole process, so
    // scopes must nest and not overlap.
    explicit ZoneScope(const char* zone) {
        if (const char* previous = std::getenv("TZ"))
            m_previous = previous;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Runs also when a failed ASSERT returns from the test early, so the zone does not leak into
    // later tests.
    ~ZoneScope() {
        if (m_previous)
            ::setenv("TZ", m_previous->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // A copy would put the old zone back a second time, perhaps in the middle of another scope.
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    // Empty when TZ was not set at all. The destructor then unsets it, since an empty TZ is not
    // the same as none.
    std::optional<std::string> m_previous;
};

class UploadTest : public TransferTest {
protected:
    Outcome<std::string> uploadImage(KOServices& client, std::shared_ptr<gfx::Image> image,
                                     bool isPNG = false, std::optional<std::string> name = std::nullopt) {
        return run<std::string>(
            [&client, image, isPNG, name] { return client.uploadImage(image, isPNG, name); });
    }

    // Upper-case hex digits only, in groups of 8, 4, 4, 4 and 12.
    const std::string uuid = "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}";
    // The manual clock starts at 2024-01-01 00:00 UTC.
    const std::string utcDay = "2024-01-01";
};

TEST_F(UploadTest, ImagesLandInTheDayFolderAsPNGOrJPEG) {
    // The clock stands exactly at midnight UTC, so in any zone west of it the folder would be
    // 2023-12-31 and the patterns below would fail.
    ZoneScope utc("UTC0");
    auto client = makeTransferClient();

    // An alpha of 128 makes the image translucent, and that alone selects PNG here. The opaque
    // image below is uploaded with the same arguments and becomes a JPEG.
    auto translucent = uploadImage(*client, solid(6, 4, 200, 10, 10, 128));
    ASSERT_TRUE(translucent.value) << (translucent.error ? translucent.error->description() : "");
    EXPECT_TRUE(std::regex_match(*translucent.value,
                                 std::regex("corvane_test/upload/" + utcDay + "/" + uuid + "\\.png")))
        << *translucent.value;

    auto opaque = uploadImage(*client, solid(6, 4, 30, 120, 220));
    ASSERT_TRUE(opaque.value);
    EXPECT_TRUE(
        std::regex_match(*opaque.value, std::regex("corvane_test/upload/" + utcDay + "/" + uuid + "\\.jpg")))
        << *opaque.value;

    // Asking for PNG overrides the choice made for an opaque image, and a given name is used as it
    // stands, space included, with no UUID or second extension.
    auto forced = uploadImage(*client, solid(6, 4, 30, 120, 220), true, "given name.png");
    EXPECT_EQ(forced.value, "corvane_test/upload/" + utcDay + "/given name.png");

    // Raw bytes without a name get a bare UUID. No extension is derived from the content type.
    auto bare = run<std::string>([&] { return client->upload("RAW", "image/webp"); });
    ASSERT_TRUE(bare.value);
    EXPECT_TRUE(std::regex_match(*bare.value, std::regex("corvane_test/upload/" + utcDay + "/" + uuid)));

    auto objects = server.uploadedObjects();
    ASSERT_EQ(objects.size(), 4u);
    struct Expected {
        std::string name;
        std::string type;
    };
    // The type must be stored twice, as the object's own content type and as its one metadata
    // entry.
    for (const auto& expected :
         {Expected{*translucent.value, "image/png"}, Expected{*opaque.value, "image/jpeg"},
          Expected{*forced.value, "image/png"}, Expected{*bare.value, "image/webp"}}) {
        SCOPED_TRACE(expected.name);
        ASSERT_EQ(objects.count(expected.name), 1u);
        const auto& object = objects.at(expected.name);
        EXPECT_EQ(object.contentType, expected.type);
        EXPECT_EQ(object.metadata, (std::map<std::string, std::string>{{"contentType", expected.type}}));
    }
    EXPECT_EQ(objects.at(*bare.value).body, "RAW");

    // The PNG keeps its alpha; the JPEG is at full quality and of the same size.
    auto decode = [](const std::string& body) {
        return gfx::ImageDecoder::decode(
            std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
    };
    auto translucentBack = decode(objects.at(*translucent.value).body);
    ASSERT_TRUE(translucentBack.hasValue());
    // Looks at the bytes themselves, as a name ending in .png and a matching content type would
    // not prove the format.
    EXPECT_EQ(gfx::ImageDecoder::sniff(
                  std::span(reinterpret_cast<const std::uint8_t*>(objects.at(*translucent.value).body.data()),
                            objects.at(*translucent.value).body.size())),
              gfx::ImageDecoder::Type::Png);
    auto rgba = translucentBack.value()->converted(gfx::Image::Format::RGBA8);
    // Byte 3 is the alpha of the first pixel in RGBA order.
    EXPECT_EQ(rgba->pixels()[3], 128);
    auto opaqueBack = decode(objects.at(*opaque.value).body);
    ASSERT_TRUE(opaqueBack.hasValue());
    EXPECT_EQ(opaqueBack.value()->pixelWidth(), 6);
    EXPECT_EQ(opaqueBack.value()->pixelHeight(), 4);
    auto opaqueRGBA = opaqueBack.value()->converted(gfx::Image::Format::RGBA8);
    for (std::size_t i = 0; i < opaqueRGBA->pixels().size(); i += 4) {
        // JPEG is lossy, so a colour may be off by up to 2. The step of four passes over the alpha
        // byte.
        EXPECT_NEAR(opaqueRGBA->pixels()[i], 30, 2);
        EXPECT_NEAR(opaqueRGBA->pixels()[i + 1], 120, 2);
        EXPECT_NEAR(opaqueRGBA->pixels()[i + 2], 220, 2);
    }
}

TEST_F(UploadTest, TheDayFolderIsTheDevicesLocalDate) {
    // One client for both zones, so the day must be worked out at each upload and not kept from
    // the first.
    auto client = makeTransferClient();
    std::vector<std::string> names;
    // POSIX zone strings count the offset westwards, against the usual sign: "<-12>12" is UTC−12
    // and "<+14>-14" is UTC+14. The part in angle brackets is just the zone's name.
    for (const char* zone : {"<-12>12", "<+14>-14"}) {
        ZoneScope scope(zone);
        auto outcome = run<std::string>([&] { return client->upload("x", "image/png", "a.png"); });
        ASSERT_TRUE(outcome.value) << zone;
        names.push_back(*outcome.value);
    }
    // 2024-01-01 00:00 UTC is noon of the last day of 2023 at UTC−12 and 14:00 of New Year's Day at UTC+14.
    EXPECT_EQ(names, (std::vector<std::string>{"corvane_test/upload/2023-12-31/a.png",
                                               "corvane_test/upload/2024-01-01/a.png"}));
}

TEST_F(UploadTest, FailuresOfTheUpload) {
    auto client = makeTransferClient();

    // Nothing to send, and nowhere to send it.
    auto missing = uploadImage(*client, nullptr);
    EXPECT_EQ(missing.error, KOServicesError::inputEmpty(KOServicesError::InputEmpty::source));
    setReachable(false);
    // Taken before both offline uploads, so the comparison below shows that neither the image nor
    // the raw bytes started a request.
    auto sentBefore = net::HttpClient::requestsEverStarted();
    EXPECT_EQ(uploadImage(*client, solid(2, 2, 1, 2, 3)).error, KOServicesError::networkError());
    EXPECT_EQ(run<std::string>([&] { return client->upload("x", "image/png"); }).error,
              KOServicesError::networkError());
    EXPECT_EQ(net::HttpClient::requestsEverStarted(), sentBefore);
    EXPECT_TRUE(server.uploadRequests().empty());
    // The network must be back before the next case, or it would end as a network error without
    // reaching the storage.
    setReachable(true);

    // The storage refuses it.
    server.scriptUpload({500, false});
    EXPECT_EQ(run<std::string>([&] { return client->upload("x", "image/png"); }).error,
              KOServicesError::uploadFailed());
    EXPECT_TRUE(server.uploadedObjects().empty());
}

TEST_F(UploadTest, AnUploadHeldPastItsTimeOutTimesOutAndCancelCancels) {
    auto client = makeTransferClient();

    server.scriptUpload({200, true});
    // A Job starts the upload without waiting for its end, so the test can move the clock while
    // the server holds the request.
    Job<std::string> held([&] { return client->upload("x", "image/png"); });
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return server.heldCount() == 1; }, 20));
    // 29.5 seconds must not end the upload and another 0.5 must, which puts the limit at 30
    // seconds. Draining the main queue in between gives a time-out that came too early the chance
    // to show.
    clock->advance(29.5);
    core::RunLoop::main().drainMain();
    EXPECT_FALSE(held.finished());
    clock->advance(0.5);
    auto timedOut = wait(held);
    EXPECT_EQ(timedOut.error, KOServicesError::timeout(KOServicesError::Timeout::upload));
    server.release();
    // The first request must be gone from the server before the next is sent, or the held count of
    // one awaited below could still mean the old one.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return server.heldCount() == 0; }, 20));

    server.scriptUpload({200, true});
    Job<std::string> cancelled([&] { return client->upload("y", "image/png"); });
    ASSERT_TRUE(core::RunLoop::main().runUntil(
        [&] { return server.uploadRequests().size() == 2 && server.heldCount() == 1; }, 20));
    client->cancel();
    EXPECT_EQ(wait(cancelled).error, KOServicesError::cancel());
    server.release();
    // The cancelled upload's time-out, when it comes, changes nothing.
    clock->advance(60);
    core::RunLoop::main().drainMain();
}

} // namespace
} // namespace aiservices
