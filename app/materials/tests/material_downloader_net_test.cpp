/*
 * Runs the material downloader against a loopback HTTP server and checks the reports, the requests
 * and the files left on disk. A test sets replies by path, starts downloads and pumps the main run
 * loop until the recorder has seen enough endings; the assertions on results come after that.
 * Server handlers run off the test thread, so the server's maps and lists are shared under a mutex
 * and gates hold a reply back until the test is ready. The fixture points the stored resource host
 * at the server before each test, and relative paths resolve against it.
 */
#include <materials/testing/EncipheredMaterial.h>

#include <materials/Managers/MaterialDownloader.h>

#include <foundation/AppSettings.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <net/HttpClient.h>
#include <net/HttpRequest.h>

#include <testkit/Gate.h>
#include <testkit/LoopbackServer.h>
#include <testkit/TemporaryFolder.h>
#include <testkit/ZipWriter.h>

#include <testkit/Patience.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace materials {

namespace {

namespace fs = std::filesystem;

// Lives as long as the test program, not one test, so downloaded files stay for the tests that
// follow. The tests here therefore download into folders of their own, such as q/, f/ and c/.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

fs::path documents() {
    return core::FileManager::documentsDirectory();
}

// The resource host of the tests: every path below "/res/" answers as configured, anything else 404.
class MaterialServer {
public:
    // serve() fills this by position, so a field added or moved here must be matched there.
    struct Reply {
        int status{200};
        std::string body;
        // Held until the gate opens.
        std::shared_ptr<testkit::Gate> gate;
        // Sends half of the body under the whole body's length, then drops the connection.
        bool cutShort{false};
        // Empty means the header is left out.
        std::string contentDisposition;
    };

    // The handler is registered before the server starts, so the first request already finds it.
    // It notes the request before looking up a reply, which puts addresses that end in 404 on
    // record too.
    MaterialServer() {
        m_server.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Reply reply;
            {
                // The lock covers the notes and the lookup but not the wait at the gate. Held any
                // longer, one closed gate would block serve(), targets() and other requests; the
                // cancelling test needs two handlers waiting at once.
                std::lock_guard lock(m_mutex);
                // The target is kept as it was sent, while the lookup below uses the decoded path:
                // a request for "/res/a%20b/c.png" is recorded like that and answered from the
                // entry "/res/a b/c.png".
                m_targets.push_back(request.target);
                m_cacheControl.push_back(request.get_header_value("Cache-Control"));
                auto found = m_replies.find(request.path);
                if (found == m_replies.end()) {
                    response.status = 404;
                    return;
                }
                // Copied, because serve() may replace the entry once the lock is released.
                reply = found->second;
            }
            // Waits before anything is set: the library sends the response after the handler
            // returns, so the client gets no status and no bytes while the gate is closed.
            if (reply.gate)
                reply.gate->wait();
            response.status = reply.status;
            if (!reply.contentDisposition.empty())
                response.set_header("Content-Disposition", reply.contentDisposition);
            if (reply.cutShort) {
                // The content provider runs after this handler has returned and its local reply is
                // gone, so the lambda shares ownership of the body.
                auto body = std::make_shared<std::string>(reply.body);
                response.set_content_provider(body->size(), "application/octet-stream",
                                              [body](std::size_t, std::size_t, httplib::DataSink& sink) {
                                                  // With a 200,000-byte body, 100,000 bytes go out
                                                  // under an announced length of 200,000. Returning
                                                  // false then makes the library give up the response,
                                                  // so the client sees the connection end early.
                                                  sink.write(body->data(), body->size() / 2);
                                                  return false;
                                              });
                return;
            }
            response.set_content(reply.body, "application/octet-stream");
        });
        m_server.start();
    }

    // Sets or replaces the reply for a path, also while the server is running. The path is matched
    // in decoded form, so a space is written as a space.
    void serve(const std::string& path, int status, std::string body,
               std::shared_ptr<testkit::Gate> gate = {}, bool cutShort = false,
               std::string contentDisposition = {}) {
        std::lock_guard lock(m_mutex);
        m_replies[path] =
            Reply{status, std::move(body), std::move(gate), cutShort, std::move(contentDisposition)};
    }
    // Returns a copy, since handlers may append to the list while the test reads it.
    std::vector<std::string> targets() const {
        std::lock_guard lock(m_mutex);
        return m_targets;
    }
    std::vector<std::string> cacheControl() const {
        std::lock_guard lock(m_mutex);
        return m_cacheControl;
    }
    std::string url(std::string_view path) const { return m_server.url(path); }
    int port() const { return m_server.port(); }

