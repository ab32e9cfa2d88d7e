#pragma once

#include <net/HttpClient.h>
#include <net/StorageMetadata.h>
#include <net/StorageUploadTask.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// A bucket of objects behind two HTTP addresses: uploads are PUT to the storage address followed by
// the object name, and objects are read from the public base address followed by their name.
class CloudStorage {
public:
    struct UploadResult {
        std::string objectName;
        StorageMetadata metadata;
        // Set when the upload did not succeed: Cancelled, TimedOut, InvalidRequest (a refused object
        // name), HttpStatus (the storage answered with a non-2xx status, kept in `status`), Transport.
        std::optional<HttpError> error;
        long status{0};
    };
    using UploadCompletion = std::function<void(UploadResult)>;

    // The program's bucket: the addresses of NetworkSettings::current() over the shared HTTP client.
    static CloudStorage& shared();

    CloudStorage(std::string storageURL, std::string publicBaseURL, HttpClient& client);

    // Stores `data` under `objectName` with the metadata's content type and custom fields. The name's
    // path segments are percent-encoded; names that are empty, start with "/", or hold empty, "." or
    // ".." segments, backslashes or control characters are refused without a request. The completion
    // runs once on the options' queue (main by default).
    StorageUploadTask upload(std::string objectName, std::string data, StorageMetadata metadata,
                             UploadCompletion completion, HttpClient::CallOptions options = {});

    // The public address of an object path: the base followed by the path when that is a valid URL,
    // else followed by the path percent-encoded for a URL query, else nothing.
    std::optional<std::string> publicURL(std::string_view path) const;

    // Downloads the object at `path` from the public address into a new temporary file (see
    // HttpClient::download). Objects are served from that address itself: a redirect to another origin
    // fails with RedirectRefused. A path without an address completes with InvalidRequest. `maxBytes` caps
    // the object's size (a longer one fails with TooLarge and leaves no file); 0 keeps the request's default.
    HttpTask download(std::string_view path, HttpClient::Completion completion,
                      HttpClient::CallOptions options = {}, std::uint64_t maxBytes = 0);

    // The low-speed limit of object downloads (see HttpRequest): a storage that drips an object slower
    // than this fails the download with TimedOut. Set before the first download.
    struct DownloadPace {
        std::uint64_t lowSpeedBytesPerSecond{100};
        double lowSpeedWindowSeconds{30};
    };
    void setDownloadPace(DownloadPace pace) { m_downloadPace = pace; }

    const std::string& storageURL() const { return m_storageURL; }
    const std::string& publicBaseURL() const { return m_publicBaseURL; }

private:
    std::string m_storageURL;
    std::string m_publicBaseURL;
    HttpClient& m_client;
    DownloadPace m_downloadPace;
};

} // namespace net
