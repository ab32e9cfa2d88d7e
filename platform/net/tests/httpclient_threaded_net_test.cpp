/*
 * Drives HttpClient from end to end against a loopback server: request bodies, downloads to files,
 * limits, cancelling, redirects, refused requests, completion queues and logging. Handlers record
 * what reached the server in maps guarded by the mutex, or wait at the gate to keep a request in
 * flight. Tests start requests and then run the main run loop until the completions have reported,
 * because completions arrive on the main thread unless a call names another queue. Anything a
 * completion writes to must therefore outlive that wait.
 */
#include <net/HttpClient.h>
#include <net/MultipartForm.h>

#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/RunLoop.h>

#include <testkit/Gate.h>
#include <testkit/LoopbackServer.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

using net::HttpClient;
using net::HttpError;
using net::HttpRequest;
using net::HttpResponse;

// Upper bound for one wait on the run loop; a passing test goes on as soon as its condition holds.
constexpr double waitLimit = 20;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Letters that depend on the position, so lost, repeated or swapped pieces show up in a
// comparison. The i / 251 term shifts the pattern every 251 bytes: index 251 gives 1758 % 26 = 16,
// a "q", where the plain sequence would give "p". Using letters alone also lets the text sit
// inside a JSON string without escapes.
std::string patternBody(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return body;
}

// Collects one completion and checks it ran on the main thread.
struct Outcome {
    std::optional<HttpResponse> response;
    bool onMain{false};

    // The completion keeps a pointer to this object, so an Outcome must not be moved or destroyed
    // before its reply has arrived.
    HttpClient::Completion handler() {
        return [this](HttpResponse reply) {
            onMain = core::RunLoop::isMainThread();
            response = std::move(reply);
        };
    }
    bool arrived() const { return response.has_value(); }
};

// Runs the main loop until every listed outcome has its reply; false when the limit passed first.
bool waitFor(std::initializer_list<const Outcome*> outcomes) {
    return core::RunLoop::main().runUntil(
        [&] {
            for (const auto* outcome : outcomes) {
                if (!outcome->arrived())
                    return false;
            }
            return true;
        },
        waitLimit);
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& http = server.server();
        http.Post("/form", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            // The server has already decoded the form here, so tests compare plain text and not
            // the escaped body.
            for (const auto& [name, value] : request.params)
                receivedFields[name] = value;
            for (const auto& [name, value] : request.headers)
                receivedHeaders[name] = value;
            response.set_content("stored", "text/plain");
        });
        http.Post("/multipart", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            // One file fills three keys: a part named "image" gives "image", "image.filename" and
            // "image.type".
            for (const auto& [name, file] : request.files) {
                receivedFields[name] = file.content;
                receivedFields[name + ".filename"] = file.filename;
                receivedFields[name + ".type"] = file.content_type;
            }
            response.set_content("ok", "text/plain");
        });
        http.Put(R"(/objects/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            // The match takes in slashes, so /objects/a/b.png is recorded as "a/b.png".
            receivedFields["object"] = request.matches[1];
            receivedFields["body"] = request.body;
            receivedFields["type"] = request.get_header_value("Content-Type");
            response.status = 201;
        });
        // Answers with whatever status the path names and repeats it in the body: /status/404
        // gives "error document 404". Even /status/200 has such a body.
        http.Get(R"(/status/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            ++hits;
            response.status = std::stoi(request.matches[1]);
            response.set_content("error document " + std::string(request.matches[1]), "text/plain");
        });
        http.Get("/big", [this](const httplib::Request&, httplib::Response& response) {
            ++hits;
            response.set_content(bigBody, "application/octet-stream");
        });
        http.Get("/json", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            receivedHeaders["json.Accept-Encoding"] = request.get_header_value("Accept-Encoding");
            response.set_content(jsonBody, "application/json");
        });
        // Keeps its request unanswered until a test or TearDown opens the gate, which gives
        // time-outs and cancels something to act on.
        http.Get("/held", [this](const httplib::Request&, httplib::Response& response) {
            gate.wait();
            response.set_content("released", "text/plain");
        });
        http.Get("/redirect-ftp", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("ftp://127.0.0.1/file.txt");
        });
        http.Get("/redirect-file", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("file:///etc/passwd");
        });
        // Names the server by its full address, so the redirect stays at the same origin although
        // it is not relative.
        http.Get("/redirect-http", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(server.url("/status/200"));
        });
        http.Get("/redirect-relative", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/status/200");
        });
        // The same server under another name is another origin.
        http.Get("/redirect-other-host", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("http://localhost:" + std::to_string(server.port()) + "/status/200");
        });
        http.Get("/redirect-scheme-relative", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("//localhost:" + std::to_string(server.port()) + "/status/200");
        });
        // Started last, when all handlers are registered, because the server's threads look them
        // up for each request.
        server.start();
    }

    void TearDown() override {
        // Opened before the wait: handlers of timed-out or cancelled requests may still be at the
        // gate, and the server's threads cannot end while they are.
        gate.open();
        core::RunLoop::main().runUntil([this] { return client.activeRequestCount() == 0; }, waitLimit);
        // Callbacks still queued for the main thread run now, while the fixture exists, and not
        // during the next test.
        core::RunLoop::main().drainMain();
    }

    // What the handlers touch is declared before the server, so it outlives the server's threads.
    std::mutex mutex;
    std::map<std::string, std::string> receivedFields;
    std::map<std::string, std::string> receivedHeaders;
    std::atomic<int> hits{0};
    // 307200 bytes, far beyond the 1000-byte limit that one of the tests sets.
    const std::string bigBody{patternBody(300 * 1024)};
    const std::string jsonBody{"{\"items\": [\"" + patternBody(20 * 1024) + "\"]}"};
    testkit::Gate gate;
    testkit::LoopbackServer server;
    // Declared last and so destroyed first, while the server and the gate its requests depend on
    // still exist.
    HttpClient client;
};

