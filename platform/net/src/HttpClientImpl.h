#pragma once

#include <net/HttpClient.h>

#include <core/RepeatedFailureLog.h>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace net {

// What a task handle shares with the worker. Written by the worker (state, progress) and by callers
// (cancelRequested); read by anyone.
struct HttpTask::Shared {
    enum : int { Running, Completed, Cancelled };

    std::uint64_t id{0};
    std::uint64_t owner{0};
    std::weak_ptr<HttpClient::Impl> client;
    std::atomic<int> state{Running};
    std::atomic<bool> cancelRequested{false};
    std::atomic<std::int64_t> received{0};
    std::atomic<std::int64_t> expectedReceive{-1};
    std::atomic<std::int64_t> sent{0};
    std::atomic<std::int64_t> expectedSend{-1};
    // Set while a progress call is on its way to the queue, so a fast transfer posts one at a time.
    std::atomic<bool> progressPending{false};
};

class HttpClient::Impl : public std::enable_shared_from_this<HttpClient::Impl> {
public:
    enum class Kind { Data, Download };

    Impl();
    ~Impl();

    void start();
    // Cancels everything left and joins the worker.
    void stop();

    HttpTask submit(HttpRequest request, Kind kind, std::optional<std::filesystem::path> destination,
                    Completion completion, CallOptions options);
    void cancelOwner(std::uint64_t owner);
    void wake();
    std::size_t activeCount() const { return m_active.load(); }

private:
    using Clock = std::chrono::steady_clock;

    // One request on the worker. Only the worker touches it once it is handed over.
    struct Transfer {
        std::shared_ptr<HttpTask::Shared> task;
        HttpRequest request;
        Kind kind{Kind::Data};
        std::optional<std::filesystem::path> destination;
        std::filesystem::path partialFile;
        std::FILE* file{nullptr};
        Completion completion;
        ProgressHandler progress;
        core::DispatchQueue queue{core::DispatchQueue::main()};

        CURL* easy{nullptr};
        curl_slist* headerList{nullptr};
        HttpResponse response;
        std::uint64_t bodyBytes{0};
        bool tooLarge{false};
        bool fileError{false};
        Clock::time_point lastActivity;
        Clock::duration idleTimeout{};
        // Low-speed window: opened by the first byte of the reply, then renewed each window.
        std::optional<Clock::time_point> windowStart;
        std::uint64_t windowBytes{0};
        // Header lines: the field being read (a folded line may still continue it) and what went wrong.
        std::optional<HttpHeaders::Field> pendingField;
        bool sawStatusLine{false};
        bool malformed{false};
        // The status of the reply being read, and whether a redirect left the origin (see HttpRequest).
        long replyStatus{0};
        bool redirectRefused{false};
    };

    struct OwnerCancel {
        std::uint64_t owner;
        // Only requests with a smaller id were started before the cancel.
        std::uint64_t before;
    };

    void run();
    void begin(std::unique_ptr<Transfer> transfer);
    void finish(CURL* easy, std::optional<HttpError> error);
    void complete(std::unique_ptr<Transfer> transfer, std::optional<HttpError> error);
    void settleDownload(Transfer& transfer, std::optional<HttpError>& error);
    std::chrono::milliseconds pollTimeout() const;
    // Counts reply bytes for the low-speed limit.
    static void noteReceived(Transfer& transfer, std::size_t bytes);
    // True when the last full window carried fewer bytes than the low-speed limit; starts the next
    // window otherwise.
    static bool tooSlow(Transfer& transfer, Clock::time_point now);

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user);
    static int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloadNow,
                          curl_off_t uploadTotal, curl_off_t uploadNow);
    static bool openPartialFile(Transfer& transfer);

    CURLM* m_multi{nullptr};

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Transfer>> m_incoming;
    std::vector<OwnerCancel> m_ownerCancels;
    std::uint64_t m_nextId{1};
    bool m_stopping{false};
    std::atomic<std::size_t> m_active{0};
    std::thread m_worker;

    // Worker only.
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> m_running;
    // Failed requests, as debug lines: each failure is a round of its own, so a message repeats at most
    // once a minute.
    core::RepeatedFailureLog m_failureLog{core::LogLevel::Debug};
    std::uint64_t m_failures{0};
};

} // namespace net
