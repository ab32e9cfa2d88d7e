/*
 * Serves the AI, translation, upload and download endpoints from a local HTTP server, for tests
 * that script replies and then inspect what arrived. Handlers log the request under m_mutex, take
 * the next scripted behaviour from a queue, may wait in hold() until a test calls release(), and
 * then answer. Uploaded objects can be downloaded again under the same name unless a published
 * entry takes that path. Accessors return copies made under the lock, so tests can read them while
 * handlers run.
 */
#include "FakeAIServer.h"

#include <core/RunLoop.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>

namespace aiservices::testsupport {

namespace {

// Bounds the wait in hold(), so a test that fails before calling release() doesn't block a handler
// for good.
constexpr auto kHoldLimit = std::chrono::seconds(20);
constexpr const char* kStoragePrefix = "/storage/";
constexpr const char* kPublicPrefix = "/public/";

std::string hexOf(const unsigned char* bytes, std::size_t count) {
    std::string text;
    // Room for two digits and the terminating null that snprintf writes.
    char digits[3];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes form encoding: a plus becomes a space and %XX one byte. A broken escape rejects the whole
// text instead of being passed through.
std::optional<std::string> decodeFormText(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text. In "a%4" the percent sign is at 1 and 1 + 2
            // reaches the size of 3, so it is refused.
            if (i + 2 >= text.size())
                return std::nullopt;
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // For "%2F" this is 2 * 16 + 15 = 47, the slash. The index then skips the two digits,
            // and the loop steps past the percent sign.
            decoded += char(high * 16 + low);
            i += 2;
        } else {
            decoded += c;
        }
    }
    return decoded;
}

} // namespace

// Gives nullopt both when the body was not a valid form and when the field is absent; check form
// itself to tell them apart.
std::optional<std::string> FakeAIServer::Request::field(const std::string& name) const {
    if (!form)
        return std::nullopt;
    auto found = form->find(name);
    return found == form->end() ? std::nullopt : std::optional(found->second);
}

const std::vector<std::string>& FakeAIServer::aiPaths() {
    static const std::vector<std::string> paths{
        "ko/eraser/predict/",  "ko/ai_bg/predict/",  "ko/inpaint/predict/",
        "ko/enhance/predict/", "ko/expand/predict/", "ko/cartoon/predict/",
        "ko/ai/avatar/",       "ko/except/tel/",     "task/revoke/"};
    return paths;
}

// Registers the routes before the server starts, so no request can arrive ahead of its handler.
// The POST handlers copy their path, because the loop variable refers into a vector that is gone
// once the constructor returns.
FakeAIServer::FakeAIServer(Secrets secrets) : m_secrets(std::move(secrets)) {
    std::vector<std::string> paths = aiPaths();
    paths.emplace_back(kTranslationPath);
    for (const auto& path : paths) {
        m_server.server().Post("/" + path,
                               [this, path](const httplib::Request& request, httplib::Response& response) {
                                   handle(request, response, path);
                               });
    }
    m_server.server().Put(std::string(kStoragePrefix) + "(.*)",
                          [this](const httplib::Request& request, httplib::Response& response) {
                              handleUpload(request, response);
                          });
    m_server.server().Get(std::string(kPublicPrefix) + "(.*)",
                          [this](const httplib::Request& request, httplib::Response& response) {
                              handleDownload(request, response);
                          });
    m_server.start();
}

// Sets the flag under the lock and wakes the waiting handlers, so they finish now instead of
// sitting out the hold limit.
FakeAIServer::~FakeAIServer() {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_released.notify_all();
}

std::string FakeAIServer::baseURL() const {
    return m_server.url("/");
}

std::string FakeAIServer::translationBaseURL() const {
    return m_server.url("");
}

std::string FakeAIServer::storageURL() const {
    return m_server.url(kStoragePrefix);
}

std::string FakeAIServer::publicBaseURL() const {
    return m_server.url(kPublicPrefix);
}

// Uploads share one queue whatever their name, so scripts are used up in the order in which
// uploads arrive.
void FakeAIServer::scriptUpload(UploadReply reply) {
    std::lock_guard lock(m_mutex);
    m_uploadScripts.push_back(reply);
}

