/*
 * Runs HTTP requests on one worker thread that drives libcurl's multi interface. Callers on other
 * threads only queue transfers and owner cancellations under m_mutex and wake the worker;
 * m_running and the easy handles belong to the worker. A transfer passes from submit through begin
 * into m_running, is fed by the libcurl callbacks during curl_multi_perform, and leaves through
 * finish and complete, which post its completion to the caller's queue. The callbacks cannot
 * return an error of their own, so they set flags in the Transfer and abort, and run turns the
 * flags into an HttpError.
 */
#include "HttpClientImpl.h"

#include <net/URLString.h>

#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/ShortFunctionName.h>
#include <core/URL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <system_error>
#include <unistd.h>

namespace net {

namespace fs = std::filesystem;

namespace {

// Error replies of downloads are kept in memory for the caller to read, up to this size.
constexpr std::size_t errorBodyLimit = 64 * 1024;

// A function-local static is initialised once even when several clients are built at the same
// time, and curl_global_init has to run before the other libcurl calls.
void initialiseCurlOnce() {
    static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)initialised;
}

// The cast matters: isalnum is undefined for a negative char, which a non-ASCII byte can be.
// Letters, digits and this list form the token characters of HTTP.
bool isTokenCharacter(char c) {
    if (std::isalnum(static_cast<unsigned char>(c)))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A field whose name is not a token or whose value holds a line break or NUL could add fields or
// requests of its own: such a request is refused.
bool isSafeHeader(const HttpHeaders::Field& field) {
    if (field.first.empty() || !std::all_of(field.first.begin(), field.first.end(), isTokenCharacter))
        return false;
    // The length 3 is given explicitly because a view made from the bare literal would end before
    // the NUL and not search for it.
    return field.second.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

std::optional<HttpError> checkRequest(const HttpRequest& request) {
    if (!isValidHttpURL(request.url)) {
        // The scheme is taken apart only to choose the error. "ftp:" followed by a host gives
        // UnsupportedURL, "HTTP:" with a space in its host gives InvalidRequest after
        // lower-casing, and text without a colon gives InvalidRequest too.
        auto colon = request.url.find(':');
        bool hasScheme =
            colon != std::string::npos && colon > 0 &&
            std::all_of(request.url.begin(), request.url.begin() + colon, [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
            });
        std::string scheme = hasScheme ? request.url.substr(0, colon) : std::string();
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (hasScheme && scheme != "http" && scheme != "https")
            return HttpError{HttpError::Code::UnsupportedURL, "only http and https addresses are allowed"};
        return HttpError{HttpError::Code::InvalidRequest, "the address is not a valid URL"};
    }
    for (const auto& field : request.headers.fields()) {
        if (!isSafeHeader(field))
            return HttpError{HttpError::Code::InvalidRequest, "a header field is malformed"};
    }
    return std::nullopt;
}

// Used by run only after the transfer's own flags were looked at. An unsupported protocol
// therefore means a redirect here, because a reply without a status line was sorted out before.
// The time-out is the overall deadline set in begin; idle and slow transfers are ended by run
// itself.
HttpError errorForCurl(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return {HttpError::Code::TimedOut, "the request timed out"};
    case CURLE_UNSUPPORTED_PROTOCOL:
        return {HttpError::Code::UnsupportedURL,
                "a redirect to a scheme other than http or https was refused"};
    case CURLE_URL_MALFORMAT:
        return {HttpError::Code::InvalidRequest, "a redirect named a malformed address"};
    case CURLE_WEIRD_SERVER_REPLY:
        return {HttpError::Code::Transport, "malformed response"};
    case CURLE_FILESIZE_EXCEEDED:
        return {HttpError::Code::TooLarge, "the reply is larger than allowed"};
    default:
        return {HttpError::Code::Transport, curl_easy_strerror(code)};
    }
}

// The status code of a status line ("HTTP/1.1 302 Found"); 0 when there is none.
long statusOf(std::string_view line) {
    const auto space = line.find(' ');
    if (space == std::string_view::npos)
        return 0;
    long status = 0;
    // Reads at most three digits after the first space: "HTTP/1.1 302 Found" gives 3, 30, 302. A
    // character other than a digit among them gives 0, which onHeader treats as a possible
    // redirect.
    for (std::size_t i = space + 1; i < line.size() && i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        status = status * 10 + (line[i] - '0');
    }
    return status;
}

// Whether a redirect's Location keeps the origin of `url`. A relative reference does; a scheme-relative
// or absolute one must name the same scheme, host and port.
bool sameOrigin(const std::string& url, std::string_view location) {
    const auto from = core::URL::parse(url);
    if (!from)
        return false;
    std::string target(location);
    if (target.starts_with("//"))
        target = from->scheme() + ":" + target;
    else if (target.find("://") == std::string::npos) {
        // Relative, unless it names a scheme of its own or starts like a path of another machine.
        if (target.starts_with('\\'))
            return false;
        // A colon before the first slash marks a scheme, so "data:x/y" is refused, while in
        // "a/b:c" the slash comes first and the reference is relative.
        const auto colon = target.find(':');
        const auto slash = target.find('/');
        return colon == std::string::npos || (slash != std::string::npos && slash < colon);
    }
    const auto to = core::URL::parse(target);
    // A missing port counts as the scheme's default, so an https address with ":443" has the same
    // origin as one without a port.
    auto port = [](const core::URL& u) { return u.port().value_or(u.scheme() == "https" ? 443 : 80); };
    return to && to->scheme() == from->scheme() && to->host() == from->host() && port(*to) == port(*from);
}

bool isLocation(std::string_view name) {
    constexpr std::string_view kLocation = "location";
    // The sizes are compared first because std::equal reads as many characters from kLocation as
    // `name` has. Field names are compared without regard to case.
    return name.size() == kLocation.size() &&
           std::equal(name.begin(), name.end(), kLocation.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// The host alone: enough to tell which service failed without logging paths, queries or fields.
std::string hostOf(const std::string& url) {
    auto parsed = core::URL::parse(url);
    return parsed ? parsed->host() : std::string();
}

const char* methodName(HttpMethod method) {
    switch (method) {
    case HttpMethod::Get:
        return "GET";
    case HttpMethod::Post:
        return "POST";
    case HttpMethod::Put:
        return "PUT";
    }
    return "GET";
}

// A file name for a download without a destination: the id keeps it unique, the address's last path
// component (reduced to safe characters) keeps its extension.
std::string temporaryName(std::uint64_t id, const std::string& url) {
    // With process id 1234 and id 7, an address ending in "/pics/a b.png?x=1" gives
    // "download-1234-7-ab.png": the query is cut, the last component taken and the space dropped.
    // At most 64 characters of the component are kept; when none remain, the name ends after the
    // id.
    std::string path = url;
    if (auto cut = path.find_first_of("?#"); cut != std::string::npos)
        path.erase(cut);
    std::string last = path.substr(path.rfind('/') + 1);
    std::string safe;
    for (char c : last) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')
            safe += c;
        if (safe.size() >= 64)
            break;
    }
    return "download-" + std::to_string(getpid()) + "-" + std::to_string(id) +
           (safe.empty() ? "" : "-" + safe);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

} // namespace

// MARK: - HttpClient

namespace {

// Shared by all clients in the process. It only grows, and also counts requests that are refused
// later or arrive during shutdown.
std::atomic<std::uint64_t> requestsStarted{0};

} // namespace

std::uint64_t HttpClient::requestsEverStarted() {
    return requestsStarted.load();
}

// The client is never deleted, so its worker is not joined when the process exits.
HttpClient& HttpClient::shared() {
    static HttpClient* client = new HttpClient;
    return *client;
}

// The worker is started only after make_shared has returned, since weak_from_this, used by submit
// and complete, yields nothing while Impl is still being constructed.
HttpClient::HttpClient() : m_impl(std::make_shared<Impl>()) {
    m_impl->start();
}

// Joins the worker, which first ends the transfers it still holds as Cancelled. Their completions
// are queued, not run here, so they may run after the client is gone.
HttpClient::~HttpClient() {
    m_impl->stop();
}

HttpTask HttpClient::send(HttpRequest request, Completion completion, CallOptions options) {
    ++requestsStarted;
    return m_impl->submit(std::move(request), Impl::Kind::Data, std::nullopt, std::move(completion),
                          std::move(options));
}

HttpTask HttpClient::download(HttpRequest request, std::optional<fs::path> destination, Completion completion,
                              CallOptions options) {
    ++requestsStarted;
    return m_impl->submit(std::move(request), Impl::Kind::Download, std::move(destination),
                          std::move(completion), std::move(options));
}

void HttpClient::cancel(const HttpOwner& owner) {
    m_impl->cancelOwner(owner.id());
}

std::size_t HttpClient::activeRequestCount() const {
    return m_impl->activeCount();
}

// MARK: - Impl

HttpClient::Impl::Impl() {
    initialiseCurlOnce();
    m_multi = curl_multi_init();
}

HttpClient::Impl::~Impl() {
    stop();
    if (m_multi)
        curl_multi_cleanup(m_multi);
}

void HttpClient::Impl::start() {
    m_worker = std::thread([this] { run(); });
}

// May be called more than once: the destructors of HttpClient and Impl both do, and the second
// call finds no joinable thread. A thread cannot join itself, hence the comparison of ids.
void HttpClient::Impl::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    wake();
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}

// curl_multi_wakeup may be called from any thread. A wake-up that comes before the worker reaches
// curl_multi_poll makes that poll return at once, so it is not lost.
void HttpClient::Impl::wake() {
    if (m_multi)
        curl_multi_wakeup(m_multi);
}

// Returns without checking the request; the worker does that in begin, so a malformed address also
// arrives through the completion. Callable from any thread.
HttpTask HttpClient::Impl::submit(HttpRequest request, Kind kind, std::optional<fs::path> destination,
                                  Completion completion, CallOptions options) {
    auto shared = std::make_shared<HttpTask::Shared>();
    shared->owner = options.owner ? options.owner->id() : 0;
    // Weak, so a task handle kept by a caller does not keep the client alive.
    shared->client = weak_from_this();

    auto transfer = std::make_unique<Transfer>();
    transfer->task = shared;
    transfer->request = std::move(request);
    transfer->kind = kind;
    transfer->destination = std::move(destination);
    transfer->completion = std::move(completion);
    transfer->progress = std::move(options.progress);
    if (options.queue)
        transfer->queue = *options.queue;

    bool accepted = false;
    {
        std::lock_guard lock(m_mutex);
        // The id is given out under the lock that also guards m_ownerCancels, so ids tell which
        // requests came before a cancellation.
        shared->id = m_nextId++;
        if (!m_stopping) {
            // Counted here and taken back in the block that complete posts. A request refused
            // during shutdown is never counted.
            ++m_active;
            m_incoming.push_back(std::move(transfer));
            accepted = true;
        }
    }
    // Once accepted, the transfer belongs to the worker and the local pointer is empty; only the
    // refused branch may still use it.
    if (accepted) {
        wake();
    } else {
        shared->state = HttpTask::Shared::Cancelled;
        HttpResponse response;
        response.error = HttpError{HttpError::Code::Cancelled, "the client is shutting down"};
        transfer->queue.async(
            [completion = std::move(transfer->completion), response = std::move(response)]() mutable {
                if (completion)
                    completion(std::move(response));
            });
    }
    return HttpTask(shared);
}

void HttpClient::Impl::cancelOwner(std::uint64_t owner) {
    {
        std::lock_guard lock(m_mutex);
        // Notes the next free id as the boundary. With m_nextId at 12, the owner's requests up to
        // id 11 are cancelled, and one submitted right afterwards gets 12 and goes on, even if the
        // worker sees both in the same pass.
        m_ownerCancels.push_back(OwnerCancel{owner, m_nextId});
    }
    wake();
}

// One pass takes new work, applies cancellations and time-outs, lets libcurl move data, reports
// finished transfers and sleeps until there is more to do.
void HttpClient::Impl::run() {
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> incoming;
        std::vector<OwnerCancel> ownerCancels;
        bool stopping = false;
        {
            std::lock_guard lock(m_mutex);
            // Swapping keeps the lock short: no libcurl call or file access happens while callers
            // wait for it.
            incoming.swap(m_incoming);
            ownerCancels.swap(m_ownerCancels);
            stopping = m_stopping;
        }
        // New transfers are begun before the owner cancellations are applied, so a request that
        // was still queued when its owner cancelled is found in m_running. During shutdown they
        // are begun as well, and the loop below ends them, so their completions run too.
        for (auto& transfer : incoming)
            begin(std::move(transfer));
        for (const auto& cancel : ownerCancels) {
            for (auto& [easy, transfer] : m_running) {
                if (transfer->task->owner == cancel.owner && transfer->task->id < cancel.before)
                    transfer->task->cancelRequested = true;
            }
        }

        // Cancellations and idle time-outs, collected first: finishing erases from m_running.
        auto now = Clock::now();
        std::vector<std::pair<CURL*, HttpError>> ended;
        for (auto& [easy, transfer] : m_running) {
            if (stopping || transfer->task->cancelRequested)
                ended.emplace_back(easy, HttpError{HttpError::Code::Cancelled, "cancelled"});
            else if (now - transfer->lastActivity >= transfer->idleTimeout)
                ended.emplace_back(easy, HttpError{HttpError::Code::TimedOut, "the request timed out"});
            else if (tooSlow(*transfer, now))
                ended.emplace_back(easy,
                                   HttpError{HttpError::Code::TimedOut, "the reply arrived too slowly"});
        }
        for (auto& [easy, error] : ended)
            finish(easy, std::move(error));
        // Leaves only after the running transfers were ended above; submit accepts nothing more
        // once m_stopping is set.
        if (stopping)
            return;

        int stillRunning = 0;
        curl_multi_perform(m_multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            // Handle and result are copied out because the message is no longer valid once finish
            // removes the handle from the multi.
            CURL* easy = message->easy_handle;
            CURLcode code = message->data.result;
            auto found = m_running.find(easy);
            if (found == m_running.end())
                continue;
            Transfer& transfer = *found->second;
            // The flags come before the libcurl code: a callback that aborts makes libcurl report
            // a general write error, which would hide the real cause.
            std::optional<HttpError> error;
            if (transfer.redirectRefused)
                error =
                    HttpError{HttpError::Code::RedirectRefused, "a redirect to another origin was refused"};
            else if (transfer.tooLarge)
                error = HttpError{HttpError::Code::TooLarge, "the reply is larger than allowed"};
            else if (transfer.fileError)
                error = HttpError{HttpError::Code::File, "the download could not be written"};
            else if (transfer.malformed || (code == CURLE_UNSUPPORTED_PROTOCOL && !transfer.sawStatusLine) ||
                     (code == CURLE_BAD_FUNCTION_ARGUMENT && transfer.sawStatusLine))
                // libcurl refuses a reply without a status line as an unsupported protocol, and a folded
                // header line with no field before it as a bad argument.
                error = HttpError{HttpError::Code::Transport, "malformed response"};
            else if (code != CURLE_OK)
                error = errorForCurl(code);
            finish(easy, std::move(error));
        }

        // Sleeps until a socket is ready, wake is called or the time from pollTimeout is over.
        curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(pollTimeout().count()), nullptr);
    }
}