private:
    // Guards the replies and the two lists below. Mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    std::map<std::string, Reply> m_replies;
    std::vector<std::string> m_targets;
    std::vector<std::string> m_cacheControl;
    // Declared last and so destroyed first: the handler uses the members above through its
    // captured pointer, and they must outlive the server.
    testkit::LoopbackServer m_server;
};

// Every report, as "<kind> <address path>[ <count>]".
class Recorder : public MaterialDownloaderDelegate {
public:
    // Nothing here is locked, which relies on reports arriving on the thread that pumps the main
    // run loop and reads these lists.
    void didAddDownload(const core::URL& url) override { events.push_back("add " + url.encodedPath()); }
    void didFailDownload(const core::URL& url) override { events.push_back("fail " + url.encodedPath()); }
    void didCancelDownload(const core::URL& url) override { events.push_back("cancel " + url.encodedPath()); }
    // The event and the file are stored before the hook runs, so the hook sees a recorder that
    // already includes this finish. The last number is what is still to come: 1 when A finishes
    // with B left, then 0 for B.
    void didFinishDownload(const core::URL& url, const fs::path& file, std::size_t remaining) override {
        events.push_back("finish " + url.encodedPath() + " " + std::to_string(remaining));
        files.push_back(file);
        if (onFinish)
            onFinish(url);
    }
    void didUpdateDownloadProgress(const core::URL& url, const net::HttpProgress&, std::size_t) override {
        // Progress comes as often as the transfer moves: recorded once per run of reports.
        std::string event = "progress " + url.encodedPath();
        // Compares with the last event alone, so progress interrupted by another report starts a
        // new entry.
        if (events.empty() || events.back() != event)
            events.push_back(event);
    }

    // The reports without progress, whose number depends on how the bytes arrive.
    std::vector<std::string> steps() const {
        std::vector<std::string> result;
        std::copy_if(events.begin(), events.end(), std::back_inserter(result),
                     [](const std::string& event) { return !event.starts_with("progress"); });
        return result;
    }

    // Counts endings over the recorder's whole life, whatever their kind. A test that waits for a
    // second download passes 2, even if the first one failed.
    bool ended(std::size_t count) const {
        return std::size_t(std::count_if(events.begin(), events.end(), [](const std::string& event) {
                   return event.starts_with("finish") || event.starts_with("fail") ||
                          event.starts_with("cancel");
               })) >= count;
    }

    std::vector<std::string> events;
    std::vector<fs::path> files;
    // Empty unless a test sets it. It runs inside the finish report, which lets a test look at the
    // downloader's state at that very moment.
    std::function<void(const core::URL&)> onFinish;
};

class MaterialDownloaderNetTest : public ::testing::Test {
protected:
    // The server member is running by now, so its port is known. The stored host ends in "/",
    // which turns "q/a.bin" into "/res/q/a.bin". Setting it for each test also undoes the switch
    // to the primary host that a failed download makes.
    void SetUp() override { core::UserDefaults::standard().setString("kResourceHost", server.url("/res/")); }
    // Clears the main loop between tests, after the test body's locals are destroyed and before
    // the server member is.
    void TearDown() override { core::RunLoop::main().drainMain(); }

    // Runs the main loop on the test's thread until the condition holds or patience runs out.
    // Callers assert the result, so a transfer that hangs stops the test instead of being compared
    // half done.
    bool pumpUntil(const std::function<bool()>& condition) {
        return core::RunLoop::main().runUntil(condition, testkit::kPatienceSeconds);
    }

    // The delegate is set before the downloader is handed out, because the add report comes during
    // download() itself and would otherwise be missed.
    std::shared_ptr<MaterialDownloader> downloaderWith(const std::shared_ptr<Recorder>& recorder) {
        auto downloader = MaterialDownloader::create();
        downloader->setDelegate(recorder);
        return downloader;
    }

    MaterialServer server;
};