void FakeAIServer::publish(const std::string& path, std::string body, std::string contentType,
                           Appearance appearance) {
    std::lock_guard lock(m_mutex);
    // Publishing a path again replaces its entry and sets its count of misses back to 0.
    m_published[path] = Published{{std::move(body), std::move(contentType), {}}, 0, appearance, 0};
}

void FakeAIServer::publish(const std::string& path, std::string body, std::string contentType) {
    publish(path, std::move(body), std::move(contentType), Appearance{0, 0});
}

// Stores the size alone; the bytes are made up while the download is being sent, so a large object
// costs no memory here.
void FakeAIServer::publishLarge(const std::string& path, std::size_t size) {
    std::lock_guard lock(m_mutex);
    m_published[path] = Published{{{}, "image/png", {}}, size, Appearance{0, 0}, 0};
}

void FakeAIServer::scriptDownload(const std::string& path, Download download) {
    std::lock_guard lock(m_mutex);
    m_downloadScripts[path].push_back(download);
}

std::map<std::string, FakeAIServer::StoredObject> FakeAIServer::uploadedObjects() const {
    std::lock_guard lock(m_mutex);
    return m_uploaded;
}

std::vector<std::string> FakeAIServer::uploadRequests() const {
    std::lock_guard lock(m_mutex);
    return m_uploadRequests;
}

std::vector<std::string> FakeAIServer::downloadRequests() const {
    std::lock_guard lock(m_mutex);
    return m_downloadRequests;
}

std::size_t FakeAIServer::downloadCount(const std::string& path) const {
    auto requests = downloadRequests();
    return std::size_t(std::count(requests.begin(), requests.end(), path));
}

void FakeAIServer::script(const std::string& path, Reply reply) {
    std::lock_guard lock(m_mutex);
    m_scripts[path].push_back(std::move(reply));
}

// Raises a counter instead of setting a flag: handlers waiting now are let go, while one that
// begins to hold later waits for another release.
void FakeAIServer::release() {
    std::lock_guard lock(m_mutex);
    ++m_releases;
    m_released.notify_all();
}

int FakeAIServer::heldCount() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

std::vector<FakeAIServer::Request> FakeAIServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<FakeAIServer::Request> FakeAIServer::requests(const std::string& path) const {
    std::vector<Request> matching;
    for (auto& request : requests()) {
        if (request.path == path)
            matching.push_back(std::move(request));
    }
    return matching;
}

// Computes the token directly with OpenSSL rather than through the library's makeRequestToken, so
// the two can be checked against each other. Encrypts the hex text of the digest, not its raw
// bytes.
std::optional<std::string> FakeAIServer::expectedToken(const std::string& uid, const Secrets& secrets) {
    // OpenSSL takes bare pointers and reads 16 bytes from each, so shorter strings would be read
    // past their end.
    if (secrets.key.size() != 16 || secrets.iv.size() != 16)
        return std::nullopt;
    std::string text = uid + secrets.suffix;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &digestLength, EVP_md5(), nullptr) != 1)
        return std::nullopt;
    std::string plain = hexOf(digest, digestLength);

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free);
    // Padding adds up to one block: 32 characters of hex text become 48 bytes.
    std::vector<unsigned char> cipher(plain.size() + 16);
    int written = 0;
    int finalWritten = 0;
    auto key = reinterpret_cast<const unsigned char*>(secrets.key.data());
    auto iv = reinterpret_cast<const unsigned char*>(secrets.iv.data());
    // The order matters: a null context stops the chain before OpenSSL uses it, and the final
    // block goes right after the bytes that the update step wrote.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key, iv) != 1 ||
        EVP_EncryptUpdate(context.get(), cipher.data(), &written,
                          reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), cipher.data() + written, &finalWritten) != 1)
        return std::nullopt;
    return hexOf(cipher.data(), std::size_t(written + finalWritten));
}