// The shortest of one second, libcurl's own timer and the time left to the nearest idle time-out.
// The one-second cap also bounds how late tooSlow is asked, as its windows are not part of the
// calculation.
std::chrono::milliseconds HttpClient::Impl::pollTimeout() const {
    using std::chrono::milliseconds;
    milliseconds wait(1000);
    long curlWait = -1;
    curl_multi_timeout(m_multi, &curlWait);
    // A negative value means that libcurl has no timer running.
    if (curlWait >= 0)
        wait = std::min(wait, milliseconds(curlWait));
    auto now = Clock::now();
    for (const auto& [easy, transfer] : m_running) {
        auto left =
            std::chrono::duration_cast<milliseconds>(transfer->lastActivity + transfer->idleTimeout - now);
        // The cast cuts fractions off, so 250.4 ms left would wake the worker just too early; the
        // extra millisecond makes it 251. A time already past becomes 0, since the wait must not
        // be negative.
        wait = std::min(wait, std::max(left + milliseconds(1), milliseconds(0)));
    }
    return wait;
}

// Runs on the worker. Each early return passes through complete, so a transfer that never starts
// still gets its completion and is taken off the active count.
void HttpClient::Impl::begin(std::unique_ptr<Transfer> transfer) {
    const HttpRequest& request = transfer->request;
    if (auto error = checkRequest(request)) {
        complete(std::move(transfer), std::move(error));
        return;
    }
    if (transfer->task->cancelRequested) {
        complete(std::move(transfer), HttpError{HttpError::Code::Cancelled, "cancelled"});
        return;
    }
    if (transfer->kind == Kind::Download && !transfer->destination) {
        fs::path folder = core::FileManager::temporaryDirectory() / "Downloads";
        core::FileManager::createDirectory(folder);
        transfer->destination = folder / temporaryName(transfer->task->id, request.url);
    }
    if (transfer->destination) {
        const fs::path& destination = *transfer->destination;
        // The partial file lies beside the destination, so the final rename stays within one
        // folder. For "a.png" and id 7 it is ".a.png.part-7"; the id keeps two downloads to the
        // same destination apart.
        transfer->partialFile = destination.parent_path() / ("." + destination.filename().string() +
                                                             ".part-" + std::to_string(transfer->task->id));
    }

    CURL* easy = curl_easy_init();
    if (!easy) {
        complete(std::move(transfer), HttpError{HttpError::Code::Transport, "out of resources"});
        return;
    }
    transfer->easy = easy;
    Transfer* raw = transfer.get();

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are limited as well, so a server cannot lead the transfer to another protocol
    // libcurl supports, such as file.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for time-outs, which do not suit a process with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Stops a reply whose announced length is too large before its body arrives. A reply that
    // announces no length is caught by the count in onBody.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxResponseBytes));
    curl_easy_setopt(easy, CURLOPT_PRIVATE, raw);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, raw);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, raw);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, raw);
    // Without this libcurl never calls onProgress, and uploaded bytes would not count as activity.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    switch (request.method) {
    case HttpMethod::Get:
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        break;
    case HttpMethod::Post:
    case HttpMethod::Put:
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // libcurl keeps this pointer and does not copy the body. The request must stay unchanged
        // inside the Transfer until the handle is cleaned up.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // The body is sent the way a POST sends it; only the method word changes.
        if (request.method == HttpMethod::Put)
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
    }

    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers.fields()) {
        // "Name;" is libcurl's way of sending a field with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        list = curl_slist_append(list, line.c_str());
    }
    // Without a type of its own, libcurl would label the body as form data.
    if (request.method != HttpMethod::Get && !request.headers.contains("Content-Type"))
        list = curl_slist_append(list, "Content-Type: application/octet-stream");
    // No "Expect: 100-continue" round trip before large bodies.
    list = curl_slist_append(list, "Expect:");
    // libcurl does not copy the list either; complete frees it after the handle.
    transfer->headerList = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    // A zero or negative value means 60 seconds. This limits the time without any movement, not
    // the whole transfer.
    double timeout = request.timeoutSeconds > 0 ? request.timeoutSeconds : 60;
    transfer->idleTimeout =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
    transfer->lastActivity = Clock::now();
    // The deadline covers the whole transfer. Rounding up matters because 0 means no limit to
    // libcurl: 0.0004 s is 0.4 ms and becomes 1, not 0.
    if (request.deadlineSeconds > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(std::ceil(request.deadlineSeconds * 1000)));

    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
        complete(std::move(transfer),
                 HttpError{HttpError::Code::Transport, "the request could not be started"});
        return;
    }
    // The map takes over the Transfer, but the object stays at its address, so the raw pointer
    // given to the callbacks remains valid.
    m_running.emplace(easy, std::move(transfer));
}

