#pragma once

#include <net/HttpOwner.h>
#include <net/HttpProgress.h>
#include <net/HttpRequest.h>
#include <net/HttpResponse.h>
#include <net/HttpTask.h>

#include <core/DispatchQueue.h>

#include <cstdint>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace net {

// HTTP and HTTPS over libcurl: every request of one client runs on that client's one worker thread
// (libcurl's multi interface), so requests never block each other or the caller.
//
// - Completions run exactly once, on the queue chosen per call (the main queue by default), with the
//   status, header fields and body, or with an error. Progress handlers run on the same queue; on a
//   serial queue (main included) every progress call comes before the completion.
// - TLS certificates and host names are always verified. Only http and https are sent, and redirects
//   are followed only to http and https.
// - Time-outs are per request (HttpRequest::timeoutSeconds); one request timing out leaves the others.
// - cancel(owner) ends that owner's requests only. There is no way to cancel everybody's requests.
// - Nothing of a request (address query, header fields, body) is written to the log.
//
// All operations may be called from any thread.
class HttpClient {
public:
    using Completion = std::function<void(HttpResponse)>;
    using ProgressHandler = std::function<void(const HttpProgress&)>;

    struct CallOptions {
        // Where the completion and progress handler run; the main queue when empty.
        std::optional<core::DispatchQueue> queue;
        // Whose request this is, for cancel(owner); requests without an owner are cancelled only
        // through their task.
        std::optional<HttpOwner> owner;
        ProgressHandler progress;
    };

    // The program's client; it lives for the whole process.
    static HttpClient& shared();

    HttpClient();
    // Cancels what is still running (completions report Cancelled) and stops the worker.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends `request` and keeps the reply's body in memory.
    HttpTask send(HttpRequest request, Completion completion, CallOptions options = {});
    HttpTask send(HttpRequest request, Completion completion, const HttpOwner& owner) {
        return send(std::move(request), std::move(completion), CallOptions{{}, owner, {}});
    }

    // Sends `request` and streams a 2xx reply's body into `destination`: into a temporary file beside it
    // first, renamed over `destination` (creating its missing folders, replacing a previous file) only
    // when the whole body arrived. Any other outcome leaves `destination` as it was and removes the
    // temporary file. Without a destination the body lands in a new file under
    // core::FileManager::temporaryDirectory(), which then belongs to the caller.
    HttpTask download(HttpRequest request, std::optional<std::filesystem::path> destination,
                      Completion completion, CallOptions options = {});

    // Ends every running request of `owner` that was started before this call.
    void cancel(const HttpOwner& owner);

    // Requests not yet completed.
    std::size_t activeRequestCount() const;

    // Requests that any client of the process was ever asked to send or download, counted when the call
    // is made (refused ones included). Lets a test show that a path sends nothing. Any thread.
    static std::uint64_t requestsEverStarted();

    class Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

} // namespace net
