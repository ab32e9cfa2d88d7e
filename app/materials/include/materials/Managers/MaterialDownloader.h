#pragma once

#include <materials/Managers/MaterialDownloading.h>

#include <core/Expected.h>
#include <core/URL.h>
#include <core/ZipArchive.h>

#include <net/HttpOwner.h>
#include <net/HttpTask.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {
class HttpClient;
struct HttpProgress;
struct HttpRequest;
struct HttpResponse;
} // namespace net

namespace materials {

// Fetches the downloadable materials: a queue of package downloads per user (each user creates its own
// instance and is its delegate), one-shot downloads of the resource lists, and the unpacking and
// deciphering of packages.
//
// Every file lands under the documents folder: a relative resource path at that same path, a full
// address at its path. Paths go through core::safeJoin, so one that would escape the documents folder
// ("..", "%2E%2E", a symbolic link) is refused, as are addresses other than https (plain http only to a
// loopback address). A transfer lands in a temporary file beside its target and replaces the target only
// when the whole 2xx body arrived; anything else is a failure and leaves the target as it was.
//
// Instances: main thread only. The class-level operations: any thread (they block it while they unpack).
class MaterialDownloader final : public MaterialDownloading,
                                 public std::enable_shared_from_this<MaterialDownloader> {
    struct Token {};

public:
    // Where a download goes: the address asked for and the local file it lands in.
    struct Request {
        core::URL url;
        std::filesystem::path file;
    };
    // Success, or why the list was not replaced: "unreachable" (no reply: the host's name did not
    // resolve, the connection or the transfer failed or timed out), "network" (the reply was not 2xx or
    // broke off otherwise; the message gives the HTTP status), "refused" (the address, or a body `accept`
    // turned down), "io" (the copy could not be put in place).
    using Completion = std::function<void(const core::Expected<void>& result)>;
    // Judges a downloaded body before it replaces the local copy.
    using Acceptance = std::function<bool(const std::string& body)>;

    static std::shared_ptr<MaterialDownloader> create();
    // With another HTTP client, which must outlive the downloader.
    static std::shared_ptr<MaterialDownloader> create(net::HttpClient& client);
    MaterialDownloader(Token, net::HttpClient& client);
    // Ends this queue's running transfer; no report follows.
    ~MaterialDownloader() override;
    MaterialDownloader(const MaterialDownloader&) = delete;
    MaterialDownloader& operator=(const MaterialDownloader&) = delete;

    std::shared_ptr<MaterialDownloaderDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MaterialDownloaderDelegate> delegate) override {
        m_delegate = std::move(delegate);
    }
    std::optional<core::URL> download(std::string_view pathOrURL) override;
    void cancelDownloads() override;
    const std::vector<core::URL>& taskList() const override { return m_taskList; }
    bool isDownloading() const override { return static_cast<bool>(m_currentDownloadTask); }
    core::Expected<std::string> decryptPackage(std::string_view path) const override;
    core::Expected<void> unzipTemplate(const std::filesystem::path& package,
                                       const std::filesystem::path& folder) const override;

    // The user's documents folder.
    static std::optional<std::filesystem::path> documentsURL();
    // A relative resource path (one leading "/" dropped, percent-escapes decoded once) under the
    // documents folder; nothing when it would leave the folder.
    static std::optional<std::filesystem::path> localURL(std::string_view path);
    // True when something exists at localURL(path).
    static bool isDownloaded(std::string_view path);
    // The local mirror of a resource path or of a full "http://" or "https://" address (its path).
    static std::optional<std::filesystem::path> localFileURL(std::string_view pathOrURL);
    // The address of a resource path (after the resource host; one leading "/" dropped) or of a full
    // "http://" or "https://" address (percent-encoded when it does not parse as it is), and the file it
    // lands in. Nothing when no address forms, the address is not https (or http to a loopback address),
    // or the file would leave the documents folder ("bad-address" or "refused"; why is also logged).
    static core::Expected<Request> resolve(std::string_view pathOrURL);

    // One-shot download of `url` into `destination`, for the resource lists: no queue, no delegate, no
    // host switch. Without a URL nothing happens and `completion` is never called. Otherwise
    // `completion` (optional) runs on the main queue with success only when a 2xx reply arrived whole
    // and passed `accept` (when given); only then is `destination` replaced, atomically. A failure is
    // also logged. Caches are never used: the request asks for a fresh copy.
    static void downloadFile(const std::optional<core::URL>& url, const std::filesystem::path& destination,
                             Completion completion = {}, Acceptance accept = {});
    static void downloadFile(net::HttpClient& client, const std::optional<core::URL>& url,
                             const std::filesystem::path& destination, Completion completion = {},
                             Acceptance accept = {});
    // The request downloadFile sends: no reply longer than ListLimits::kMaxBytes is taken.
    static net::HttpRequest fileRequest(const core::URL& url);

    // Replaces `folder` with the archive's entries, within `limits` (a template unpacks within
    // PackageLimits::forTemplate()). Fails (leaving no folder) with "not-found", "unknown-format" (not a
    // readable archive) or "refused" (a hostile or oversized entry, or more than the limits allow).
    static core::Expected<void> unzip(const std::filesystem::path& archive,
                                      const std::filesystem::path& folder,
                                      const core::ZipArchive::Limits& limits = {});
    // One entry of a template package unpacked in `folder` (`entry` relative to it): a folder is
    // remembered in `rememberedDirectory`; a ".json" file is copied to "default.json"; any other file is
    // deciphered into the top level of `folder` under its own name. Unreadable entries are skipped.
    static void decryptTemplateData(std::string_view entry, const std::filesystem::path& folder,
                                    std::optional<std::filesystem::path>& rememberedDirectory);

private:
    void startDownload(const core::URL& url);
    void transferProgressed(const core::URL& url, const net::HttpProgress& progress);
    void transferEnded(const core::URL& url, const net::HttpResponse& response);
    void removeFromTaskList(const core::URL& url);
    void startNext();

    net::HttpClient* m_client;
    net::HttpOwner m_owner;
    std::weak_ptr<MaterialDownloaderDelegate> m_delegate;
    std::vector<core::URL> m_taskList;
    // Where each queued address lands, by its absolute string.
    std::map<std::string, std::filesystem::path> m_files;
    net::HttpTask m_currentDownloadTask;
};

} // namespace materials