void HttpClient::Impl::finish(CURL* easy, std::optional<HttpError> error) {
    auto found = m_running.find(easy);
    if (found == m_running.end())
        return;
    // Moved out before the erase, which would otherwise destroy the transfer while complete still
    // needs it.
    auto transfer = std::move(found->second);
    m_running.erase(found);
    complete(std::move(transfer), std::move(error));
}

// The single end of every accepted transfer, with or without an easy handle. It collects the
// results, frees the libcurl objects, settles the file and posts the completion.
void HttpClient::Impl::complete(std::unique_ptr<Transfer> transfer, std::optional<HttpError> error) {
    HttpResponse& response = transfer->response;
    if (CURL* easy = transfer->easy) {
        long status = 0;
        // Status and final address must be read before the cleanup, because the address string
        // belongs to the handle. After redirects it is the address of the last hop.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.status = status;
        char* effective = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            response.url = effective;
        curl_multi_remove_handle(m_multi, easy);
        curl_easy_cleanup(easy);
        transfer->easy = nullptr;
    }
    if (transfer->headerList) {
        curl_slist_free_all(transfer->headerList);
        transfer->headerList = nullptr;
    }
    // The last field is still held back when the header block broke off before its blank line.
    if (transfer->pendingField)
        response.headers.add(std::move(transfer->pendingField->first),
                             std::move(transfer->pendingField->second));
    // Without an address from libcurl, as when the request was refused before it started, the
    // requested one is reported.
    if (response.url.empty())
        response.url = transfer->request.url;
    if (transfer->kind == Kind::Download)
        settleDownload(*transfer, error);

    // A cancellation is an expected end and is not logged.
    bool cancelled = error && error->code == HttpError::Code::Cancelled;
    if (error && !cancelled) {
        // The line names the host and the cause, not the request: offline, the pictures of a list all fail
        // the same way at once, and each time the list shows again.
        const auto where = core::SourceLocation::current();
        const std::string function = core::shortFunctionName(where.function_name());
        m_failureLog.report(std::string("HTTP ") + methodName(transfer->request.method) + " to " +
                                hostOf(transfer->request.url) + " failed: " + toString(error->code) + " (" +
                                error->message + ")",
                            ++m_failures, {where.file_name(), function, where.line()});
    }
    response.error = std::move(error);
    // Set before the completion is queued, so the completion already sees the final state.
    transfer->task->state = cancelled ? HttpTask::Shared::Cancelled : HttpTask::Shared::Completed;
    // Counted as active until its completion runs, on the completion's queue: whoever sees no active
    // request finds every completion run, and a completion that ran finds its request no longer counted.
    transfer->queue.async([owner = weak_from_this(), completion = std::move(transfer->completion),
                           response = std::move(response)]() mutable {
        if (auto impl = owner.lock())
            --impl->m_active;
        if (completion)
            completion(std::move(response));
    });
}

