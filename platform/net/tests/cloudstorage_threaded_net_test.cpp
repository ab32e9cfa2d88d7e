/*
 * Runs CloudStorage against a loopback server that keeps uploaded objects in a map and serves them
 * back under a second path. Uploads fill the map on server threads and downloads read it, so the
 * handlers and the tests that look inside take the same mutex. The upload and download helpers
 * make the asynchronous calls blocking by running the main run loop until the completion has
 * stored its result. The start of an object's name steers the server: held/ waits at the gate and
 * forbidden/ is answered with 403.
 */
#include <net/CloudStorage.h>

#include <core/RunLoop.h>

#include <testkit/Gate.h>
#include <testkit/LoopbackServer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace {

using net::CloudStorage;
using net::HttpError;
using net::StorageUploadTask;

class CloudStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& http = server.server();
        http.Put(R"(/upload/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            // Counted before anything else, so a test can prove that a refused upload never got
            // this far.
            ++hits;
            std::string name = request.matches[1];
            // The wait comes before the lock; a held upload that kept the mutex would block the
            // other handlers too.
            if (name.starts_with("held/"))
                gate.wait();
            std::lock_guard lock(mutex);
            Stored stored{request.body, request.get_header_value("Content-Type"), {}};
            for (const auto& [field, value] : request.headers) {
                // The prefix is 14 characters long, so "X-Object-Meta-source" is stored as
                // "source".
                if (field.starts_with("X-Object-Meta-"))
                    stored.meta[field.substr(14)] = value;
            }
            objects[name] = stored;
            response.status = name.starts_with("forbidden/") ? 403 : 200;
        });
        http.Get(R"(/public/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            auto found = objects.find(request.matches[1]);
            if (found == objects.end()) {
                response.status = 404;
                response.set_content("<Error>NoSuchKey</Error>", "application/xml");
                return;
            }
            response.set_content(found->second.body, found->second.type);
        });
        server.start();
        storage = std::make_unique<CloudStorage>(server.url("/upload/"), server.url("/public/"), client);
    }
    void TearDown() override {
        // A cancelled upload can leave its handler waiting at the gate, and that server thread
        // cannot finish until the gate opens.
        gate.open();
        core::RunLoop::main().runUntil([this] { return client.activeRequestCount() == 0; }, 20);
        core::RunLoop::main().drainMain();
    }

    CloudStorage::UploadResult upload(const std::string& name, const std::string& data,
                                      net::StorageMetadata metadata) {
        std::optional<CloudStorage::UploadResult> result;
        // The completion writes to a local of this function, which is why the function waits for
        // it before returning.
        auto task = storage->upload(name, data, std::move(metadata),
                                    [&](CloudStorage::UploadResult r) { result = std::move(r); });
        EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return result.has_value(); }, 20));
        // By the time the completion has run, the handle must already show the final status:
        // Success without an error, Failure with one.
        EXPECT_EQ(task.status(), result && !result->error ? StorageUploadTask::Status::Success
                                                          : StorageUploadTask::Status::Failure);
        // A wait that ran out has already failed the test; the empty result only lets the caller
        // go on, as a function that returns a value cannot use ASSERT.
        return result.value_or(CloudStorage::UploadResult{});
    }

    net::HttpResponse download(const std::string& path) {
        std::optional<net::HttpResponse> result;
        storage->download(path, [&](net::HttpResponse r) { result = std::move(r); });
        EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return result.has_value(); }, 20));
        return result.value_or(net::HttpResponse{});
    }

    struct Stored {
        std::string body;
        std::string type;
        std::map<std::string, std::string> meta;
    };

    // What the handlers touch is declared before the server, so it outlives the server's threads.
    std::mutex mutex;
    std::map<std::string, Stored> objects;
    std::atomic<int> hits{0};
    testkit::Gate gate;
    testkit::LoopbackServer server;
    net::HttpClient client;
    std::unique_ptr<CloudStorage> storage;
};

TEST_F(CloudStorageTest, UploadPutsDataWithContentTypeAndMetadataUnderItsName) {
    auto result = upload("corvane_remove/upload/2024-05-03/5B1E.png", "PNG BYTES",
                         {"image/png", {{"source", "cutout"}}});
    ASSERT_FALSE(result.error) << result.error->message;
    EXPECT_EQ(result.objectName, "corvane_remove/upload/2024-05-03/5B1E.png");
    EXPECT_EQ(result.status, 200);
    std::lock_guard lock(mutex);
    const auto& stored = objects.at("corvane_remove/upload/2024-05-03/5B1E.png");
    EXPECT_EQ(stored.body, "PNG BYTES");
    EXPECT_EQ(stored.type, "image/png");
    EXPECT_EQ(stored.meta.at("source"), "cutout");
}

