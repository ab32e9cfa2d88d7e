#pragma once

#include <aiservices/CloudStorageManager.h>
#include <aiservices/RequestToken.h>

#include <foundation/KOServicesError.h>

#include <net/HttpOwner.h>
#include <net/HttpTask.h>

#include <core/DispatchWorkItem.h>
#include <core/Expected.h>
#include <core/Json.h>
#include <core/Task.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Image;
}

namespace net {
class CloudStorage;
class HttpClient;
class Reachability;
} // namespace net

namespace aiservices {

using foundation::KOServicesError;
using foundation::KOServicesOutcome;

// The base of every AI feature's client: the source upload to cloud storage, the signed request to the AI
// server and the judging of its reply, the result downloads, prompt translation and error reports. A
// client runs one job at a time in `task`; the awaiting operations below block that job's thread until
// their reply is in, and throw KOServicesError. They are called from a task (never the main thread, where
// their replies arrive). Clients are held by std::shared_ptr.
class KOServices : public std::enable_shared_from_this<KOServices> {
public:
    // A JSON object: request parameters (string or number values) and reply data.
    using Dictionary = core::json::Json;
    // Decodes a downloaded result file: the image, or why not (the code "too-large" or "truncated"
    // refuses the result for good; any other failure counts as no result yet).
    using ResultDecoder =
        std::function<core::Expected<std::shared_ptr<gfx::Image>>(const std::filesystem::path& file)>;

    // What a client talks to.
    struct Configuration {
        // The AI server's base address, ending in "/".
        std::string host;
        // The translation endpoint's base address; "/translate_a/single" is appended.
        std::string translationURL;
        RequestTokenSecrets secrets;
        std::string appVersion;
        // Idle time-out of each request of this client.
        double requestTimeoutSeconds{10};
        // Null: net::Reachability::shared() at each check.
        std::shared_ptr<net::Reachability> reachability;
        // Null: net::HttpClient::shared(). Must outlive the client.
        net::HttpClient* httpClient{nullptr};
        // The bucket of sources and results. Null: net::CloudStorage::shared(). Must outlive the client.
        net::CloudStorage* storage{nullptr};
        // Empty: standardResultDecoding. Runs on a background queue, never the main one.
        ResultDecoder resultDecoder;

        // The app's own: foundation::AppSettings::current(), the app version of
        // foundation::AppConfig::shared(). Main thread.
        static Configuration standard();
    };

    struct DownloadedResults {
        // The full addresses of the results, the image's first.
        std::vector<std::string> urlStrings;
        std::shared_ptr<gfx::Image> image;
    };
    // One result: the image (never null), or the error.
    using DownloadCompletion =
        std::function<void(core::Expected<std::shared_ptr<gfx::Image>, KOServicesError>)>;
    // Several results: the addresses (the shown image's first) and the image, or the error.
    using DownloadResultsCompletion = std::function<void(core::Expected<DownloadedResults, KOServicesError>)>;

    // `uploadDir`: the service's cloud-storage upload folder; `functionName`: its service path
    // ("ko/eraser/predict/"), sent with error reports; `uploadTimeoutInterval`: the upload time-out in
    // seconds.
    KOServices(std::string uploadDir, std::string functionName, double uploadTimeoutInterval,
               Configuration configuration = Configuration::standard());
    virtual ~KOServices();
    KOServices(const KOServices&) = delete;
    KOServices& operator=(const KOServices&) = delete;

    // Ends this client's requests in flight (request, translation, reports) and storage transfers, which
    // then throw or complete with `cancel`, ends a download's wait by performing its `cancel` completion
    // on the calling thread, and cancels the job task. Other clients' work goes on. Any thread.
    virtual void cancel();

