#include <net/ImageDiskCache.h>

#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/Md5.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace net {

namespace fs = std::filesystem;

ImageDiskCache::ImageDiskCache(fs::path folder, std::uint64_t byteLimit, double maxAgeSeconds)
    : m_folder(std::move(folder)), m_byteLimit(byteLimit), m_maxAge(maxAgeSeconds),
      m_writer("net.imagecache.disk") {
    m_writer.async([this] {
        core::FileManager::createDirectory(m_folder);
        trimNow();
    });
}

ImageDiskCache::~ImageDiskCache() {
    waitForPendingWrites();
}

fs::path ImageDiskCache::path(const std::string& key) const {
    return m_folder / core::Md5::hex(key);
}

std::optional<std::string> ImageDiskCache::data(const std::string& key) const {
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_pending.find(key); found != m_pending.end())
            return found->second;
    }
    return core::FileManager::readFile(path(key));
}

bool ImageDiskCache::contains(const std::string& key) const {
    {
        std::lock_guard lock(m_mutex);
        if (m_pending.count(key))
            return true;
    }
    std::error_code code;
    return fs::is_regular_file(path(key), code);
}

void ImageDiskCache::store(const std::string& key, std::string bytes) {
    bool overLimit = false;
    {
        std::lock_guard lock(m_mutex);
        m_approximateBytes += bytes.size();
        overLimit = m_approximateBytes > m_byteLimit;
        m_pending[key] = std::move(bytes);
    }
    m_writer.async([this, key, overLimit] {
        std::string bytes;
        {
            std::lock_guard lock(m_mutex);
            auto found = m_pending.find(key);
            if (found == m_pending.end())
                return;
            bytes = found->second;
        }
        core::FileManager::createDirectory(m_folder);
        if (!core::FileManager::writeAtomically(path(key), bytes))
            core::Logger::error("image cache: a file could not be written");
        {
            std::lock_guard lock(m_mutex);
            // A newer store of the same key keeps its own pending bytes.
            if (auto found = m_pending.find(key); found != m_pending.end() && found->second == bytes)
                m_pending.erase(found);
        }
        if (overLimit)
            trimNow();
    });
}

void ImageDiskCache::remove(const std::string& key) {
    {
        std::lock_guard lock(m_mutex);
        m_pending.erase(key);
    }
    m_writer.sync([this, &key] {
        std::error_code code;
        fs::remove(path(key), code);
    });
}

void ImageDiskCache::clear() {
    {
        std::lock_guard lock(m_mutex);
        m_pending.clear();
        m_approximateBytes = 0;
    }
    m_writer.sync([this] {
        std::error_code code;
        for (const auto& entry : fs::directory_iterator(m_folder, code))
            fs::remove_all(entry.path(), code);
    });
}

void ImageDiskCache::trim() {
    m_writer.sync([this] { trimNow(); });
}

void ImageDiskCache::waitForPendingWrites() const {
    m_writer.sync([] {});
}

// On the writer.
void ImageDiskCache::trimNow() {
    struct File {
        fs::path path;
        fs::file_time_type written;
        std::uint64_t size;
    };
    std::vector<File> files;
    std::error_code code;
    auto now = fs::file_time_type::clock::now();
    auto maxAge =
        std::chrono::duration_cast<fs::file_time_type::duration>(std::chrono::duration<double>(m_maxAge));
    for (const auto& entry : fs::directory_iterator(m_folder, code)) {
        std::error_code entryCode;
        if (!entry.is_regular_file(entryCode))
            continue;
        auto written = entry.last_write_time(entryCode);
        auto size = entry.file_size(entryCode);
        if (entryCode)
            continue;
        if (now - written > maxAge) {
            fs::remove(entry.path(), entryCode);
            continue;
        }
        files.push_back(File{entry.path(), written, size});
    }
    std::uint64_t total = 0;
    for (const auto& file : files)
        total += file.size;
    if (total > m_byteLimit) {
        // Down to half the limit, so the next trim is some writes away.
        std::sort(files.begin(), files.end(),
                  [](const File& a, const File& b) { return a.written < b.written; });
        for (const auto& file : files) {
            if (total <= m_byteLimit / 2)
                break;
            std::error_code removeCode;
            if (fs::remove(file.path, removeCode))
                total -= file.size;
        }
    }
    std::lock_guard lock(m_mutex);
    m_approximateBytes = total;
}

} // namespace net