TEST_F(CloudStorageTest, ObjectNamesAreEncodedAndUnsafeNamesRefused) {
    auto spaced = upload("folder/a b#c?.jpg", "J", {"image/jpeg", {}});
    ASSERT_FALSE(spaced.error);
    {
        // The lock ends with this block. If a name refused below did reach the server, its handler
        // would need the mutex that this thread still held.
        std::lock_guard lock(mutex);
        EXPECT_EQ(objects.count("folder/a b#c?.jpg"), 1u);
    }
    // The list covers an empty name, a leading and a trailing slash, dot segments, an empty
    // segment, a backslash and a control character.
    for (std::string name :
         std::vector<std::string>{"", "/absolute.png", "a/../b.png", "../b.png", "a//b.png", "a/./b.png",
                                  "a\\b.png", std::string("a\nb.png"), "trailing/"}) {
        SCOPED_TRACE(name);
        auto refused = upload(name, "x", {"image/png", {}});
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(refused.error->code, HttpError::Code::InvalidRequest);
    }
    // Metadata names become part of a header field name, where a space is not allowed.
    auto badMeta = upload("ok.png", "x", {"image/png", {{"bad name", "v"}}});
    ASSERT_TRUE(badMeta.error);
    EXPECT_EQ(badMeta.error->code, HttpError::Code::InvalidRequest);
    // Only the first upload reached the server; the nine bad names and the bad metadata were
    // refused before sending.
    EXPECT_EQ(hits, 1);
}

TEST_F(CloudStorageTest, RefusedAndCancelledUploadsFail) {
    auto refused = upload("forbidden/x.png", "x", {"image/png", {}});
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, HttpError::Code::HttpStatus);
    // The server's status stays readable beside the error.
    EXPECT_EQ(refused.status, 403);

    std::optional<CloudStorage::UploadResult> result;
    auto task = storage->upload("held/x.png", "x", {"image/png", {}},
                                [&](CloudStorage::UploadResult r) { result = std::move(r); });
    // Cancelling waits until the handler is at the gate, so the request is known to be in flight
    // and cannot have been answered.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return gate.waiting() == 1; }, 20));
    EXPECT_EQ(task.status(), StorageUploadTask::Status::Running);
    task.cancel();
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return result.has_value(); }, 20));
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->code, HttpError::Code::Cancelled);
    EXPECT_EQ(task.status(), StorageUploadTask::Status::Failure);
}

// Paths are appended to the base with their UTF-8 bytes escaped: a space becomes %20, "ü" becomes
// %C3%BC, and an empty path gives the base itself. A base that is no URL gives no address.
TEST_F(CloudStorageTest, PublicAddressesFollowTheBase) {
    struct Case {
        std::string path;
        std::optional<std::string> address;
    };
    for (const auto& item : {Case{"results/2024-05-03/a.png", server.url("/public/results/2024-05-03/a.png")},
                             Case{"results/a b.png", server.url("/public/results/a%20b.png")},
                             Case{"results/ümlaut.png", server.url("/public/results/%C3%BCmlaut.png")},
                             Case{"", server.url("/public/")}}) {
        SCOPED_TRACE(item.path);
        EXPECT_EQ(storage->publicURL(item.path), item.address);
    }
    CloudStorage broken("https://bucket.example/upload/", "not a base/", client);
    EXPECT_EQ(broken.publicURL("a.png"), std::nullopt);
}

TEST_F(CloudStorageTest, DownloadsReadFromThePublicAddress) {
    ASSERT_FALSE(upload("results/a b.png", "RESULT", {"image/png", {}}).error);
    auto found = download("results/a b.png");
    ASSERT_TRUE(found.isSuccess());
    ASSERT_TRUE(found.file);
    std::ifstream in(*found.file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "RESULT");
    // No target was named, so the file is left for the caller to delete.
    std::filesystem::remove(*found.file);

    // A result that is not there yet: the storage's error document never becomes a file.
    auto missing = download("results/later.png");
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code, HttpError::Code::HttpStatus);
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.file);

    // A cap on the object's size: a longer one fails and leaves no file.
    ASSERT_FALSE(upload("results/big.png", std::string(4096, 'x'), {"image/png", {}}).error);
    std::optional<net::HttpResponse> capped;
    // The object has 4096 bytes and the cap is 1024, so the transfer has to fail although the
    // server answers normally.
    storage->download(
        "results/big.png", [&](net::HttpResponse r) { capped = std::move(r); }, {}, 1024);
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return capped.has_value(); }, 20));
    ASSERT_TRUE(capped->error);
    EXPECT_EQ(capped->error->code, HttpError::Code::TooLarge);
    EXPECT_FALSE(capped->file);

    CloudStorage broken("https://bucket.example/upload/", "not a base/", client);
    std::optional<net::HttpResponse> none;
    auto task = broken.download("a.png", [&](net::HttpResponse r) { none = std::move(r); });
    // Without a public address there is no request to hold, so the handle is empty, yet the
    // completion still arrives with the reason.
    EXPECT_FALSE(task);
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return none.has_value(); }, 20));
    EXPECT_EQ(none->error->code, HttpError::Code::InvalidRequest);
}

} // namespace