    // Uploads `image` as PNG ("image/png", ".png") when it has alpha or `isPNG`, else as JPEG at quality 1
    // ("image/jpeg", ".jpg"), named `name` or a new UUID with the extension; returns its storage path.
    // Unreachable: networkError, nothing sent; no image or no encoding: inputEmpty(source); then as
    // upload().
    virtual std::string uploadImage(std::shared_ptr<gfx::Image> image, bool isPNG = false,
                                    std::optional<std::string> name = std::nullopt);
    // Stores `imageData` in the upload folder's day folder under `filename` (a bare new UUID when none)
    // and returns its storage path. Unreachable: networkError; the upload time-out: timeout(upload);
    // cancel(): cancel; any other failure: uploadFailed.
    virtual std::string upload(std::string imageData, const std::string& contentType,
                               std::optional<std::string> filename = std::nullopt);

    // Downloads the result at `path`, trying again 3 s (of the run loop's clock) after each answer that is
    // not an image while tries are left: at most tryCount + 1 attempts, then timeout(download). Results
    // are decoded on a background queue. The image is mirrored to the documents folder when the path is a
    // safe relative one. A transport failure: networkError, no retry; a result too large to accept, one
    // that ends before its picture does, or a path without an address: outputEmpty, nothing mirrored.
    // `complete` runs once: on the main queue for storage outcomes, on the calling thread when the
    // network is unreachable, on cancel()'s thread when that ends a wait; a cancel() after the download
    // began ends it with `cancel` even when its file is in. Starting another download on this client
    // ends this one's wait with `cancel`. The wait keeps the client alive.
    virtual void download(const std::string& path, int tryCount, DownloadCompletion complete);
    // Polls `paths` until one decodes, waiting 3 s between polls (1 s while the expected time left is
    // within 3 s of the budget) until the budget `maxWaitTimeInterval` is spent, then timeout(download).
    // Nothing answered at all, or none decodes and one is refused as download() refuses it: outputEmpty. A
    // client released during a wait completes nothing. Threads and cancel() as download().
    virtual void downloadResults(std::vector<std::string> paths, double maxWaitTimeInterval,
                                 std::optional<double> expectedLeftTimeInterval,
                                 DownloadResultsCompletion complete);
    // download(path, tryCount) awaited; a download time-out is also reported to the server with the
    // source's storage name `originalImage` and the path. Cancelling the calling task ends the wait with
    // `cancel` (so does an already cancelled task, before anything is fetched).
    std::shared_ptr<gfx::Image> download(const std::optional<std::string>& originalImage,
                                         const std::string& withPath, int canTry);
    // downloadResults() awaited; a download time-out is reported with the first path. Cancellation as
    // the single download.
    DownloadedResults download(const std::optional<std::string>& originalImage,
                               const std::vector<std::string>& paths, double maxWaitTimeInterval,
                               std::optional<double> expectedUseTimeInterval);

    // How results are decoded unless the configuration says otherwise: whole (data that ends before its
    // picture does fails with "truncated") and at most 40 megapixels ("too-large"). Any thread.
    static core::Expected<std::shared_ptr<gfx::Image>>
    standardResultDecoding(const std::filesystem::path& file);

    // POSTs `parameters` form-encoded to `url` (the host followed by a path) with fresh `uid`, `token` and
    // `platform` headers and returns the reply's `data` object. The reply is judged by its JSON `status`:
    // "200" with an object `data` is success, "107" invalidToken, "200" without an object invalidJSON,
    // anything else serviceError. Unreachable: networkError, nothing sent; time-out: timeout(service);
    // cancel() or cancelling the calling task: cancel. Another transport failure gives serviceError and,
    // when `reportError`, an error report in a task of its own.
    virtual Dictionary requestKOService(const std::string& url, const Dictionary& parameters,
                                        bool reportError);

    // `prompt` in English, from the translation endpoint. Unreachable: networkError; cancel(): cancel;
    // any other failure: translate.
    virtual std::string translatePrompt(const std::string& prompt);

