/*
 * Checks sticker, background and template-list downloads end to end over HTTP against a scripted
 * loopback server, with a temporary folder standing in as the home. Server handlers run on their
 * own threads, while the test thread pumps the main run loop until a recorder or a completion
 * callback shows that the transfer has ended. The fixture first points the resource host setting
 * at the server, so relative resource paths resolve to it. The tests then compare the bytes
 * served, the bytes stored on disk and the bytes handed back by the models.
 */
#include <materials/testing/EncipheredMaterial.h>

#include <materials/Background/CutoutBGItem.h>
#include <materials/ListLimits.h>
#include <materials/Managers/MaterialDownloader.h>
#include <materials/Managers/MaterialResourcesManager.h>
#include <materials/Sticker/StickerItemModel.h>
#include <materials/Template/TemplateListModel.h>

#include <foundation/FilePath.h>

#include <core/FileManager.h>
#include <core/Json.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <testkit/Gate.h>
#include <testkit/LoopbackServer.h>
#include <testkit/TemporaryFolder.h>
#include <testkit/ZipWriter.h>

#include <testkit/Patience.h>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace materials {

namespace {

namespace fs = std::filesystem;
using core::json::Json;

// This has static storage, so one home serves all the tests of the process. What one test stores
// is still there for the next, hence the distinct resource paths, and the list tests write their
// own "old" copy before they rely on it.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

fs::path documents() {
    return core::FileManager::documentsDirectory();
}

// The resource host of the tests, below "/res/": each path answers its replies in turn (the last one
// repeats), a reply with a gate only once the gate opens; anything else is 404.
class ListServer {
public:
    struct Reply {
        int status{200};
        std::string body;
        // Null means that the reply goes out at once.
        std::shared_ptr<testkit::Gate> gate;
    };

    ListServer() {
        // The pattern takes every GET path, so an unknown one is counted and answered here too.
        // The handler keeps a pointer to this object, which therefore must stay at its address
        // while the server runs.
        m_server.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Reply reply;
            {
                // The lock covers only the choice of the reply and ends before the wait on the
                // gate. Held any longer, it would block a second request, and the
                // overlapping-download test could never reach the point where it opens the gate.
                std::lock_guard lock(m_mutex);
                ++m_requests;
                // The request path comes without its query, so a script for "/res/x.json" also
                // answers "/res/x.json?version=3.0".
                auto found = m_replies.find(request.path);
                if (found == m_replies.end() || found->second.empty()) {
                    response.status = 404;
                    return;
                }
                // This is a copy, since serve() may replace the queue while this reply still waits
                // at its gate.
                reply = found->second.front();
                // With replies A and B the first request takes A and removes it. The second takes
                // B, which stays as the last one and answers the third as well.
                if (found->second.size() > 1)
                    found->second.pop_front();
            }
            if (reply.gate)
                reply.gate->wait();
            response.status = reply.status;
            response.set_content(reply.body, "application/octet-stream");
        });
        m_server.start();
    }

    void serve(const std::string& path, std::vector<Reply> replies) {
        std::lock_guard lock(m_mutex);
        // A new script replaces what was left of the old one for this path; it is not appended.
        // The refusal test relies on this when it serves one bad body after another at a single
        // path.
        m_replies[path] = std::deque<Reply>(replies.begin(), replies.end());
    }
    int requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    std::string url(std::string_view path) const { return m_server.url(path); }

private:
    // It is mutable so that the const requests() can lock it; the count is written on server
    // threads and read on the test's.
    mutable std::mutex m_mutex;
    std::map<std::string, std::deque<Reply>> m_replies;
    int m_requests{0};
    // Declared last and so destroyed first: the handler uses the mutex, the replies and the
    // counter, which must outlive the server.
    testkit::LoopbackServer m_server;
};

// Counts the two ways a download can end, so a sum above zero means that it is over, whatever the
// outcome.
class Recorder : public MaterialDownloaderDelegate {
public:
    void didFinishDownload(const core::URL&, const fs::path&, std::size_t) override { ++finished; }
    void didFailDownload(const core::URL&) override { ++failed; }
    int finished{0};
    int failed{0};
};

// The eight signature bytes and 12000 random ones give 12008 bytes that look like a PNG only at
// the start. No decoder could read them, so they serve for comparing bytes, not pixels.
std::string picture(unsigned seed) {
    return "\x89PNG\r\n\x1a\n" + fixtures::randomBytes(12000, seed);
}

