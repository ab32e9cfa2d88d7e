#pragma once

#include <aiservices/RequestToken.h>

#include <foundation/KOServicesError.h>

#include <net/HttpOwner.h>
#include <net/HttpTask.h>

#include <core/Json.h>
#include <core/Task.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace net {
class HttpClient;
class Reachability;
} // namespace net

namespace aiservices {

using foundation::KOServicesError;

// The base of every AI feature's client: the signed request to the AI server and the judging of its
// reply, prompt translation and error reports. A client runs one job at a time in `task`; the operations
// below block that job's thread until their reply is in, and throw KOServicesError. They are called from a
// task (never the main thread, where their replies arrive). Clients are held by std::shared_ptr.
class KOServices : public std::enable_shared_from_this<KOServices> {
public:
    // A JSON object: request parameters (string or number values) and reply data.
    using Dictionary = core::json::Json;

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

        // The app's own: foundation::AppSettings::current(), the app version of
        // foundation::AppConfig::shared(). Main thread.
        static Configuration standard();
    };

    // `uploadDir`: the service's cloud-storage upload folder; `functionName`: its service path
    // ("ko/eraser/predict/"), sent with error reports; `uploadTimeoutInterval`: the upload time-out in
    // seconds.
    KOServices(std::string uploadDir, std::string functionName, double uploadTimeoutInterval,
               Configuration configuration = Configuration::standard());
    virtual ~KOServices();
    KOServices(const KOServices&) = delete;
    KOServices& operator=(const KOServices&) = delete;

    // Ends this client's requests in flight (request, translation, reports), which then throw `cancel`,
    // and cancels the job task. Other clients' requests go on. Any thread.
    virtual void cancel();

    // POSTs `parameters` form-encoded to `url` (the host followed by a path) with fresh `uid`, `token` and
    // `platform` headers and returns the reply's `data` object. The reply is judged by its JSON `status`:
    // "200" with an object `data` is success, "107" invalidToken, "200" without an object invalidJSON,
    // anything else serviceError. Unreachable: networkError, nothing sent; time-out: timeout(service);
    // cancel(): cancel. Another transport failure gives serviceError and, when `reportError`, an error
    // report in a task of its own.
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

protected:
    // The subclass's job; cancel() cancels it.
    void setTask(std::optional<core::Task> task);

private:
    bool isReachable() const;
    net::HttpClient& httpClient() const;
    // Starts an unawaited report of a failed request; it keeps the client alive until it ends.
    void startReport(std::optional<std::string> imageName, std::string error);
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

    // Guards what the job, the main-queue handlers and cancel() share.
    mutable std::mutex m_mutex;
    std::optional<core::Task> m_task;
    net::HttpTask m_requestTask;
    net::HttpTask m_translateRequest;
    std::uint64_t m_cancelCount{0};
};

} // namespace aiservices