// Turns the partial file into the destination or removes it. `error` goes in and out: an error
// from the transfer is kept, and a failure found here is added only when there was none.
void HttpClient::Impl::settleDownload(Transfer& transfer, std::optional<HttpError>& error) {
    HttpResponse& response = transfer.response;
    if (transfer.file) {
        // fflush hands the buffered bytes to the system and fsync sends them to the disk. Both
        // come before the rename, so the final name does not appear for data that is still
        // unwritten. The file is closed even when one of them fails.
        bool flushed = std::fflush(transfer.file) == 0 && fsync(fileno(transfer.file)) == 0;
        bool closed = std::fclose(transfer.file) == 0;
        transfer.file = nullptr;
        if (!error && !(flushed && closed))
            error = HttpError{HttpError::Code::File, "the download could not be written"};
    }
    // Only downloads treat a status outside 200 to 299 as an error; a data request delivers such a
    // reply as it is.
    if (!error && (response.status < 200 || response.status >= 300))
        error = HttpError{HttpError::Code::HttpStatus,
                          "the server answered with status " + std::to_string(response.status)};
    if (!error && transfer.destination) {
        // An empty body never opened the file.
        std::error_code code;
        if (!fs::exists(transfer.partialFile, code) && !openPartialFile(transfer)) {
            error = HttpError{HttpError::Code::File, "the download could not be written"};
        } else {
            if (transfer.file) {
                std::fclose(transfer.file);
                transfer.file = nullptr;
            }
            // Replaces a file already at the destination in one step, so a reader finds either the
            // old content or the new.
            fs::rename(transfer.partialFile, *transfer.destination, code);
            if (code)
                error = HttpError{HttpError::Code::File, "the download could not be moved into place"};
            else
                response.file = *transfer.destination;
        }
    }
    // Covers cancelled transfers and failed renames too, so no partial file is left for a later
    // run to find.
    if (error && !transfer.partialFile.empty()) {
        std::error_code ignored;
        fs::remove(transfer.partialFile, ignored);
    }
}