TEST_F(HttpClientTest, FormPostArrivesWithFieldsAndHeaders) {
    auto request = HttpRequest::post(server.url("/form"));
    // Characters a form encoder must escape, and text that is not ASCII.
    request.setFormBody({{"prompt", "a cat & a dog = 2+2%"}, {"name", "Zoë 漢字"}, {"empty", ""}});
    request.headers.set("uid", "0E8C6C1B-1B1B-4B4B-9C9C-123456789ABC");
    request.headers.set("platform", "ios");
    Outcome outcome;
    client.send(request, outcome.handler());
    ASSERT_TRUE(waitFor({&outcome}));

    EXPECT_TRUE(outcome.onMain);
    ASSERT_FALSE(outcome.response->error);
    EXPECT_EQ(outcome.response->status, 200);
    EXPECT_EQ(outcome.response->body, "stored");
    // Asked for in lower case on purpose: header names match whatever their case.
    EXPECT_EQ(outcome.response->headers.value("content-type"), "text/plain");
    std::lock_guard lock(mutex);
    EXPECT_EQ(receivedFields["prompt"], "a cat & a dog = 2+2%");
    EXPECT_EQ(receivedFields["name"], "Zoë 漢字");
    // Counts the key instead of comparing its value, because operator[] would create a missing
    // entry and give the same empty text.
    EXPECT_EQ(receivedFields.count("empty"), 1u);
    EXPECT_EQ(receivedHeaders["uid"], "0E8C6C1B-1B1B-4B4B-9C9C-123456789ABC");
    EXPECT_EQ(receivedHeaders["platform"], "ios");
}

TEST_F(HttpClientTest, MultipartFormCarriesFieldsAndFiles) {
    net::MultipartForm form;
    form.addField("task", "expand");
    // The explicit length is needed because of the NUL inside; built from the pointer alone, the
    // string would end after 18 bytes. The line breaks and dashes check that the content is not
    // taken for a part boundary.
    std::string png("\x89PNG\r\n\x1a\n--binary--\0data", 22);
    form.addFile("image", "photo \"1\".png", "image/png", png);
    auto request = HttpRequest::post(server.url("/multipart"));
    request.setMultipartBody(form);
    Outcome outcome;
    client.send(request, outcome.handler());
    ASSERT_TRUE(waitFor({&outcome}));

    ASSERT_TRUE(outcome.response->isSuccess());
    std::lock_guard lock(mutex);
    EXPECT_EQ(receivedFields["task"], "expand");
    EXPECT_EQ(receivedFields["image"], png);
    EXPECT_EQ(receivedFields["image.type"], "image/png");
    // The quote cannot end the quoted file name.
    EXPECT_EQ(receivedFields["image.filename"], "photo %221%22.png");
}

