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

// A stand-in for the AI server and the translation endpoint on a loopback server (127.0.0.1, an
// ephemeral port). It serves every AI path and the translation path, checks each AI request's signature
// itself (uid format, platform, and the token recomputed with OpenSSL from the secrets it was given),
// answers scripted replies per path, and records every request. Waits are bounded, so a failing test
// never hangs it.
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
    // Last: it stops (and its handlers end) before the state above goes.
    testkit::LoopbackServer m_server;
};

} // namespace aiservices::testsupport