// Mode "wb" empties a leftover file of the same name. A folder that could not be created shows up
// as a failed fopen, so the code of create_directories is not looked at.
bool HttpClient::Impl::openPartialFile(Transfer& transfer) {
    std::error_code code;
    fs::create_directories(transfer.partialFile.parent_path(), code);
    transfer.file = std::fopen(transfer.partialFile.c_str(), "wb");
    return transfer.file != nullptr;
}

// The window opens with the first bytes received, so the wait for a slow server to begin is left
// to the idle time-out. Both callers set lastActivity just before, which makes it the time of
// arrival. Header bytes count as well.
void HttpClient::Impl::noteReceived(Transfer& transfer, std::size_t bytes) {
    if (!transfer.windowStart)
        transfer.windowStart = transfer.lastActivity;
    transfer.windowBytes += bytes;
}

// With 1000 bytes per second over 10 seconds, a window needs 10000 bytes: 9999 end the transfer,
// 10000 open a new window with a count of zero. Earlier speed is not carried over. Zero for either
// setting turns the check off.
bool HttpClient::Impl::tooSlow(Transfer& transfer, Clock::time_point now) {
    const HttpRequest& request = transfer.request;
    if (!transfer.windowStart || request.lowSpeedBytesPerSecond == 0 || !(request.lowSpeedWindowSeconds > 0))
        return false;
    const auto window = std::chrono::duration<double>(request.lowSpeedWindowSeconds);
    if (now - *transfer.windowStart < window)
        return false;
    if (double(transfer.windowBytes) < double(request.lowSpeedBytesPerSecond) * request.lowSpeedWindowSeconds)
        return true;
    transfer.windowStart = now;
    transfer.windowBytes = 0;
    return false;
}