// The closed gate keeps A's transfer open while B is queued and A is asked for again, so the
// outcome doesn't depend on how fast the server answers.
TEST_F(MaterialDownloaderNetTest, QueueRunsOneTransferAtATimeInOrder) {
    auto gate = std::make_shared<testkit::Gate>();
    auto bodyA = fixtures::randomBytes(300000, 1);
    server.serve("/res/q/a.bin", 200, bodyA, gate);
    server.serve("/res/q/b.bin", 200, "bee");
    auto recorder = std::make_shared<Recorder>();
    auto downloader = downloaderWith(recorder);

    auto a = downloader->download("q/a.bin");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->absoluteString(), server.url("/res/q/a.bin"));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"add /res/q/a.bin"}));
    // No address here means that B has to wait, not that it was refused: the add report below
    // shows it was taken into the queue.
    EXPECT_FALSE(downloader->download("q/b.bin"));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"add /res/q/a.bin", "add /res/q/b.bin"}));
    // The same address again, written with a leading "/": no report, no second transfer.
    EXPECT_EQ(downloader->download("/q/a.bin"), a);
    EXPECT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(downloader->taskList().size(), 2u);

    // When A finishes, B has already started.
    bool bRunningAtAFinish = false;
    recorder->onFinish = [&](const core::URL& url) {
        if (url == *a)
            bRunningAtAFinish = downloader->isDownloading() && downloader->taskList().size() == 1;
    };
    // A's request has reached the server, so the transfer is really under way before the gate lets
    // it go on.
    ASSERT_TRUE(pumpUntil([&] { return gate->waiting() == 1; }));
    gate->open();
    ASSERT_TRUE(pumpUntil([&] { return recorder->ended(2); }));
    EXPECT_EQ(recorder->steps(),
              (std::vector<std::string>{"add /res/q/a.bin", "add /res/q/b.bin", "finish /res/q/a.bin 1",
                                        "finish /res/q/b.bin 0"}));
    // A's body moved in reports before it finished.
    EXPECT_EQ(recorder->events[2], "progress /res/q/a.bin");
    EXPECT_TRUE(bRunningAtAFinish);
    EXPECT_EQ(recorder->files, (std::vector<fs::path>{documents() / "q/a.bin", documents() / "q/b.bin"}));
    EXPECT_EQ(core::FileManager::readFile(documents() / "q/a.bin"), bodyA);
    EXPECT_EQ(core::FileManager::readFile(documents() / "q/b.bin"), "bee");
    EXPECT_TRUE(MaterialDownloader::isDownloaded("q/a.bin"));
    EXPECT_FALSE(downloader->isDownloading());
    EXPECT_TRUE(downloader->taskList().empty());
}

// The 500 reply carries a body, which must not end up in the file. B's address was settled when it
// was queued, so B still reaches the loopback server after A's failure has changed the stored
// host.
TEST_F(MaterialDownloaderNetTest, AFailureSwitchesTheHostKeepsTheOldFileAndTheQueueGoesOn) {
    auto gate = std::make_shared<testkit::Gate>();
    server.serve("/res/f/a.bin", 500, "server error page", gate);
    server.serve("/res/f/b.bin", 200, "bee");
    ASSERT_TRUE(core::FileManager::createDirectory(documents() / "f"));
    ASSERT_TRUE(core::FileManager::writeAtomically(documents() / "f/a.bin", "good old copy"));
    auto recorder = std::make_shared<Recorder>();
    auto downloader = downloaderWith(recorder);

    ASSERT_TRUE(downloader->download("f/a.bin"));
    EXPECT_FALSE(downloader->download("f/b.bin"));
    gate->open();
    ASSERT_TRUE(pumpUntil([&] { return recorder->ended(2); }));
    EXPECT_EQ(recorder->steps(), (std::vector<std::string>{"add /res/f/a.bin", "add /res/f/b.bin",
                                                           "fail /res/f/a.bin", "finish /res/f/b.bin 0"}));
    // The loopback host is not the primary one: the switch stores the primary host.
    EXPECT_EQ(core::UserDefaults::standard().stringForKey("kResourceHost"),
              foundation::AppSettings::current().primaryResourceHost);
    EXPECT_EQ(core::FileManager::readFile(documents() / "f/a.bin"), "good old copy");
    EXPECT_EQ(core::FileManager::readFile(documents() / "f/b.bin"), "bee");
    // Nothing half-written is left beside the targets.
    EXPECT_EQ(core::FileManager::contentsOfDirectory(documents() / "f"),
              (std::vector<std::string>{"a.bin", "b.bin"}));
}