// Accepts groups of 8, 4, 4, 4 and 12 characters with hyphens between them. Lower-case digits are
// refused; the version and variant digits are not checked.
bool FakeAIServer::isUpperCaseUUID(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        char c = text[i];
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// An empty body is a valid form without fields. A pair without an equals sign, a broken escape or
// a repeated key makes the whole form invalid.
std::optional<std::map<std::string, std::string>> FakeAIServer::parseForm(std::string_view body) {
    std::map<std::string, std::string> fields;
    if (body.empty())
        return fields;
    std::size_t start = 0;
    // The comparison includes the size so that a trailing ampersand counts: in "a=1&" the next
    // start is 4, the pair there is empty, and the form is refused.
    while (start <= body.size()) {
        auto end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        auto pair = body.substr(start, end - start);
        // Splits at the first equals sign, so later ones stay in the value.
        auto equals = pair.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        auto key = decodeFormText(pair.substr(0, equals));
        auto value = decodeFormText(pair.substr(equals + 1));
        if (!key || !value || !fields.emplace(*key, *value).second)
            return std::nullopt;
        start = end + 1;
    }
    return fields;
}

// Records the request before it may be held, so a test can inspect it while the client is still
// waiting for the answer.
void FakeAIServer::handle(const httplib::Request& request, httplib::Response& response,
                          const std::string& path) {
    Request recorded;
    recorded.path = path;
    recorded.method = request.method;
    recorded.contentType = request.get_header_value("Content-Type");
    recorded.body = request.body;
    recorded.form = parseForm(request.body);
    for (const auto& [name, value] : request.headers)
        recorded.headers.emplace_back(name, value);
    auto header = [&](const char* name) -> std::optional<std::string> {
        return request.has_header(name) ? std::optional(request.get_header_value(name)) : std::nullopt;
    };
    recorded.uid = header("uid");
    recorded.token = header("token");
    recorded.platform = header("platform");
    bool isTranslation = path == kTranslationPath;
    if (!isTranslation) {
        auto expected = recorded.uid ? expectedToken(*recorded.uid, m_secrets) : std::nullopt;
        // Signed requests need an upper-case uid, the platform "ios" and the token this server
        // computes from the same uid. Translation requests skip the check.
        recorded.signatureValid = recorded.uid && isUpperCaseUUID(*recorded.uid) &&
                                  recorded.platform == "ios" && expected && recorded.token == expected;
    }
    // Read before the record is moved into the log, since recorded must not be relied on
    // afterwards.
    bool signatureValid = recorded.signatureValid;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(recorded));
    }

    Reply reply = nextReply(path);
    // The scripted reply has already been taken from its queue, so a badly signed request uses it
    // up. The refusal travels in the JSON body, under HTTP status 200.
    if (!isTranslation && !signatureValid)
        reply = Reply{200, R"({"status":"107"})"};
    if (reply.hold)
        hold();
    response.status = reply.status;
    if (reply.dropConnection) {
        dropAfterHalf(response, reply.body, reply.contentType);
        return;
    }
    response.set_content(reply.body, reply.contentType);
}

// Announces the full length but breaks off halfway, so the client sees a connection lost in
// mid-body. For 10 bytes the first call sends 5, and the second, at offset 5, returns false, which
// makes httplib give up the transfer.
void FakeAIServer::dropAfterHalf(httplib::Response& response, const std::string& body,
                                 const std::string& contentType) {
    // A one-byte body is announced as two, so that something is still missing after its byte has
    // been sent.
    auto length = std::max<std::size_t>(body.size(), 2);
    auto half = length / 2;
    response.set_content_provider(length, contentType,
                                  [body, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset == 0)
                                          sink.write(body.data(), std::min(half, body.size()));
                                      return offset == 0;
                                  });
}