class MaterialListsNetTest : public ::testing::Test {
protected:
    // Each test has its own server, so the address is set anew; this also undoes a host that an
    // earlier test changed. The trailing "/res/" is the base to which relative paths such as
    // "s/cats/res_3" are added.
    void SetUp() override { core::UserDefaults::standard().setString("kResourceHost", server.url("/res/")); }
    // Runs what is still queued on the main loop while the fixture exists, so that it does not
    // spill into the next test.
    void TearDown() override { core::RunLoop::main().drainMain(); }

    // False means that the time ran out with the condition unmet, so callers assert on the result
    // before they read what they waited for.
    bool pumpUntil(const std::function<bool()>& condition) {
        return core::RunLoop::main().runUntil(condition, testkit::kPatienceSeconds);
    }
    // Downloads one resource path through a download queue; true when it finished.
    bool download(const std::string& path) {
        auto recorder = std::make_shared<Recorder>();
        auto downloader = MaterialDownloader::create();
        // The delegate is set before the download starts, so that no ending can be missed.
        downloader->setDelegate(recorder);
        downloader->download(path);
        // A timeout fails the first half; a failed download passes it but leaves finished at 0, so
        // both give false.
        return pumpUntil([&] { return recorder->finished + recorder->failed > 0; }) &&
               recorder->finished == 1;
    }

    // The test framework builds the fixture anew for each test, so the request count starts at
    // zero, as the tests that expect no request need.
    ListServer server;
};

TEST_F(MaterialListsNetTest, AStickerDeciphersOnceDownloadedAndStaysEncipheredOnDisk) {
    auto plain = picture(1);
    auto enciphered = fixtures::encipherHead(plain);
    // If enciphering changed nothing, the comparisons below would pass without any deciphering.
    ASSERT_NE(enciphered, plain);
    server.serve("/res/s/cats/res_3", {{200, enciphered, nullptr}});
    StickerItemModel pack;
    pack.resourceFolder = "s/cats/res_";
    // Indexes count from 0 but file names from 1: index 2 is "s/cats/res_3". Index 3 is also
    // within the five items, and it fails further down only because "res_4" was not downloaded.
    pack.itemCount = 5;

    auto before = pack.decryptedItemData(2);
    ASSERT_FALSE(before);
    EXPECT_EQ(before.error().code, "not-found");
    EXPECT_NE(before.error().message.find("s/cats/res_3"), std::string::npos) << before.error().message;
    ASSERT_EQ(pack.itemPath(2), "s/cats/res_3");
    ASSERT_TRUE(download(*pack.itemPath(2)));
    EXPECT_EQ(pack.decryptedItemData(2).valueOr(""), plain);
    // The file on disk equals what the server sent; the plain bytes exist only in the returned
    // value.
    EXPECT_EQ(core::FileManager::readFile(documents() / "s/cats/res_3"), enciphered);
    // Every use deciphers the stored copy again.
    EXPECT_EQ(pack.decryptedItemData(2).valueOr(""), plain);
    EXPECT_FALSE(pack.decryptedItemData(3));

    // A downloaded sticker stays found when the host changes.
    core::UserDefaults::standard().setString("kResourceHost", "https://mirror.example.test/other/");
    EXPECT_EQ(pack.decryptedItemData(2).valueOr(""), plain);
}