// Called by libcurl on the worker for each piece of the body. Returning fewer bytes than were
// given aborts the transfer, so each return of 0 sets a flag first for run to read.
std::size_t HttpClient::Impl::onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    transfer.lastActivity = Clock::now();
    noteReceived(transfer, bytes);
    transfer.bodyBytes += bytes;
    if (transfer.bodyBytes > transfer.request.maxResponseBytes) {
        transfer.tooLarge = true;
        return 0;
    }
    if (transfer.kind == Kind::Data) {
        transfer.response.body.append(data, bytes);
        return bytes;
    }
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300) {
        // An error document is not the file: keep its start for the caller and drop the rest.
        std::size_t room = errorBodyLimit - std::min(errorBodyLimit, transfer.response.body.size());
        transfer.response.body.append(data, std::min(room, bytes));
        return bytes;
    }
    // The file is opened at the first byte of a successful body, so an error reply creates none.
    if (!transfer.file && !openPartialFile(transfer)) {
        transfer.fileError = true;
        return 0;
    }
    if (std::fwrite(data, 1, bytes, transfer.file) != bytes) {
        transfer.fileError = true;
        return 0;
    }
    return bytes;
}

// Called once per header line. A field is held in pendingField until the next line shows that it
// is not continued, and only then added to the response headers.
std::size_t HttpClient::Impl::onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    transfer.lastActivity = Clock::now();
    noteReceived(transfer, bytes);
    HttpHeaders& headers = transfer.response.headers;
    // A redirect's Location is judged as each of its lines arrives, since libcurl may act on the first
    // one before the header block ends (or when it never ends).
    auto leavesOrigin = [&](const HttpHeaders::Field& field) {
        // A status that could not be read counts as a redirect, so an odd status line does not get
        // round the origin check. The comparison is with the address first requested, not with the
        // previous hop.
        const bool redirect =
            transfer.replyStatus == 0 || (transfer.replyStatus >= 300 && transfer.replyStatus < 400);
        return transfer.request.sameOriginRedirectsOnly && redirect && isLocation(field.first) &&
               !sameOrigin(transfer.request.url, field.second);
    };
    auto flushPending = [&] {
        if (transfer.pendingField) {
            headers.add(std::move(transfer.pendingField->first), std::move(transfer.pendingField->second));
            transfer.pendingField.reset();
        }
    };
    // libcurl hands over one line at a time, with its line end.
    std::string_view line(data, bytes);
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    // Each reply of a redirect chain starts with its status line; keep only the last reply's fields.
    if (line.starts_with("HTTP/")) {
        transfer.pendingField.reset();
        headers = HttpHeaders();
        transfer.sawStatusLine = true;
        transfer.replyStatus = statusOf(line);
        return bytes;
    }
    // A CR or LF left inside a line could make one field carry another: the reply is refused.
    if (line.find_first_of("\r\n") != std::string_view::npos) {
        transfer.malformed = true;
        return 0;
    }
    if (line.empty()) {
        flushPending();
        return bytes;
    }
    if (line.front() == ' ' || line.front() == '\t') {
        // An obsolete folded line continues the field before it; with no field before, it is refused.
        if (!transfer.pendingField) {
            transfer.malformed = true;
            return 0;
        }
        std::string_view more = trimmed(line);
        if (!more.empty()) {
            std::string& value = transfer.pendingField->second;
            // Joined with one space: "a" continued by "b" becomes "a b", and an empty value takes
            // the new part without a space.
            value += value.empty() ? "" : " ";
            value += more;
        }
        // Judged again because the continuation changes the value, and an address that was empty
        // or relative may now name another origin.
        if (leavesOrigin(*transfer.pendingField)) {
            transfer.redirectRefused = true;
            return 0;
        }
        return bytes;
    }
    flushPending();
    auto colon = line.find(':');
    // A line without a colon, or with nothing before it, is dropped and does not fail the reply.
    if (colon != std::string_view::npos && colon > 0) {
        transfer.pendingField =
            HttpHeaders::Field(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
        if (leavesOrigin(*transfer.pendingField)) {
            transfer.redirectRefused = true;
            return 0;
        }
    }
    return bytes;
}