// Logs the name of every upload that arrives, including those it then refuses; the object is
// stored just for a 2xx status.
void FakeAIServer::handleUpload(const httplib::Request& request, httplib::Response& response) {
    std::string name = request.matches[1];
    UploadReply reply;
    {
        std::lock_guard lock(m_mutex);
        m_uploadRequests.push_back(name);
        if (!m_uploadScripts.empty()) {
            reply = m_uploadScripts.front();
            m_uploadScripts.pop_front();
        }
    }
    // hold() locks m_mutex itself, so the block above has to end first.
    if (reply.hold)
        hold();
    response.status = reply.status;
    if (reply.status < 200 || reply.status >= 300) {
        response.set_content(R"(<Error><Code>InternalError</Code></Error>)", "application/xml");
        return;
    }
    StoredObject object{request.body, request.get_header_value("Content-Type"), {}};
    constexpr std::string_view kMetaPrefix = "X-Object-Meta-";
    for (const auto& [field, value] : request.headers) {
        // Header names are case-insensitive, so the prefix is compared without case. The size
        // check keeps the comparison inside the name and skips a header with nothing after the
        // prefix.
        if (field.size() > kMetaPrefix.size() &&
            std::equal(kMetaPrefix.begin(), kMetaPrefix.end(), field.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            object.metadata[field.substr(kMetaPrefix.size())] = value;
    }
    std::lock_guard lock(m_mutex);
    m_uploaded[name] = std::move(object);
}

void FakeAIServer::handleDownload(const httplib::Request& request, httplib::Response& response) {
    std::string path = request.matches[1];
    Download download;
    {
        std::lock_guard lock(m_mutex);
        m_downloadRequests.push_back(path);
        auto& queue = m_downloadScripts[path];
        if (!queue.empty()) {
            download = queue.front();
            queue.pop_front();
        }
    }
    // Stalls before the lookup, so an object published during the wait is still found.
    if (download.kind == Download::Kind::Stall)
        hold();

    std::optional<StoredObject> object;
    std::size_t largeSize = 0;
    {
        std::lock_guard lock(m_mutex);
        // A published path hides an upload of the same name, even while the published object has
        // yet to appear and the answer is 404.
        if (auto found = m_published.find(path); found != m_published.end()) {
            auto& published = found->second;
            // Both conditions must hold: enough misses and the main run loop's clock far enough
            // on. With afterRequests at 2 and the time reached, the first two requests miss and
            // the third gets the object. Misses caused by the clock count too.
            bool appeared = published.missesSoFar >= published.appearance.afterRequests &&
                            core::RunLoop::main().now() >= published.appearance.atClockTime;
            if (appeared) {
                object = published.object;
                largeSize = published.largeSize;
            } else
                ++published.missesSoFar;
        } else if (auto uploaded = m_uploaded.find(path); uploaded != m_uploaded.end()) {
            object = uploaded->second;
        }
    }
    if (!object) {
        response.status = 404;
        response.set_content(R"(<Error><Code>NoSuchKey</Code></Error>)", "application/xml");
        return;
    }
    response.status = 200;
    // Checked ahead of Reset, so a large object is sent whole even when a reset was scripted.
    if (largeSize > 0) {
        response.set_content_provider(largeSize, object->contentType,
                                      [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          static const std::string chunk(64 * 1024, 'x');
                                          (void)offset;
                                          // Sends at most 64 KiB per call, and httplib calls again
                                          // with the new offset. A size of 100000 goes out as
                                          // 65536 and then 34464 bytes.
                                          sink.write(chunk.data(), std::min(length, chunk.size()));
                                          return true;
                                      });
        return;
    }
    if (download.kind == Download::Kind::Reset) {
        dropAfterHalf(response, object->body, object->contentType);
        return;
    }
    response.set_content(object->body, object->contentType);
}

// Takes the oldest scripted reply for the path. With none left, translation gets a small fixed
// result and other paths a default Reply.
FakeAIServer::Reply FakeAIServer::nextReply(const std::string& path) {
    std::lock_guard lock(m_mutex);
    auto& queue = m_scripts[path];
    if (!queue.empty()) {
        Reply reply = std::move(queue.front());
        queue.pop_front();
        return reply;
    }
    if (path == kTranslationPath)
        return Reply{200, R"([[["translated","source"]]])"};
    return Reply{};
}

void FakeAIServer::hold() {
    std::unique_lock lock(m_mutex);
    // Remembers the count on entry, so a release made earlier doesn't end this wait.
    auto releases = m_releases;
    // Raised under the same lock that read the release count, so a test that sees heldCount() go
    // up can call release() and be sure to free this handler.
    ++m_held;
    // The wait gives up the mutex, which lets release() and other handlers proceed. A timeout is
    // treated like a release, and the handler goes on to answer.
    m_released.wait_for(lock, kHoldLimit, [&] { return m_stopping || m_releases != releases; });
    --m_held;
}

} // namespace aiservices::testsupport
