#pragma once

#include <testkit/LoopbackServer.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aiservices::testsupport {

// A stand-in for the AI server, the translation endpoint and the cloud storage on a loopback server
// (127.0.0.1, an ephemeral port). It serves every AI path and the translation path, checks each AI
// request's signature itself (uid format, platform, and the token recomputed with OpenSSL from the
// secrets it was given), answers scripted replies per path, and records every request. The storage keeps
// uploaded objects in memory with their metadata and serves them, and published results, at its public
// address. Waits are bounded, so a failing test never hangs it.
class FakeAIServer {
public:
    struct Secrets {
        std::string suffix;
        std::string key;
        std::string iv;
    };

    struct Reply {
        int status{200};
        std::string body{R"({"status":"200","data":{}})"};
        std::string contentType{"application/json"};
        // Held until release() (at most 20 s, or until the server goes).
        bool hold{false};
        // The connection closes after half of the announced body.
        bool dropConnection{false};
    };

    struct Request {
        // Without the leading "/": "ko/eraser/predict/", "translate_a/single".
        std::string path;
        std::string method;
        std::string contentType;
        std::string body;
        // The form fields decoded ("+" and %XX); nothing when the body is not a well-formed form (a bad
        // escape, a field without "=", a key given twice).
        std::optional<std::map<std::string, std::string>> form;
        // The header fields in the order received.
        std::vector<std::pair<std::string, std::string>> headers;
        std::optional<std::string> uid;
        std::optional<std::string> token;
        std::optional<std::string> platform;
        // AI paths: a 36-character upper-case uid, platform "ios" and the right token. A request that is
        // not gets "107".
        bool signatureValid{false};

        std::optional<std::string> field(const std::string& name) const;
    };

    // An object of the storage.
    struct StoredObject {
        std::string body;
        std::string contentType;
        // The "X-Object-Meta-" fields, by name.
        std::map<std::string, std::string> metadata;
    };

    // How the storage answers the next upload.
    struct UploadReply {
        // A non-2xx status stores nothing.
        int status{200};
        // Held until release() before answering.
        bool hold{false};
    };

    // How the public address answers a GET of one path.
    struct Download {
        enum class Kind {
            // The object when it is there (see Appearance), else 404 with a small error document.
            Normal,
            // Held until release(), then answered as Normal.
            Stall,
            // The connection closes after half of the announced body.
            Reset,
        };
        Kind kind{Kind::Normal};
    };

    // When a published object can be read.
    struct Appearance {
        // After this many GETs of its path have been answered 404.
        int afterRequests{0};
        // Once the main run loop's clock reads at least this.
        double atClockTime{0};
    };

    // Every AI path the server answers (the feature paths, error reports and task revocation).
    static const std::vector<std::string>& aiPaths();
    static constexpr std::string_view kTranslationPath = "translate_a/single";

    explicit FakeAIServer(Secrets secrets);
    // Releases held replies first.
    ~FakeAIServer();
    FakeAIServer(const FakeAIServer&) = delete;
    FakeAIServer& operator=(const FakeAIServer&) = delete;

    // "http://127.0.0.1:<port>/": the AI server's base address.
    std::string baseURL() const;
    // "http://127.0.0.1:<port>": the translation endpoint's base address.
    std::string translationBaseURL() const;

    // The storage's upload address (objects are PUT to it followed by their name) and its public base
    // address, both ending in "/".
    std::string storageURL() const;
    std::string publicBaseURL() const;

    // The next upload gets `reply` (they queue up); without one an upload is stored and answered 200.
    void scriptUpload(UploadReply reply);
    // Puts a result at `path` (as written, not encoded), readable once `appearance` allows.
    void publish(const std::string& path, std::string body, std::string contentType, Appearance appearance);
    // Readable at once.
    void publish(const std::string& path, std::string body, std::string contentType = "image/png");
    // A result of `size` bytes, announced with its length and made only as it is sent.
    void publishLarge(const std::string& path, std::size_t size);
    // The next GET of `path` gets `download` (they queue up per path).
    void scriptDownload(const std::string& path, Download download);
    // The objects stored by uploads, by object name (decoded).
    std::map<std::string, StoredObject> uploadedObjects() const;
    // The object names of the uploads received, in order (refused and held ones included).
    std::vector<std::string> uploadRequests() const;
    // The decoded paths of the public GETs received, in order.
    std::vector<std::string> downloadRequests() const;
    std::size_t downloadCount(const std::string& path) const;

    // The next request to `path` gets `reply` (replies queue up per path); without a scripted reply an AI
    // path answers {"status":"200","data":{}} and the translation path [[["translated","source"]]].
    void script(const std::string& path, Reply reply);
    // Lets every held reply go.
    void release();
    // Replies being held now.
    int heldCount() const;

    std::vector<Request> requests() const;
    std::vector<Request> requests(const std::string& path) const;

    // The token for `uid`, computed with OpenSSL directly: hex(AES-128-CBC-PKCS7(key, iv,
    // hex(MD5(uid + suffix)))). Nothing when the key or IV is not 16 bytes.
    static std::optional<std::string> expectedToken(const std::string& uid, const Secrets& secrets);
    static bool isUpperCaseUUID(std::string_view text);
    static std::optional<std::map<std::string, std::string>> parseForm(std::string_view body);

private:
    void handle(const httplib::Request& request, httplib::Response& response, const std::string& path);
    void handleUpload(const httplib::Request& request, httplib::Response& response);
    void handleDownload(const httplib::Request& request, httplib::Response& response);
    static void dropAfterHalf(httplib::Response& response, const std::string& body,
                              const std::string& contentType);
    Reply nextReply(const std::string& path);
    void hold();

    Secrets m_secrets;

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::uint64_t m_releases{0};
    bool m_stopping{false};
    int m_held{0};
    std::map<std::string, std::deque<Reply>> m_scripts;
    std::vector<Request> m_requests;

    struct Published {
        StoredObject object;
        // publishLarge(): the body's length (the body itself is not kept).
        std::size_t largeSize{0};
        Appearance appearance;
        int missesSoFar{0};
    };
    std::deque<UploadReply> m_uploadScripts;
    std::map<std::string, std::deque<Download>> m_downloadScripts;
    std::map<std::string, StoredObject> m_uploaded;
    std::map<std::string, Published> m_published;
    std::vector<std::string> m_uploadRequests;
    std::vector<std::string> m_downloadRequests;
    // Last: it stops (and its handlers end) before the state above goes.
    testkit::LoopbackServer m_server;
};

} // namespace aiservices::testsupport