TEST_F(MaterialDownloaderNetTest, ABodyCutShortIsAFailureAndTheNextDownloadFetchesAgain) {
    auto body = fixtures::randomBytes(200000, 2);
    server.serve("/res/c/a.bin", 200, body, nullptr, true);
    auto recorder = std::make_shared<Recorder>();
    auto downloader = downloaderWith(recorder);

    auto a = downloader->download("c/a.bin");
    ASSERT_TRUE(a);
    ASSERT_TRUE(pumpUntil([&] { return recorder->ended(1); }));
    EXPECT_EQ(recorder->events.back(), "fail /res/c/a.bin");
    EXPECT_FALSE(MaterialDownloader::isDownloaded("c/a.bin"));
    EXPECT_FALSE(core::FileManager::fileExists(documents() / "c/a.bin"));

    // The failure replaced the stored host. Without this the same relative path would resolve to
    // the primary host and not to the test server.
    core::UserDefaults::standard().setString("kResourceHost", server.url("/res/"));
    server.serve("/res/c/a.bin", 200, body);
    // The failed transfer doesn't block its address: asking again starts afresh and gives the same
    // address as before.
    EXPECT_EQ(downloader->download("c/a.bin"), a);
    ASSERT_TRUE(pumpUntil([&] { return recorder->ended(2); }));
    EXPECT_EQ(recorder->events.back(), "finish /res/c/a.bin 0");
    EXPECT_EQ(core::FileManager::readFile(documents() / "c/a.bin"), body);
}

// Both downloaders wait at one gate, and two waiting requests prove that the limit of one transfer
// at a time holds per downloader. The first also has a queued path, so cancelling has to deal with
// a running and a waiting download.
TEST_F(MaterialDownloaderNetTest, CancellingOneDownloaderLeavesAnothersTransfer) {
    auto gate = std::make_shared<testkit::Gate>();
    server.serve("/res/x/one.bin", 200, "one", gate);
    server.serve("/res/x/two.bin", 200, "two", gate);
    server.serve("/res/x/three.bin", 200, "three");
    auto firstRecorder = std::make_shared<Recorder>();
    auto secondRecorder = std::make_shared<Recorder>();
    auto first = downloaderWith(firstRecorder);
    auto second = downloaderWith(secondRecorder);

    ASSERT_TRUE(first->download("x/one.bin"));
    EXPECT_FALSE(first->download("x/three.bin"));
    ASSERT_TRUE(second->download("x/two.bin"));
    ASSERT_TRUE(pumpUntil([&] { return gate->waiting() == 2; }));
    first->cancelDownloads();
    // The list is empty as soon as the call returns, while the cancel report may still need the
    // run loop, hence the wait below.
    EXPECT_TRUE(first->taskList().empty());
    ASSERT_TRUE(pumpUntil([&] { return firstRecorder->ended(1); }));
    EXPECT_EQ(firstRecorder->events.back(), "cancel /res/x/one.bin");
    // Releases the cancelled request's handler too, so the checks below also show that its late
    // reply isn't written to disk.
    gate->open();
    ASSERT_TRUE(pumpUntil([&] { return secondRecorder->ended(1); }));
    EXPECT_EQ(secondRecorder->events.back(), "finish /res/x/two.bin 0");
    EXPECT_EQ(core::FileManager::readFile(documents() / "x/two.bin"), "two");
    EXPECT_FALSE(core::FileManager::fileExists(documents() / "x/one.bin"));
    EXPECT_FALSE(core::FileManager::fileExists(documents() / "x/three.bin"));
    EXPECT_FALSE(first->isDownloading());
}