TEST_F(HttpClientTest, PutSendsBodyWithContentType) {
    Outcome outcome;
    client.send(HttpRequest::put(server.url("/objects/a/b.png"), "PNGDATA", "image/png"), outcome.handler());
    ASSERT_TRUE(waitFor({&outcome}));
    // A 201 is handed over as the server sent it, not turned into 200.
    EXPECT_EQ(outcome.response->status, 201);
    std::lock_guard lock(mutex);
    EXPECT_EQ(receivedFields["object"], "a/b.png");
    EXPECT_EQ(receivedFields["body"], "PNGDATA");
    EXPECT_EQ(receivedFields["type"], "image/png");
}

// Data requests hand every reply to the caller with its status; downloads refuse non-2xx replies and
// never store their body as the file, nor touch a file already there.
TEST_F(HttpClientTest, ErrorStatusIsReportedForDataAndFailsDownloads) {
    testkit::TemporaryFolder folder;
    for (int status : {404, 500, 503}) {
        SCOPED_TRACE(status);
        std::string path = "/status/" + std::to_string(status);

        Outcome data;
        client.send(HttpRequest::get(server.url(path)), data.handler());
        // The temporary stream below closes at the end of its statement, so the old text is on
        // disk before the download starts.
        auto target = folder / "list.json";
        { std::ofstream(target) << "previous good list"; }
        Outcome download;
        client.download(HttpRequest::get(server.url(path)), target, download.handler());
        ASSERT_TRUE(waitFor({&data, &download}));

        // For send(), a 404 is a completed exchange: error stays empty while isSuccess() is false.
        // Callers that look at error alone would take the error document for data.
        EXPECT_FALSE(data.response->error);
        EXPECT_EQ(data.response->status, status);
        EXPECT_EQ(data.response->body, "error document " + std::to_string(status));
        EXPECT_FALSE(data.response->isSuccess());

        ASSERT_TRUE(download.response->error);
        EXPECT_EQ(download.response->error->code, HttpError::Code::HttpStatus);
        EXPECT_EQ(download.response->status, status);
        // The refused body is still handed over in memory, so a caller can read the server's
        // explanation.
        EXPECT_EQ(download.response->body, "error document " + std::to_string(status));
        EXPECT_FALSE(download.response->file);
        EXPECT_EQ(readFile(target), "previous good list");
        // No partial file is left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    }
}

TEST_F(HttpClientTest, DownloadReportsProgressAndLandsInItsFile) {
    testkit::TemporaryFolder folder;
    // Neither "nested" nor "deeper" exists yet; the download has to create them.
    auto target = folder / "nested/deeper/package.zip";
    std::vector<net::HttpProgress> reports;
    bool progressOnMain = true;
    Outcome outcome;
    HttpClient::CallOptions options;
    options.progress = [&](const net::HttpProgress& progress) {
        // Once false, the flag stays false, so a single report on another thread is enough to fail
        // the test.
        progressOnMain = progressOnMain && core::RunLoop::isMainThread();
        reports.push_back(progress);
    };
    client.download(
        HttpRequest::get(server.url("/big")), target,
        [&](HttpResponse response) {
            // Every progress report comes before the completion.
            reports.push_back(net::HttpProgress{-1, -1, -1, -1});
            outcome.response = std::move(response);
        },
        options);
    ASSERT_TRUE(waitFor({&outcome}));

    ASSERT_TRUE(outcome.response->isSuccess()) << outcome.response->error->message;
    EXPECT_EQ(outcome.response->file, target);
    EXPECT_EQ(readFile(target), bigBody);
    // At least one real report and the marker that the completion adds.
    ASSERT_GE(reports.size(), 2u);
    // The marker is the last entry, so no report came after the completion. It is taken off before
    // the amounts are compared, since -1 would break their order.
    EXPECT_EQ(reports.back().bytesReceived, -1);
    reports.pop_back();
    EXPECT_TRUE(progressOnMain);
    // Neighbours are compared from the second entry on; equal amounts are allowed, a falling one
    // is not.
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].bytesReceived, reports[i - 1].bytesReceived);
    // The last report has to show the full 307200 bytes, not the state shortly before the end.
    EXPECT_EQ(reports.back().bytesReceived, std::int64_t(bigBody.size()));
    EXPECT_EQ(reports.back().expectedBytesToReceive, std::int64_t(bigBody.size()));
    EXPECT_DOUBLE_EQ(reports.back().fractionCompleted(), 1.0);
}

