// The launch sweep knows the names the HTTP client gives its downloads: a result left in the downloads
// folder and a package's partial file go once stale, and a download in progress stays.
#include <foundation/LeftoverFileCleaner.h>

#include <net/HttpClient.h>
#include <net/HttpRequest.h>
#include <net/HttpResponse.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>

#include <testkit/Gate.h>
#include <testkit/LoopbackServer.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace foundation {
namespace {

namespace fs = std::filesystem;

// 64 KiB, an even size: the package route sends 32,768 bytes, waits, then sends the other 32,768.
// The finished download is compared with this string whole.
const std::string kBody(64 * 1024, 'p');

// Moves a file's modification time into the past, so a test need not wait to make it stale. The
// file must exist, or this overload throws.
void age(const fs::path& path, std::chrono::minutes minutes) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - minutes);
}

// The one file in `folder` whose name starts with `prefix`, if there is exactly one.
std::optional<fs::path> onlyFileStartingWith(const fs::path& folder, const std::string& prefix) {
    std::optional<fs::path> found;
    std::error_code error;
    // With the error_code forms a folder that cannot be opened gives no match instead of an
    // exception, so a caller may poll while the folder is still changing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->path().filename().string().starts_with(prefix))
            continue;
        // A second match gives nothing rather than whichever name the directory happened to list
        // first.
        if (found)
            return std::nullopt;
        found = it->path();
    }
    return found;
}

class LeftoverDownloadsTest : public ::testing::Test {
protected:
    LeftoverDownloadsTest() {
        server.server().Get("/results/2024-01-01/photo.jpg",
                            [](const httplib::Request&, httplib::Response& response) {
                                response.set_content(kBody, "image/jpeg");
                            });
        // Half the package at once, the rest once the gate opens.
        server.server().Get("/packs/fontpack.zip", [this](const httplib::Request&,
                                                          httplib::Response& response) {
            // httplib calls this provider again with a growing offset until the declared 65,536
            // bytes are out. The first call has offset 0 and writes 32,768 bytes; the next has
            // offset 32,768, waits at the gate and writes the remaining 32,768.
            response.set_content_provider(kBody.size(), "application/zip",
                                          [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              // Returning false makes httplib give up the
                                              // response, so a wait that fails ends the download
                                              // short instead of sending the second half.
                                              if (offset > 0 && !gate.wait())
                                                  return false;
                                              const std::size_t length =
                                                  offset == 0 ? kBody.size() / 2 : kBody.size() - offset;
                                              return sink.write(kBody.data() + offset, length);
                                          });
        });
        server.start();
    }
    // Runs before the members go, so a handler still waiting is released even when a failed ASSERT
    // left the test before it opened the gate.
    ~LeftoverDownloadsTest() override { gate.open(); }

    // Members are destroyed in reverse: the server goes first, then the gate its handler waits on,
    // and the home folder last.
    const testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    testkit::Gate gate;
    testkit::LoopbackServer server;
};

TEST_F(LeftoverDownloadsTest, AResultTheClientLeftIsSweptOnceStale) {
    std::optional<net::HttpResponse> response;
    // Without a destination the client picks the file itself and reports its path in the response.
    net::HttpClient::shared().download(net::HttpRequest::get(server.url("/results/2024-01-01/photo.jpg")),
                                       std::nullopt, [&](net::HttpResponse answer) { response = answer; });
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return response.has_value(); }, 20));
    ASSERT_TRUE(response->isSuccess());
    ASSERT_TRUE(response->file);
    const fs::path file = *response->file;
    const auto folders = LeftoverFileCleaner::standardFolders();
    // Client and cleaner must agree on this folder, or the sweep would look in the wrong place.
    EXPECT_EQ(file.parent_path(), folders.downloadsFolder);

    // The same file is swept twice and only its age differs: just written it stays, at 11 minutes
    // it goes.
    EXPECT_EQ(LeftoverFileCleaner::clean(folders), 0u);
    EXPECT_TRUE(fs::exists(file));
    age(file, std::chrono::minutes(11));
    EXPECT_EQ(LeftoverFileCleaner::clean(folders), 1u);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(LeftoverDownloadsTest, APackagesPartialFileGoesOnceStaleAndADownloadInProgressStays) {
    const fs::path fonts = core::FileManager::documentsDirectory() / "Fonts";
    fs::create_directories(fonts);
    std::atomic<bool> ended{false};
    std::atomic<long> status{0};
    net::HttpClient::shared().download(net::HttpRequest::get(server.url("/packs/fontpack.zip")),
                                       fonts / "fontpack.zip", [&](net::HttpResponse answer) {
                                           // Stored before `ended`, so whoever sees `ended` true
                                           // also reads the final status.
                                           status = answer.status;
                                           ended = true;
                                       });
    std::optional<fs::path> partial;
    // The gate is still closed, so the download cannot finish while the test looks for its partial
    // file. The lambda also keeps the path it found.
    ASSERT_TRUE(core::RunLoop::main().runUntil(
        [&] { return (partial = onlyFileStartingWith(fonts, ".fontpack.zip.")).has_value(); }, 20));
    const auto folders = LeftoverFileCleaner::standardFolders();
    EXPECT_EQ(LeftoverFileCleaner::clean(folders), 0u);
    EXPECT_TRUE(fs::exists(*partial));

    // What a run that died here left: the same name, stale, in another package folder.
    const fs::path left = core::FileManager::documentsDirectory() / "Stickers" / partial->filename();
    fs::create_directories(left.parent_path());
    fs::copy_file(*partial, left);
    age(left, std::chrono::minutes(11));
    // The count of one is the aged copy alone. Its twin in Fonts has the same name, so age is what
    // tells them apart.
    EXPECT_EQ(LeftoverFileCleaner::clean(folders), 1u);
    EXPECT_FALSE(fs::exists(left));

    gate.open();
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return ended.load(); }, 20));
    EXPECT_EQ(status, 200);
    // The full content shows that the sweeps took nothing from under the running download.
    EXPECT_EQ(core::FileManager::readFile(fonts / "fontpack.zip"), kBody);
}

} // namespace
} // namespace foundation