TEST_F(MaterialDownloaderNetTest, PathsResolveUnderTheHostAndLandOnlyAtTheirRequestPath) {
    server.serve("/res/httpdocs/x.png", 200, "docs");
    server.serve("/res/a b/c.png", 200, "spaced");
    server.serve("/res/d/evil.bin", 200, "named", nullptr, false, "attachment; filename=\"../../evil\"");
    auto recorder = std::make_shared<Recorder>();
    auto downloader = downloaderWith(recorder);

    // A relative path that merely begins with "http" still gets the host.
    auto docs = downloader->download("httpdocs/x.png");
    ASSERT_TRUE(docs);
    EXPECT_EQ(docs->absoluteString(), server.url("/res/httpdocs/x.png"));
    ASSERT_TRUE(pumpUntil([&] { return recorder->ended(1); }));
    // A space is sent encoded and lands decoded.
    auto spaced = downloader->download("a b/c.png");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->absoluteString(), server.url("/res/a%20b/c.png"));
    ASSERT_TRUE(pumpUntil([&] { return recorder->ended(2); }));
    // The server's suggested name is never used.
    ASSERT_TRUE(downloader->download("d/evil.bin"));
    ASSERT_TRUE(pumpUntil([&] { return recorder->ended(3); }));
    EXPECT_EQ(recorder->events.back(), "finish /res/d/evil.bin 0");
    EXPECT_EQ(core::FileManager::readFile(documents() / "httpdocs/x.png"), "docs");
    EXPECT_EQ(core::FileManager::readFile(documents() / "a b/c.png"), "spaced");
    EXPECT_EQ(core::FileManager::readFile(documents() / "d/evil.bin"), "named");
    // The place on disk follows the path as written. This full address maps to "res/a b/c.png",
    // while the relative "a b/c.png" downloaded above has the same address but landed without
    // "res/".
    EXPECT_EQ(MaterialDownloader::localFileURL(server.url("/res/a%20b/c.png")),
              documents() / "res/a b/c.png");
    EXPECT_EQ(MaterialDownloader::localFileURL("httpdocs/x.png"), documents() / "httpdocs/x.png");
    auto targets = server.targets();
    EXPECT_NE(std::find(targets.begin(), targets.end(), "/res/a%20b/c.png"), targets.end());

    // Escapes and foreign hosts: nothing resolves, nothing is sent, nothing is written.
    auto sentBefore = net::HttpClient::requestsEverStarted();
    struct Refused {
        std::string path;
        const char* code;
    };
    // The first four climb out of the folder, plainly or percent-encoded: "a/../../x" enters a,
    // returns, then goes one level too high. The fifth names a foreign host, and the last has no
    // host, so it fails as an address.
    const Refused refusedPaths[] = {
        {"../x", "refused"},
        {"%2E%2E/x", "refused"},
        {"a/../../x", "refused"},
        {server.url("/%2E%2E/%2E%2E/x"), "refused"},
        {"http://example.com/x.png", "refused"},
        {"https://", "bad-address"},
    };
    for (const auto& refused : refusedPaths) {
        SCOPED_TRACE(refused.path);
        EXPECT_FALSE(downloader->download(refused.path));
        EXPECT_FALSE(downloader->isDownloading());
        // Why, for the caller that asks.
        auto resolved = MaterialDownloader::resolve(refused.path);
        ASSERT_FALSE(resolved);
        EXPECT_EQ(resolved.error().code, refused.code);
        EXPECT_NE(resolved.error().message.find(refused.path), std::string::npos) << resolved.error().message;
    }
    EXPECT_EQ(net::HttpClient::requestsEverStarted(), sentBefore);
    EXPECT_EQ(net::HttpClient::shared().activeRequestCount(), 0u);
    // Three adds and three finishes from the good downloads; a refused path adds no report.
    EXPECT_EQ(recorder->steps().size(), 6u);
    // Where "../x" would have landed.
    EXPECT_FALSE(core::FileManager::fileExists(documents().parent_path() / "x"));
    // The suggested name "../../evil" would end up here if taken relative to the d folder, and one
    // level higher, as checked next, if taken relative to the documents folder.
    EXPECT_FALSE(core::FileManager::fileExists(documents().parent_path() / "evil"));
    EXPECT_FALSE(core::FileManager::fileExists(documents().parent_path().parent_path() / "evil"));
}

