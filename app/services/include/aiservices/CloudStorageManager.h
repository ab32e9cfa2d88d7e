#pragma once

#include <aiservices/CloudStorageState.h>

#include <net/HttpTask.h>
#include <net/StorageUploadTask.h>

#include <core/DispatchWorkItem.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {
class CloudStorage;
}

namespace aiservices {

// What one storage download brought back.
struct CloudStorageFile {
    // The downloaded object in a temporary file, which belongs to the receiver; none when the storage
    // answered without the object (a non-2xx reply: the result is not there yet) or it was too large.
    std::optional<std::filesystem::path> path;
    // The object is larger than maxDownloadBytes.
    bool tooLarge{false};
};

// The storage transfers of one AI client: uploads under a dated object name with an upload time-out,
// downloads of one or several objects from the bucket's public address, and cancellation of all of it.
// Held by std::shared_ptr (completions hold it weakly). Any thread.
class CloudStorageManager : public std::enable_shared_from_this<CloudStorageManager> {
public:
    using UploadCompletion = std::function<void(std::optional<std::string> path, CloudStorageState state)>;
    using DownloadCompletion = std::function<void(CloudStorageFile file, CloudStorageState state)>;
    // `urlStrings`: the addresses that answered, in the order of `paths`, then the others in that order;
    // entry i of `files` belongs to entry i of `urlStrings`.
    using DownloadAllCompletion = std::function<void(std::vector<std::string> urlStrings,
                                                     std::vector<CloudStorageFile> files, bool wasCancelled)>;

    // Results larger than this are refused without being kept.
    static constexpr std::uint64_t maxDownloadBytes = 32ull << 20;

    // `uploadDir` ends in "/"; `uploadTimeoutInterval` in seconds of the run loop's clock. Without a
    // storage, net::CloudStorage::shared(); a given one must outlive the manager.
    CloudStorageManager(std::string uploadDir, double uploadTimeoutInterval,
                        net::CloudStorage* storage = nullptr);
    virtual ~CloudStorageManager();
    CloudStorageManager(const CloudStorageManager&) = delete;
    CloudStorageManager& operator=(const CloudStorageManager&) = delete;

    // Stops the upload and every download; they report `cancelled` (downloadAll: wasCancelled).
    virtual void cancel();

    // Stores `data` as uploadDir + the device's date ("yyyy-MM-dd") + "/" + `fileName` with the content
    // type and the metadata entry "contentType". `complete` runs once on the main queue: the object name
    // and `done`, or `timeout` (the transfer or the upload time-out), `cancelled` (cancel()) or `failed`.
    virtual void upload(std::string data, const std::string& fileName, const std::string& contentType,
                        UploadCompletion complete);

    // Downloads `path` from the public address. `complete` runs once on the main queue: `done` with the
    // file (no file when the storage answered without the object or it was too large), `timeout`,
    // `cancelled` or `failed`; at once on the calling thread with `cancelled` when the path forms no
    // address.
    virtual void download(const std::string& path, DownloadCompletion complete);

    // Downloads every path at once. `complete` runs once on the main queue; at once on the calling
    // thread, with nothing, when no path forms an address.
    virtual void downloadAll(const std::vector<std::string>& paths, DownloadAllCompletion complete);

    // The public address of `path`, or none.
    std::optional<std::string> address(std::string_view path) const;
    // The object name an upload of `fileName` gets now.
    std::string objectName(std::string_view fileName) const;

    const std::string& uploadDir() const { return m_uploadDir; }
    double uploadTimeoutInterval() const { return m_uploadTimeoutInterval; }

private:
    net::CloudStorage& storage() const;

    std::string m_uploadDir;
    double m_uploadTimeoutInterval;
    net::CloudStorage* m_storage;

    // Guards what the jobs' threads, the main queue and cancel() share.
    mutable std::mutex m_mutex;
    std::vector<net::HttpTask> m_downloadTasks;
    std::optional<net::StorageUploadTask> m_uploadTask;
    net::HttpTask m_downloadTask;
    std::optional<core::DispatchWorkItem> m_workItem;
    // Counts cancel() calls, so a transfer being started while cancel() runs is ended once stored.
    std::uint64_t m_cancelCount{0};
};

} // namespace aiservices