// Hosts compress text replies for clients that accept it; callers must see the body as sent.
TEST_F(HttpClientTest, CompressedRepliesArriveDecoded) {
    testkit::TemporaryFolder folder;
    auto target = folder / "list.json";
    Outcome data, file;
    client.send(HttpRequest::get(server.url("/json")), data.handler());
    // The query does not change the route, so the same handler serves both the data request and
    // the download.
    client.download(HttpRequest::get(server.url("/json?file")), target, file.handler());
    ASSERT_TRUE(waitFor({&data, &file}));

    ASSERT_TRUE(data.response->isSuccess());
    EXPECT_EQ(data.response->body, jsonBody);
    ASSERT_TRUE(file.response->isSuccess());
    EXPECT_EQ(readFile(target), jsonBody);
    std::lock_guard lock(mutex);
    // Proves that the client offered to accept compressed replies; without this the test would
    // pass just as well with plain ones.
    EXPECT_NE(receivedHeaders["json.Accept-Encoding"], "");
}

TEST_F(HttpClientTest, DownloadReplacesPreviousFileAndCanChooseItsOwnPlace) {
    testkit::TemporaryFolder folder;
    auto target = folder / "template.json";
    { std::ofstream(target) << "old"; }
    Outcome named, unnamed;
    client.download(HttpRequest::get(server.url("/big")), target, named.handler());
    // With no target the client picks the place itself, and the caller learns it from the
    // response.
    client.download(HttpRequest::get(server.url("/big?x=1")), std::nullopt, unnamed.handler());
    ASSERT_TRUE(waitFor({&named, &unnamed}));

    EXPECT_EQ(readFile(target), bigBody);
    ASSERT_TRUE(unnamed.response->isSuccess());
    ASSERT_TRUE(unnamed.response->file);
    auto temporary = core::FileManager::temporaryDirectory();
    // rfind() with position 0 looks only at the start, so 0 means the path begins with the
    // temporary directory.
    EXPECT_EQ(unnamed.response->file->string().rfind(temporary.string(), 0), 0u);
    EXPECT_EQ(readFile(*unnamed.response->file), bigBody);
    // Nobody else removes a file whose place the client chose.
    std::filesystem::remove(*unnamed.response->file);
}

TEST_F(HttpClientTest, TimeOutEndsOneRequestAndLeavesTheOthers) {
    auto quick = HttpRequest::get(server.url("/held"));
    // /held does not answer before the gate opens, so this request can only end by its own time
    // limit.
    quick.timeoutSeconds = 0.3;
    auto patient = HttpRequest::get(server.url("/held"));
    patient.timeoutSeconds = 30;
    Outcome timedOut, survivor;
    client.send(quick, timedOut.handler());
    auto patientTask = client.send(patient, survivor.handler());
    ASSERT_TRUE(waitFor({&timedOut}));

    ASSERT_TRUE(timedOut.response->error);
    EXPECT_EQ(timedOut.response->error->code, HttpError::Code::TimedOut);
    // Both requests wait for the same handler at the same gate, so what ended the first was its
    // own limit and not the server or the shared client.
    EXPECT_FALSE(survivor.arrived());
    EXPECT_EQ(patientTask.state(), net::HttpTask::State::Running);

    // The survivor must still be able to finish normally, not merely look as if it were running.
    gate.open();
    ASSERT_TRUE(waitFor({&survivor}));
    ASSERT_TRUE(survivor.response->isSuccess());
    EXPECT_EQ(survivor.response->body, "released");
}