TEST_F(MaterialDownloaderNetTest, DownloadFileReplacesTheListOnlyWithAGoodWholeBody) {
    server.serve("/lists/good.json", 200, "{\"new\": true}");
    server.serve("/lists/error.json", 500, "<html>error</html>");
    server.serve("/lists/page.json", 200, "<html>captive portal</html>");
    auto list = documents() / "configure/list.json";
    ASSERT_TRUE(core::FileManager::createDirectory(list.parent_path()));
    // The captive portal page arrives with status 200, so only this check of the body can turn it
    // down.
    auto isObject = [](const std::string& body) { return body.starts_with("{"); };

    // Puts the old copy in place, starts the download and pumps until the completion has run.
    // Writing the old copy each time makes the rounds independent of one another.
    auto fetch = [&](const std::string& url, const std::string& old) {
        EXPECT_TRUE(core::FileManager::writeAtomically(list, old));
        // Empty until the completion runs, which keeps "not ended yet" apart from "ended with a
        // failure".
        std::optional<core::Expected<void>> result;
        MaterialDownloader::downloadFile(
            core::URL::parse(url), list,
            [&](const core::Expected<void>& replaced) { result.emplace(replaced); }, isObject);
        EXPECT_TRUE(pumpUntil([&] { return result.has_value(); }));
        // After a timeout this yields a failure with the code "test", which matches none of the
        // expected codes.
        return result.value_or(core::failure("test", "never ended"));
    };
    EXPECT_TRUE(fetch(server.url("/lists/good.json"), "{\"old\": true}"));
    EXPECT_EQ(core::FileManager::readFile(list), "{\"new\": true}");
    std::string closed;
    {
        // Nobody listens on the port of a server that has gone.
        MaterialServer gone;
        // The address is taken while the server has its port; the server is destroyed at the end
        // of this block, so a later connection finds nobody there.
        closed = gone.url("/lists/good.json");
    }
    // Each failure keeps the old copy and says why, naming the address.
    struct Failure {
        std::string url;
        const char* code;
        const char* reason;
    };
    // Each row fails at a different point: two by status, one by the body check, one on connecting
    // and one on the address before a request is made.
    const Failure failures[] = {
        {server.url("/lists/error.json"), "network", "HTTP status 500"},
        {server.url("/lists/missing.json"), "network", "HTTP status 404"},
        {server.url("/lists/page.json"), "refused", "is not what was asked for"},
        {closed, "unreachable", "failed"},
        {"http://example.com/lists/good.json", "refused", "only https"},
    };
    int generation = 0;
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.url);
        // The old text differs in each round, from {"old": 1} to {"old": 5}, so a copy left from
        // an earlier round can't pass for the current one.
        const std::string old = "{\"old\": " + std::to_string(++generation) + "}";
        auto result = fetch(failure.url, old);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, failure.code);
        EXPECT_NE(result.error().message.find(failure.url), std::string::npos) << result.error().message;
        EXPECT_NE(result.error().message.find(failure.reason), std::string::npos) << result.error().message;
        EXPECT_EQ(core::FileManager::readFile(list), old);
    }
    EXPECT_EQ(core::FileManager::contentsOfDirectory(list.parent_path()),
              (std::vector<std::string>{"list.json"}));

    // Every request asked for a fresh copy.
    for (const auto& field : server.cacheControl())
        EXPECT_EQ(field, "no-cache");
    // The request is built but not sent, so its fields can be checked without a server at that
    // address.
    auto request = MaterialDownloader::fileRequest(*core::URL::parse("https://res.test/list.json"));
    EXPECT_EQ(request.timeoutSeconds, 60);
    EXPECT_EQ(request.headers.value("Cache-Control"), "no-cache");

    // Without an address nothing happens, not even the completion.
    bool called = false;
    MaterialDownloader::downloadFile(std::nullopt, list, [&](const core::Expected<void>&) { called = true; });
    // Gives a completion posted to the main loop the chance to run, so that the check below means
    // something.
    core::RunLoop::main().runTurns(3);
    EXPECT_FALSE(called);
}

TEST_F(MaterialDownloaderNetTest, ADownloadedTemplatePackageUnpacksDeciphered) {
    testkit::TemporaryFolder work;
    // At 12,000 bytes the picture reaches past byte 9,216, so both enciphered stretches, bytes 0
    // to 1,023 and 8,192 to 9,215, are present and have to be deciphered.
    auto picture = fixtures::randomBytes(12000, 5);
    testkit::writeZip(
        work / "pack.zip",
        {{"tpl/", ""}, {"tpl/a.png", fixtures::encipherHead(picture)}, {"tpl/config.json", "{}"}});
    server.serve("/res/template/one/pack.zip", 200, *core::FileManager::readFile(work / "pack.zip"));
    auto recorder = std::make_shared<Recorder>();
    auto downloader = downloaderWith(recorder);
    ASSERT_TRUE(downloader->download("template/one/pack.zip"));
    ASSERT_TRUE(pumpUntil([&] { return recorder->ended(1); }));
    ASSERT_EQ(recorder->files.size(), 1u);
    auto folder = work / "unpacked";
    // Unpacks from the path the finish report gave. The result drops the archive's top folder
    // "tpl/", holds the picture in plain form and has config.json under the name default.json.
    ASSERT_TRUE(downloader->unzipTemplate(recorder->files[0], folder));
    EXPECT_EQ(work.read("unpacked/a.png"), picture);
    EXPECT_EQ(work.read("unpacked/default.json"), "{}");
}

} // namespace

} // namespace materials