TEST_F(MaterialListsNetTest, AStickerFolderOutsideTheDocumentsReadsNothing) {
    // Files that an escaping folder would name, just outside the documents folder and at its root.
    auto outside = documents().parent_path() / "1";
    // Index 0 appends "1", so "../" would name exactly this file. It holds a properly enciphered
    // picture, so an escape would show as data read and not as a missing file.
    ASSERT_TRUE(core::FileManager::writeAtomically(outside, fixtures::encipherHead(picture(2))));
    ASSERT_TRUE(core::FileManager::createDirectory(documents() / "abs"));
    ASSERT_TRUE(
        core::FileManager::writeAtomically(documents() / "abs/1", fixtures::encipherHead(picture(3))));
    auto before = core::FileManager::readFile(outside);
    // The folders escape in four ways: directly, by a leading slash, by climbing out after
    // stepping in, and with percent-encoded dots.
    for (const char* folder : {"../", "/abs/", "a/../../", "%2E%2E/"}) {
        StickerItemModel pack;
        pack.resourceFolder = folder;
        auto data = pack.decryptedItemData(0);
        ASSERT_FALSE(data) << folder;
        // The code tells a refused path from one that was not downloaded, which would be
        // "not-found".
        EXPECT_EQ(data.error().code, "refused") << folder;
        EXPECT_NE(data.error().message.find(folder), std::string::npos) << data.error().message;
    }
    EXPECT_EQ(core::FileManager::readFile(outside), before);
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(MaterialListsNetTest, ABackgroundPackageServesEveryItemSharingIt) {
    auto plain = picture(4);
    auto package = s_home / "build/bg.zip";
    testkit::writeZip(package, {{"bg/", ""}, {"bg/picture.png", fixtures::encipherHead(plain)}});
    // The zip built under "build" is just the source of the reply; the copy under test is the one
    // that the download stores.
    server.serve("/res/bg/nature/p1.zip", {{200, *core::FileManager::readFile(package), nullptr}});

    // Items 0 and 1 share a package, item 2 names one that is not downloaded, and item 3 has none.
    auto items = core::json::decode<std::vector<CutoutBGItem>>(Json::parse(R"([
        {"packageURL": "bg/nature/p1.zip", "packageID": "a"},
        {"packageURL": "bg/nature/p1.zip", "packageID": "b", "encrypted": false},
        {"packageURL": "bg/nature/p2.zip"},
        {"iconURL": "bg/nature/i.png"}])"));
    for (const auto& item : items)
        EXPECT_FALSE(item.isDownloaded());
    ASSERT_TRUE(download(*items[0].packageURL));
    EXPECT_TRUE(items[0].isDownloaded());
    EXPECT_TRUE(items[1].isDownloaded());
    EXPECT_FALSE(items[2].isDownloaded());
    EXPECT_FALSE(items[3].isDownloaded());
    auto downloader = MaterialDownloader::create();
    // Item 1 says "encrypted": false, yet its picture is deciphered: decryptPackage gets the path
    // alone, so the flag has no say.
    EXPECT_EQ(downloader->decryptPackage(*items[1].packageURL).valueOr(""), plain);

    CutoutBGItem escaping;
    escaping.packageURL = "../bg.zip";
    EXPECT_FALSE(escaping.isDownloaded());
}

class FirstLaunchDownloadTest : public MaterialListsNetTest {
protected:
    // The id goes into the category and, with "-t" added, into its one template. Lists of
    // different ids thus differ in their bytes, and reading the file back tells which one was
    // kept.
    static std::string lists(const std::string& id) {
        Json entry{{"id", id + "-t"},
                   {"ratio", {{"width", 1}, {"height", 1}}},
                   {"thumbnail", {{"list", {{"light", "x.png"}}}}}};
        return Json::array({Json{{"name", id}, {"id", id}, {"templates", Json::array({entry})}}}).dump();
    }
    fs::path destination() const { return fs::path(foundation::FilePath::configurePath()) / "template.json"; }
    // The path here must match the member "path" below, under which the replies are scripted; the
    // query plays no part in that lookup.
    std::optional<core::URL> source() const {
        return core::URL::parse(
            server.url("/res/corvane/ios/template/ios_template_packs_v1.json?version=3.0"));
    }
    // Starts a download; the flag turns true when it has ended.
    std::shared_ptr<std::optional<core::Expected<void>>> start() {
        // The callback shares ownership of the result, so a completion that comes after a test
        // gave up waiting still writes to live memory. The outer optional is empty until the end;
        // the inner value then holds success or the error.
        auto ended = std::make_shared<std::optional<core::Expected<void>>>();
        MaterialResourcesManager::shared().downloadTemplateList(
            source(), destination(),
            [ended](const core::Expected<void>& replaced) { ended->emplace(replaced); });
        return ended;
    }
    const std::string path{"/res/corvane/ios/template/ios_template_packs_v1.json"};
};

TEST_F(FirstLaunchDownloadTest, OnlyAWholeNonEmptyListReplacesTheLocalCopy) {
    ASSERT_TRUE(core::FileManager::writeAtomically(destination(), lists("old")));
    struct Case {
        int status;
        std::string body;
        // Why the copy stays: the transfer, or a body that is not a list.
        const char* code;
    };
    // The 500 reply carries a well-formed list, so the status alone must refuse it. The last two
    // bodies with status 200 are valid JSON, but one has no category and the other a category
    // without templates.
    const Case refused[] = {{500, lists("error"), "network"},
                            {200, "<html>gateway</html>", "refused"},
                            {200, "[]", "refused"},
                            {200, R"([{"name": "x", "id": "x"}])", "refused"},
                            {404, "", "network"}};
    for (const auto& test : refused) {
        server.serve(path, {{test.status, test.body, nullptr}});
        auto ended = start();
        ASSERT_TRUE(pumpUntil([&] { return ended->has_value(); })) << test.body;
        // One star reaches the optional and the second the result, which is true on success.
        ASSERT_FALSE(**ended) << test.body;
        EXPECT_EQ((*ended)->error().code, test.code) << test.body;
        if (test.status != 200) {
            EXPECT_NE((*ended)->error().message.find("HTTP status " + std::to_string(test.status)),
                      std::string::npos)
                << (*ended)->error().message;
        }
        EXPECT_EQ(core::FileManager::readFile(destination()), lists("old")) << test.body;
    }

    server.serve(path, {{200, lists("new"), nullptr}});
    auto ended = start();
    ASSERT_TRUE(pumpUntil([&] { return ended->has_value(); }));
    EXPECT_TRUE(**ended);
    EXPECT_EQ(core::FileManager::readFile(destination()), lists("new"));
    // Nothing half-written is left beside it.
    EXPECT_EQ(core::FileManager::contentsOfDirectory(destination().parent_path()),
              std::vector<std::string>{"template.json"});
}

TEST_F(FirstLaunchDownloadTest, AListLongerThanTheListLimitIsRefusedAtTheTransfer) {
    ASSERT_TRUE(core::FileManager::writeAtomically(destination(), lists("old")));
    // Valid JSON either way: the padding is white space.
    auto padded = [](std::string list, std::size_t size) {
        // Trailing spaces keep the JSON valid, so the size alone decides. A size below the list's
        // own length would cut it instead.
        list.resize(size, ' ');
        return list;
    };
    server.serve(path, {{200, padded(lists("big"), ListLimits::kMaxBytes + 1), nullptr}});
    auto ended = start();
    ASSERT_TRUE(pumpUntil([&] { return ended->has_value(); }));
    EXPECT_FALSE(**ended);
    EXPECT_EQ(core::FileManager::readFile(destination()), lists("old"));
    EXPECT_EQ(core::FileManager::contentsOfDirectory(destination().parent_path()),
              std::vector<std::string>{"template.json"});

    // The limit itself is allowed: kMaxBytes passes where kMaxBytes + 1 was refused.
    server.serve(path, {{200, padded(lists("full"), ListLimits::kMaxBytes), nullptr}});
    ended = start();
    ASSERT_TRUE(pumpUntil([&] { return ended->has_value(); }));
    EXPECT_TRUE(**ended);
    // The file holds the body as received, padding included; it is not written out again from the
    // parsed list.
    EXPECT_EQ(core::FileManager::readFile(destination()), padded(lists("full"), ListLimits::kMaxBytes));
}

TEST_F(FirstLaunchDownloadTest, NoAddressMakesNoRequest) {
    bool called = false;
    MaterialResourcesManager::shared().downloadTemplateList(
        std::nullopt, destination(), [&](const core::Expected<void>&) { called = true; });
    // Some turns of the loop give a queued completion the chance to run. Without an address it is
    // not called even with an error, so a caller must not wait for it.
    core::RunLoop::main().runTurns(3);
    EXPECT_FALSE(called);
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(FirstLaunchDownloadTest, OverlappingDownloadsLeaveOneWholeList) {
    auto gate = std::make_shared<testkit::Gate>();
    // The first reply is held until the second download has started and ended.
    std::string first = lists("first");
    // The 200000 spaces make the second list far longer than the first, so a short list written
    // over a long one would leave a visible tail.
    std::string second = lists("second") + std::string(200000, ' ');
    server.serve(path, {{200, first, gate}, {200, second, nullptr}});
    auto a = start();
    // The second download may start only when the first request stands at the gate; otherwise it
    // could be the one to take the gated reply.
    ASSERT_TRUE(pumpUntil([&] { return gate->waiting() == 1; }));
    auto b = start();
    ASSERT_TRUE(pumpUntil([&] { return b->has_value(); }));
    EXPECT_EQ(core::FileManager::readFile(destination()), second);
    gate->open();
    ASSERT_TRUE(pumpUntil([&] { return a->has_value(); }));
    EXPECT_TRUE(**a && **b);
    auto kept = core::FileManager::readFile(destination());
    // Either list may win once the late reply is in; what counts is that the file is wholly one of
    // them and not a mixture.
    EXPECT_TRUE(kept == first || kept == second);
    EXPECT_TRUE(TemplateListModel::decodeList(kept.value_or("")));
}

} // namespace

} // namespace materials