TEST_F(HttpClientTest, CancellingOneOwnerLeavesAnotherOwnersRequests) {
    net::HttpOwner first, second;
    Outcome a, b, c;
    auto taskA = client.send(HttpRequest::get(server.url("/held")), a.handler(), first);
    // send() takes the owner directly, while this download passes it inside the options; the
    // cancel has to find both.
    auto taskB = client.download(HttpRequest::get(server.url("/held")), std::nullopt, b.handler(),
                                 HttpClient::CallOptions{{}, first, {}});
    auto taskC = client.send(HttpRequest::get(server.url("/held")), c.handler(), second);
    // Both owners' requests are at the server before the cancel.
    ASSERT_TRUE(core::RunLoop::main().runUntil([this] { return gate.waiting() == 3; }, waitLimit));
    client.cancel(first);
    ASSERT_TRUE(waitFor({&a, &b}));

    EXPECT_TRUE(a.response->isCancelled());
    EXPECT_TRUE(b.response->isCancelled());
    // The cancelled download names no file, so there is nothing for the caller to delete.
    EXPECT_FALSE(b.response->file);
    EXPECT_EQ(taskA.state(), net::HttpTask::State::Cancelled);
    // The gate is still closed, so the second owner's request can be neither answered nor
    // finished.
    EXPECT_FALSE(c.arrived());
    EXPECT_EQ(taskC.state(), net::HttpTask::State::Running);

    // A request the first owner starts after the cancel is not affected by it.
    Outcome later;
    // A cancel ends the requests the owner has at that moment and does not use up the owner, which
    // can go on starting new ones.
    client.send(HttpRequest::get(server.url("/status/200")), later.handler(), first);
    gate.open();
    ASSERT_TRUE(waitFor({&c, &later}));
    EXPECT_TRUE(c.response->isSuccess());
    EXPECT_TRUE(later.response->isSuccess());
}

TEST_F(HttpClientTest, CancellingOneTaskReportsCancelledOnce) {
    int calls = 0;
    Outcome outcome;
    auto task = client.send(HttpRequest::get(server.url("/held")), [&](HttpResponse response) {
        ++calls;
        outcome.response = std::move(response);
    });
    // The request has to be at the server first, otherwise the cancel might only meet one that had
    // not yet been sent.
    ASSERT_TRUE(core::RunLoop::main().runUntil([this] { return gate.waiting() == 1; }, waitLimit));
    task.cancel();
    // The second call must have no effect: no second completion and no other result.
    task.cancel();
    ASSERT_TRUE(waitFor({&outcome}));
    // With the gate open the server's late answer can arrive. Waiting for the client to become
    // idle and draining the queue gives a wrong second completion the chance to run before calls
    // is checked.
    gate.open();
    core::RunLoop::main().runUntil([this] { return client.activeRequestCount() == 0; }, waitLimit);
    core::RunLoop::main().drainMain();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(outcome.response->isCancelled());
    // The handler was still waiting, so no status line had arrived, and 0 stands for that.
    EXPECT_EQ(outcome.response->status, 0);
}

TEST_F(HttpClientTest, RedirectsFollowOnlyHttpAndHttps) {
    struct Case {
        std::string path;
        // Empty means that the redirect is followed and the request succeeds.
        std::optional<HttpError::Code> error;
    };
    for (const auto& item :
         {Case{"/redirect-ftp", HttpError::Code::UnsupportedURL},
          Case{"/redirect-file", HttpError::Code::UnsupportedURL}, Case{"/redirect-http", std::nullopt}}) {
        SCOPED_TRACE(item.path);
        Outcome data, download;
        // send() and download() are both tried, as the rule has to hold for each of them.
        client.send(HttpRequest::get(server.url(item.path)), data.handler());
        client.download(HttpRequest::get(server.url(item.path)), std::nullopt, download.handler());
        ASSERT_TRUE(waitFor({&data, &download}));
        for (const auto* outcome : {&data, &download}) {
            if (item.error) {
                ASSERT_TRUE(outcome->response->error);
                EXPECT_EQ(outcome->response->error->code, *item.error);
                EXPECT_FALSE(outcome->response->file);
            } else {
                EXPECT_TRUE(outcome->response->isSuccess());
                // The response carries the address that was finally read, not the one that was
                // asked for.
                EXPECT_EQ(outcome->response->url, server.url("/status/200"));
            }
        }
        // Only a followed redirect leaves a file; the refused ones were checked above to have
        // none.
        if (download.response->file)
            std::filesystem::remove(*download.response->file);
    }
}

