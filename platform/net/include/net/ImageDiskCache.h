#pragma once

#include <core/DispatchQueue.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace net {

// Encoded image files by key, one file per key in one folder, named by the key's MD5 digest. Reads
// are synchronous; writes go to the folder in the background (one serial writer, each file replaced
// atomically), and a key written a moment ago reads back at once. Files older than the maximum age,
// and the least recently written beyond the byte limit, are removed by trim(), which runs at start and
// whenever the folder may have grown past the limit. Any thread.
class ImageDiskCache {
public:
    // What the server said about a stored file, for asking it again later: the validators and the
    // caching rule it was sent with, and when it was stored or last confirmed (seconds of the system
    // clock since the epoch).
    struct CacheHeaders {
        std::optional<std::string> etag;
        std::optional<std::string> lastModified;
        std::optional<std::string> cacheControl;
        double storedAt{0};
    };

    ImageDiskCache(std::filesystem::path folder, std::uint64_t byteLimit, double maxAgeSeconds);
    // Waits for the writes already given.
    ~ImageDiskCache();
    ImageDiskCache(const ImageDiskCache&) = delete;
    ImageDiskCache& operator=(const ImageDiskCache&) = delete;

    std::optional<std::string> data(const std::string& key) const;
    bool contains(const std::string& key) const;
    void store(const std::string& key, std::string bytes);
    // Stores the file with the server's headers beside it (replacing both).
    void store(const std::string& key, std::string bytes, CacheHeaders headers);
    // The headers stored with the file; nothing when there are none.
    std::optional<CacheHeaders> cacheHeaders(const std::string& key) const;
    // Replaces only the headers (a server confirmed the file).
    void storeCacheHeaders(const std::string& key, CacheHeaders headers);
    void remove(const std::string& key);
    void clear();

    // Removes expired files, then the oldest until the folder fits the byte limit; waits for it.
    void trim();
    void waitForPendingWrites() const;

    std::filesystem::path path(const std::string& key) const;
    // The file beside it that holds its headers.
    std::filesystem::path headersPath(const std::string& key) const;
    const std::filesystem::path& folder() const { return m_folder; }

private:
    void trimNow();

    const std::filesystem::path m_folder;
    const std::uint64_t m_byteLimit;
    const double m_maxAge;
    core::DispatchQueue m_writer;

    mutable std::mutex m_mutex;
    // Written-but-not-yet-on-disk bytes by key.
    std::map<std::string, std::string> m_pending;
    std::map<std::string, CacheHeaders> m_pendingHeaders;
    std::uint64_t m_approximateBytes{0};
};

} // namespace net