// Called by libcurl often, also when nothing has moved. Returning 0 lets the transfer go on.
int HttpClient::Impl::onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloadNow,
                                 curl_off_t uploadTotal, curl_off_t uploadNow) {
    auto& transfer = *static_cast<Transfer*>(user);
    HttpTask::Shared& shared = *transfer.task;
    // libcurl gives 0 for a total it does not know; -1 says so to the caller.
    std::int64_t expectedReceive = downloadTotal > 0 ? downloadTotal : -1;
    std::int64_t expectedSend = uploadTotal > 0 ? uploadTotal : -1;
    bool moved = downloadNow != shared.received || uploadNow != shared.sent;
    bool changed = moved || expectedReceive != shared.expectedReceive || expectedSend != shared.expectedSend;
    if (!changed)
        return 0;
    // Only moved bytes count as activity. If every call did, a stalled transfer would never reach
    // its idle time-out.
    if (moved)
        transfer.lastActivity = Clock::now();
    shared.received = downloadNow;
    shared.sent = uploadNow;
    shared.expectedReceive = expectedReceive;
    shared.expectedSend = expectedSend;
    // At most one progress call waits in the queue per transfer. It reads the numbers when it
    // runs, so a slow queue skips intermediate values. The flag is cleared before the handler
    // runs, so movement during the handler queues another call.
    if (transfer.progress && !shared.progressPending.exchange(true)) {
        transfer.queue.async([task = transfer.task, handler = transfer.progress] {
            task->progressPending = false;
            handler(HttpTask(task).progress());
        });
    }
    return 0;
}

} // namespace net