TEST_F(HttpClientTest, SameOriginRequestsFollowOnlyRedirectsThatStayAtTheirOrigin) {
    struct Case {
        std::string path;
        std::optional<HttpError::Code> error;
    };
    // The origin is compared, not the way the redirect is written: a relative path and the
    // server's own full address both pass. The scheme-relative form keeps the request's scheme but
    // names another host, so it is refused like the full one.
    for (const auto& item : {Case{"/redirect-relative", std::nullopt}, Case{"/redirect-http", std::nullopt},
                             Case{"/redirect-other-host", HttpError::Code::RedirectRefused},
                             Case{"/redirect-scheme-relative", HttpError::Code::RedirectRefused}}) {
        SCOPED_TRACE(item.path);
        auto request = HttpRequest::get(server.url(item.path));
        // The same request object serves both calls below, so the option applies to the data
        // request and to the download.
        request.sameOriginRedirectsOnly = true;
        Outcome data, download;
        client.send(request, data.handler());
        client.download(request, std::nullopt, download.handler());
        ASSERT_TRUE(waitFor({&data, &download}));
        for (const auto* outcome : {&data, &download}) {
            if (item.error) {
                ASSERT_TRUE(outcome->response->error);
                EXPECT_EQ(outcome->response->error->code, *item.error);
                EXPECT_FALSE(outcome->response->file);
            } else {
                EXPECT_TRUE(outcome->response->isSuccess());
                EXPECT_EQ(outcome->response->url, server.url("/status/200"));
            }
        }
        if (download.response->file)
            std::filesystem::remove(*download.response->file);
    }
    // Without the option the other name is followed as before.
    Outcome followed;
    // Shows that the refusals above came from the option and not from a host name that cannot be
    // reached.
    client.send(HttpRequest::get(server.url("/redirect-other-host")), followed.handler());
    ASSERT_TRUE(waitFor({&followed}));
    EXPECT_TRUE(followed.response->isSuccess());
}

TEST_F(HttpClientTest, MalformedRequestsAreRefusedBeforeAnythingIsSent) {
    struct Case {
        std::string name;
        HttpRequest request;
        HttpError::Code code;
    };
    auto injected = HttpRequest::get(server.url("/status/200"));
    // Sent as it is, the line break would end the token field and turn the rest into a header
    // field of its own.
    injected.headers.set("token", "abc\r\nX-Injected: 1");
    auto badName = HttpRequest::get(server.url("/status/200"));
    badName.headers.set("bad name", "x");
    // A complete URL with another scheme is UnsupportedURL; text that is no proper URL, or a
    // header that cannot be sent, is InvalidRequest.
    std::vector<Case> cases{
        {"ftp scheme", HttpRequest::get("ftp://127.0.0.1/file"), HttpError::Code::UnsupportedURL},
        {"file scheme", HttpRequest::get("file:///etc/passwd"), HttpError::Code::UnsupportedURL},
        {"no scheme", HttpRequest::get("127.0.0.1/status/200"), HttpError::Code::InvalidRequest},
        {"space", HttpRequest::get(server.url("/status/2 00")), HttpError::Code::InvalidRequest},
        {"empty", HttpRequest::get(""), HttpError::Code::InvalidRequest},
        {"header line break", injected, HttpError::Code::InvalidRequest},
        {"header name", badName, HttpError::Code::InvalidRequest},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        Outcome outcome;
        client.send(item.request, outcome.handler());
        // A refusal also arrives through the completion, so callers have one place to handle
        // failures.
        ASSERT_TRUE(waitFor({&outcome}));
        ASSERT_TRUE(outcome.response->error);
        EXPECT_EQ(outcome.response->error->code, item.code);
    }
    // Several of the cases point at /status/200, which counts its calls, so zero shows they were
    // stopped before sending.
    EXPECT_EQ(hits, 0);
}