    // Sends an error report ("ko/except/tel/") with the function name and, when given, the source's and
    // result's storage names and the error text with the app version, date and locale. Throws what
    // requestKOService throws; its callers drop that.
    void report(const std::string& functionName, const std::optional<std::string>& imageName,
                const std::optional<std::string>& resultName, const std::optional<std::string>& error);

    // A new UUID string per client; sent nowhere.
    const std::string& id() const { return m_id; }
    const std::string& host() const { return m_configuration.host; }
    const std::string& functionName() const { return m_functionName; }
    const std::string& uploadDir() const { return m_uploadDir; }
    double uploadTimeoutInterval() const { return m_uploadTimeoutInterval; }
    const Configuration& configuration() const { return m_configuration; }
    // The running job; any thread.
    std::optional<core::Task> task() const;
    // Runs `job` in a new task, stores that task in `task`, then cancels the task stored there before:
    // how the entries start their jobs, and how a screen's try again runs a job again. Main thread.
    core::Task launchJob(std::function<void()> job);
    CloudStorageManager& cloudStorageManager() const { return *m_cloudStorageManager; }
    // True while a download waits for its next attempt (between attempts, not during one); any thread.
    bool isWaitingToDownload() const;

protected:
    // A job's steps check the network as the client sees it.
    friend class GenerationJob;

    // The subclass's job; cancel() cancels it.
    void setTask(std::optional<core::Task> task);

    // The network as the client's reachability sees it now; any thread.
    bool isReachable() const;

private:
    net::HttpClient& httpClient() const;
    // Starts an unawaited report of a failure; it keeps the client alive until it ends.
    void startReport(std::optional<std::string> imageName, std::optional<std::string> resultName,
                     std::string error);
    // Starts a new download sequence, ending the earlier one's wait with `cancel`; returns its number.
    std::uint64_t beginDownloadSequence();
    // Ends `sequence` (its wait completes with `cancel`) unless another one followed it already.
    void endDownloadSequence(std::uint64_t sequence);
    // Takes the wait of `sequence` before its next attempt; false when that sequence ended meanwhile.
    bool takeWait(std::uint64_t sequence);
    // Stores the wait of `sequence` and schedules `retry` after `delay` seconds on the global queue;
    // false (nothing scheduled) when the sequence ended meanwhile.
    bool scheduleWait(std::uint64_t sequence, double delay, core::DispatchWorkItem retry,
                      core::DispatchWorkItem cancelWait);
    void attemptDownload(const std::string& path, int tryCount, DownloadCompletion complete,
                         std::uint64_t sequence);
    void pollResults(const std::vector<std::string>& paths, double maxWaitTimeInterval,
                     std::optional<double> expectedLeftTimeInterval, DownloadResultsCompletion complete,
                     std::uint64_t sequence);
    // Keeps `request` in `slot` unless cancel() ran since `cancelCount` was read; then ends it.
    void keepRequest(net::HttpTask& slot, const net::HttpTask& request, std::uint64_t cancelCount);
    std::uint64_t cancelCount() const;
    std::string loggedAddress(const std::string& url) const;

    std::string m_id;
    std::string m_uploadDir;
    std::string m_functionName;
    double m_uploadTimeoutInterval;
    Configuration m_configuration;
    // Names this client's requests, so cancel() ends only them.
    net::HttpOwner m_owner;
    std::shared_ptr<CloudStorageManager> m_cloudStorageManager;

    // Guards what the job, the main-queue handlers and cancel() share.
    mutable std::mutex m_mutex;
    std::optional<core::Task> m_task;
    net::HttpTask m_requestTask;
    net::HttpTask m_translateRequest;
    std::uint64_t m_cancelCount{0};
    // The scheduled next attempt of a download and the `cancel` completion of that wait.
    std::optional<core::DispatchWorkItem> m_downloadWorkItem;
    std::optional<core::DispatchWorkItem> m_cancelWaitDownloadWorkItem;
    // The running download sequence; cancel() and each new sequence move it on.
    std::uint64_t m_downloadSequence{0};
};

} // namespace aiservices
