/*
 * Turns object names and paths into addresses and hands the transfers to an HttpClient. An upload
 * checks its names first, sends the bytes with PUT, then maps the reply to an UploadResult and to
 * the state shared by the copies of its StorageUploadTask. A download resolves its path against
 * the public base address and gets a file from the client under tighter redirect and pace rules.
 * Input that is refused here is reported through the completion on the caller's queue, as a
 * failure of the transfer would be.
 */
#include <net/CloudStorage.h>

#include <net/NetworkSettings.h>
#include <net/URLString.h>

#include <core/PercentEncoding.h>

#include "StorageUploadTaskShared.h"

#include <algorithm>
#include <cctype>

namespace net {

namespace {

// The name's segments percent-encoded one by one, or nothing when the name could leave its place in
// the bucket's address.
std::optional<std::string> encodedObjectName(std::string_view name) {
    if (name.empty() || name.front() == '/')
        return std::nullopt;
    std::string encoded;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = name.find('/', start);
        std::string_view segment =
            name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Refuses "a//b", "a/" and "a/../b": an empty segment or a dot segment can be folded away
        // when an address is normalised, and the object would land under another name.
        if (segment.empty() || segment == "." || segment == "..")
            return std::nullopt;
        for (char c : segment) {
            if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                return std::nullopt;
        }
        // The slashes are split off before encoding and put back after it, so they stay
        // separators: "a/b c" becomes "a/b%20c".
        encoded += core::percentEncode(segment, core::PercentEncodingSet::Unreserved);
        if (end == std::string_view::npos)
            return encoded;
        encoded += '/';
        start = end + 1;
    }
}

// Narrower than the token rule of HttpClient: only letters, digits, '-', '_' and '.' pass, and an
// empty name fails.
bool isToken(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

// Runs `work` on the caller's queue, or on the main queue when none was given.
void failLater(const std::optional<core::DispatchQueue>& queue, std::function<void()> work) {
    (queue ? *queue : core::DispatchQueue::main()).async(std::move(work));
}

} // namespace

// Reads the settings once, at the first call, and is never deleted, so references to it stay valid
// until the process ends.
CloudStorage& CloudStorage::shared() {
    static CloudStorage* storage = [] {
        const auto& settings = NetworkSettings::current();
        return new CloudStorage(settings.storageURL, settings.storagePublicBaseURL, HttpClient::shared());
    }();
    return *storage;
}

CloudStorage::CloudStorage(std::string storageURL, std::string publicBaseURL, HttpClient& client)
    : m_storageURL(std::move(storageURL)), m_publicBaseURL(std::move(publicBaseURL)), m_client(client) {}

StorageUploadTask CloudStorage::upload(std::string objectName, std::string data, StorageMetadata metadata,
                                       UploadCompletion completion, HttpClient::CallOptions options) {
    auto shared = std::make_shared<StorageUploadTask::Shared>();
    UploadResult result;
    result.objectName = objectName;
    result.metadata = metadata;

    auto encoded = encodedObjectName(objectName);
    bool metadataOK = std::all_of(metadata.customMetadata.begin(), metadata.customMetadata.end(),
                                  [](const auto& entry) { return isToken(entry.first); });
    if (!encoded || !metadataOK) {
        shared->status = StorageUploadTask::Status::Failure;
        result.error = HttpError{HttpError::Code::InvalidRequest, encoded ? "a metadata name is not a token"
                                                                          : "the object name is not allowed"};
        failLater(options.queue, [completion = std::move(completion), result = std::move(result)]() mutable {
            if (completion)
                completion(std::move(result));
        });
        return StorageUploadTask(shared);
    }

    // Nothing is put between the two parts, and an encoded name has no leading slash, so
    // m_storageURL must already end with the separator.
    auto request =
        HttpRequest::put(m_storageURL + *encoded, std::move(data),
                         metadata.contentType.empty() ? "application/octet-stream" : metadata.contentType);
    for (const auto& [name, value] : metadata.customMetadata)
        request.headers.set("X-Object-Meta-" + name, value);

    // The reply does not keep the task's state alive. The completion is captured on its own and
    // runs even when that state is gone.
    std::weak_ptr<StorageUploadTask::Shared> weak = shared;
    shared->request = m_client.send(
        std::move(request),
        [weak, completion = std::move(completion),
         result = std::move(result)](HttpResponse response) mutable {
            result.status = response.status;
            result.error = response.error;
            // The client reports a 404 to a data request as a plain response without an error, so
            // the status has to be turned into a failure here.
            if (!result.error && !response.isSuccess())
                result.error = HttpError{HttpError::Code::HttpStatus, "the storage answered with status " +
                                                                          std::to_string(response.status)};
            if (auto task = weak.lock())
                task->status =
                    result.error ? StorageUploadTask::Status::Failure : StorageUploadTask::Status::Success;
            if (completion)
                completion(std::move(result));
        },
        std::move(options));
    return StorageUploadTask(shared);
}

// The path is tried as it is first, so "a%20b" is not encoded a second time; "a b" fails that
// check and is then encoded. The base address is never encoded.
std::optional<std::string> CloudStorage::publicURL(std::string_view path) const {
    std::string joined = m_publicBaseURL + std::string(path);
    if (isValidHttpURL(joined))
        return joined;
    joined = m_publicBaseURL + core::percentEncode(path, core::PercentEncodingSet::QueryAllowed);
    if (isValidHttpURL(joined))
        return joined;
    return std::nullopt;
}

HttpTask CloudStorage::download(std::string_view path, HttpClient::Completion completion,
                                HttpClient::CallOptions options, std::uint64_t maxBytes) {
    auto address = publicURL(path);
    if (!address) {
        failLater(options.queue, [completion = std::move(completion)] {
            HttpResponse response;
            response.error = HttpError{HttpError::Code::InvalidRequest, "the path forms no address"};
            if (completion)
                completion(std::move(response));
        });
        return {};
    }
    auto request = HttpRequest::get(*address);
    // Zero keeps the request's own default limit.
    if (maxBytes > 0)
        request.maxResponseBytes = maxBytes;
    request.sameOriginRedirectsOnly = true;
    request.lowSpeedBytesPerSecond = m_downloadPace.lowSpeedBytesPerSecond;
    request.lowSpeedWindowSeconds = m_downloadPace.lowSpeedWindowSeconds;
    return m_client.download(std::move(request), std::nullopt, std::move(completion), std::move(options));
}

} // namespace net