TEST_F(HttpClientTest, EveryCallCountsAsAStartedRequestOnAnyClient) {
    const auto before = HttpClient::requestsEverStarted();
    // A second client, because the counter is shared by all clients and does not belong to one of
    // them.
    HttpClient other;
    Outcome sent, refused, downloaded;
    client.send(HttpRequest::get(server.url("/status/200")), sent.handler());
    other.send(HttpRequest::get("file:///etc/passwd"), refused.handler());
    other.download(HttpRequest::get(server.url("/big")), std::nullopt, downloaded.handler());
    // Read before the run loop runs: calls count as they are made, even the one whose URL is
    // refused. The second reading shows that finishing a request adds nothing.
    EXPECT_EQ(HttpClient::requestsEverStarted(), before + 3);
    ASSERT_TRUE(waitFor({&sent, &refused, &downloaded}));
    EXPECT_EQ(HttpClient::requestsEverStarted(), before + 3);
    if (downloaded.response->file)
        std::filesystem::remove(*downloaded.response->file);
}

TEST_F(HttpClientTest, BodiesBeyondTheLimitAreRefused) {
    testkit::TemporaryFolder folder;
    auto data = HttpRequest::get(server.url("/big"));
    // The reply has 307200 bytes, so the limit is passed early, in memory as well as on the way to
    // a file.
    data.maxResponseBytes = 1000;
    Outcome inMemory, toFile;
    client.send(data, inMemory.handler());
    client.download(data, folder / "big.bin", toFile.handler());
    ASSERT_TRUE(waitFor({&inMemory, &toFile}));
    for (const auto* outcome : {&inMemory, &toFile}) {
        ASSERT_TRUE(outcome->response->error);
        EXPECT_EQ(outcome->response->error->code, HttpError::Code::TooLarge);
        // What had arrived before the limit is dropped, so that a cut-off body is not taken for a
        // whole one.
        EXPECT_TRUE(outcome->response->body.empty());
    }
    // The folder must hold neither the target nor a partly written file.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(HttpClientTest, CompletionRunsOnTheChosenQueue) {
    core::DispatchQueue queue("net.test.callbacks");
    // Atomic because the completion writes them on the queue while the main thread reads them.
    std::atomic<bool> done{false};
    std::atomic<bool> onQueue{false};
    HttpClient::CallOptions options;
    options.queue = queue;
    client.send(
        HttpRequest::get(server.url("/status/200")),
        [&](HttpResponse) {
            // Stored before done, so once the main thread sees done, onQueue already has its final
            // value.
            onQueue = queue.isCurrent();
            done = true;
        },
        options);
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return done.load(); }, waitLimit));
    EXPECT_TRUE(onQueue);
}

TEST_F(HttpClientTest, ManyRequestsFromManyThreadsAllComplete) {
    constexpr int threads = 4, perThread = 3;
    // Completions run on the global queue and may overlap, hence the atomic counters.
    std::atomic<int> succeeded{0}, completed{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t) {
        senders.emplace_back([&] {
            for (int i = 0; i < perThread; ++i) {
                client.send(
                    HttpRequest::get(server.url("/status/200")),
                    [&](HttpResponse response) {
                        // Adds 1 for a success and 0 otherwise. It comes before completed is
                        // raised, so when completed reaches 4 * 3 = 12 the number of successes is
                        // final.
                        succeeded += response.isSuccess();
                        ++completed;
                    },
                    HttpClient::CallOptions{core::DispatchQueue::global(), {}, {}});
            }
        });
    }
    // Joined before the wait, so all twelve calls have been made and no thread still uses the
    // vector.
    for (auto& sender : senders)
        sender.join();
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return completed == threads * perThread; }, waitLimit));
    EXPECT_EQ(succeeded, threads * perThread);
}

