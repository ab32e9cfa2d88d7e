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
    ImageDiskCache(std::filesystem::path folder, std::uint64_t byteLimit, double maxAgeSeconds);
    // Waits for the writes already given.
    ~ImageDiskCache();
    ImageDiskCache(const ImageDiskCache&) = delete;
    ImageDiskCache& operator=(const ImageDiskCache&) = delete;

    std::optional<std::string> data(const std::string& key) const;
    bool contains(const std::string& key) const;
    void store(const std::string& key, std::string bytes);
    void remove(const std::string& key);
    void clear();

    // Removes expired files, then the oldest until the folder fits the byte limit; waits for it.
    void trim();
    void waitForPendingWrites() const;

    std::filesystem::path path(const std::string& key) const;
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
    std::uint64_t m_approximateBytes{0};
};

} // namespace net