TEST_F(HttpClientTest, NothingOfARequestReachesTheLog) {
    testkit::TemporaryFolder folder;
    auto log = folder / "APP.log";
    // Standard error is switched off while failures are provoked, and switched on again once the
    // log file is closed.
    core::Logger::setStandardErrorEnabled(false);
    ASSERT_TRUE(core::Logger::setLogFile(log));
    // A text that occurs nowhere else, placed in queries, a form field, header values, and the
    // user and password of a URL.
    const std::string secret = "SECRET-TOKEN-7f3a";

    std::vector<HttpRequest> requests;
    auto form = HttpRequest::post(server.url("/form?uid=" + secret));
    form.setFormBody({{"prompt", secret}});
    form.headers.set("token", secret);
    requests.push_back(form);
    requests.push_back(HttpRequest::get(server.url("/status/404?token=" + secret)));
    auto timedOut = HttpRequest::get(server.url("/held?prompt=" + secret));
    timedOut.timeoutSeconds = 0.2;
    timedOut.headers.set("uid", secret);
    requests.push_back(timedOut);
    requests.push_back(HttpRequest::get(server.url("/redirect-ftp?token=" + secret)));
    // Port 1 is expected to have no listener, so this request should end as a failed connection.
    requests.push_back(HttpRequest::get("http://" + secret + ":" + secret + "@127.0.0.1:1/?q=" + secret));

    // Two places for each request: the data reply of request i goes to 2 * i and the download's to
    // 2 * i + 1. The vector gets its full size at once, because growing it would move outcomes
    // whose handlers already point at them.
    std::vector<Outcome> outcomes(requests.size() * 2);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        client.send(requests[i], outcomes[2 * i].handler());
        client.download(requests[i], std::nullopt, outcomes[2 * i + 1].handler());
    }
    // waitFor() takes a list written out in the code, so a vector needs its own condition.
    ASSERT_TRUE(core::RunLoop::main().runUntil(
        [&] {
            return std::all_of(outcomes.begin(), outcomes.end(),
                               [](const Outcome& o) { return o.arrived(); });
        },
        waitLimit));
    // Closed before it is read, so that the file is complete.
    core::Logger::closeLogFile();
    core::Logger::setStandardErrorEnabled(true);

    std::string text = readFile(log);
    // An empty log would pass the search below without proving anything.
    EXPECT_FALSE(text.empty()) << "failures are expected to be logged";
    EXPECT_EQ(text.find(secret), std::string::npos) << text;
    for (auto& outcome : outcomes) {
        if (outcome.response->file)
            std::filesystem::remove(*outcome.response->file);
    }
}

// Offline, every picture of a list fails the same way at once: each cause is written once, not once per
// request.
TEST_F(HttpClientTest, AFailureRepeatedWithinAMinuteIsLoggedOnce) {
    testkit::TemporaryFolder folder;
    auto log = folder / "APP.log";
    core::Logger::setStandardErrorEnabled(false);
    ASSERT_TRUE(core::Logger::setLogFile(log));

    // The first four requests go to a port where the connection should fail, the last two run into
    // a time limit; two causes, six failures.
    std::vector<Outcome> outcomes(6);
    for (std::size_t i = 0; i < 4; ++i)
        client.send(HttpRequest::get("http://127.0.0.1:1/picture-" + std::to_string(i) + ".png"),
                    outcomes[i].handler());
    for (std::size_t i = 4; i < outcomes.size(); ++i) {
        auto held = HttpRequest::get(server.url("/held"));
        held.timeoutSeconds = 0.2;
        client.send(held, outcomes[i].handler());
    }
    ASSERT_TRUE(core::RunLoop::main().runUntil(
        [&] {
            return std::all_of(outcomes.begin(), outcomes.end(),
                               [](const Outcome& o) { return o.arrived(); });
        },
        waitLimit));
    core::Logger::closeLogFile();
    core::Logger::setStandardErrorEnabled(true);

    // Every request still reports its own error; only the log is cut down.
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        ASSERT_TRUE(outcomes[i].response->error) << i;
        EXPECT_EQ(outcomes[i].response->error->code,
                  i < 4 ? HttpError::Code::Transport : HttpError::Code::TimedOut)
            << i;
    }
    std::vector<std::string> lines;
    std::istringstream text(readFile(log));
    for (std::string line; std::getline(text, line);) {
        // Other lines may be in the log, so only failures for this host count. The address is
        // logged without port or path, which is why four different pictures can share one line.
        if (line.find("HTTP GET to 127.0.0.1 failed: ") != std::string::npos)
            lines.push_back(line);
    }
    // Six failures leave two lines, and the counts below make sure that each cause has one, not
    // that one cause has both.
    ASSERT_EQ(lines.size(), 2u) << readFile(log);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("failed: transport failure") != std::string::npos;
                            }),
              1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("failed: timed out") != std::string::npos;
                            }),
              1);
}

} // namespace
