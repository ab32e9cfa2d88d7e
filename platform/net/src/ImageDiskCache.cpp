/*
 * Keeps picture files in a folder, each with an optional companion file of caching headers, under
 * names made from the MD5 of the key. A store goes into an in-memory map first and is written
 * later on the writer queue; readers look in the map before the disk, so they see a stored value
 * at once. The mutex guards the maps and the byte estimate and is not held while files are read or
 * written. The writer's blocks refer to the cache, so the destructor waits for them.
 */
#include <net/ImageDiskCache.h>

#include <core/FileManager.h>
#include <core/Json.h>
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
    // Creating the folder and the first trim are left to the writer, so the constructor does not
    // wait for the disk. That trim also sets the byte estimate from the files already there.
    m_writer.async([this] {
        core::FileManager::createDirectory(m_folder);
        trimNow();
    });
}

ImageDiskCache::~ImageDiskCache() {
    waitForPendingWrites();
}

fs::path ImageDiskCache::path(const std::string& key) const {
    // A key may be an address with slashes or of great length; its hash is always 32 hex digits.
    return m_folder / core::Md5::hex(key);
}

fs::path ImageDiskCache::headersPath(const std::string& key) const {
    return m_folder / (core::Md5::hex(key) + ".headers");
}

namespace {

std::string encodeHeaders(const ImageDiskCache::CacheHeaders& headers) {
    core::json::Json value = core::json::Json::object();
    // Absent headers are left out, and decodeHeaders() reads a missing field back as absent.
    if (headers.etag)
        value["etag"] = *headers.etag;
    if (headers.lastModified)
        value["lastModified"] = *headers.lastModified;
    if (headers.cacheControl)
        value["cacheControl"] = *headers.cacheControl;
    value["storedAt"] = headers.storedAt;
    return value.dump();
}

std::optional<ImageDiskCache::CacheHeaders> decodeHeaders(const std::string& text) {
    auto value = core::json::parse(text);
    // Text that is not a JSON object counts as no headers at all, while a single field of the
    // wrong type only counts as missing.
    if (!value || !value->is_object())
        return std::nullopt;
    ImageDiskCache::CacheHeaders headers;
    auto field = [&](const char* name) -> std::optional<std::string> {
        auto it = value->find(name);
        if (it == value->end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    headers.etag = field("etag");
    headers.lastModified = field("lastModified");
    headers.cacheControl = field("cacheControl");
    if (auto it = value->find("storedAt"); it != value->end() && it->is_number())
        headers.storedAt = it->get<double>();
    return headers;
}

} // namespace

std::optional<std::string> ImageDiskCache::data(const std::string& key) const {
    {
        std::lock_guard lock(m_mutex);
        // A pending value is newer than the file. The writer removes it only after its write, so a
        // reader that misses it here can go on to the file.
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

std::optional<ImageDiskCache::CacheHeaders> ImageDiskCache::cacheHeaders(const std::string& key) const {
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_pendingHeaders.find(key); found != m_pendingHeaders.end())
            return found->second;
    }
    auto text = core::FileManager::readFile(headersPath(key));
    if (!text)
        return std::nullopt;
    return decodeHeaders(*text);
}

void ImageDiskCache::storeCacheHeaders(const std::string& key, CacheHeaders headers) {
    {
        std::lock_guard lock(m_mutex);
        m_pendingHeaders[key] = headers;
    }
    m_writer.async([this, key] {
        std::optional<CacheHeaders> headers;
        {
            std::lock_guard lock(m_mutex);
            auto found = m_pendingHeaders.find(key);
            if (found == m_pendingHeaders.end())
                return;
            // Copied, not taken out, so that readers still find the headers while they are being
            // written.
            headers = found->second;
        }
        core::FileManager::createDirectory(m_folder);
        std::string text = encodeHeaders(*headers);
        if (!core::FileManager::writeAtomically(headersPath(key), text))
            core::Logger::error("image cache: a file could not be written");
        std::lock_guard lock(m_mutex);
        // Headers stored during the write encode to a different text and stay pending for their
        // own block. Equal text means the file already holds them.
        if (auto found = m_pendingHeaders.find(key);
            found != m_pendingHeaders.end() && encodeHeaders(found->second) == text)
            m_pendingHeaders.erase(found);
    });
}

void ImageDiskCache::store(const std::string& key, std::string bytes, CacheHeaders headers) {
    // The headers go first: a reader that finds the new file finds its headers too.
    storeCacheHeaders(key, std::move(headers));
    store(key, std::move(bytes));
}

void ImageDiskCache::store(const std::string& key, std::string bytes) {
    bool overLimit = false;
    {
        std::lock_guard lock(m_mutex);
        // A rewrite of the same key is counted again, so three stores of 10 bytes count as 30.
        // This is only an estimate that decides when to trim; trimNow() replaces it with the real
        // sum.
        m_approximateBytes += bytes.size();
        overLimit = m_approximateBytes > m_byteLimit;
        m_pending[key] = std::move(bytes);
    }
    // The block carries the key and not the bytes, and writes whatever is pending when it runs.
    // After two quick stores of a key, the first block may write the second value, and the second
    // block then finds nothing to do.
    m_writer.async([this, key, overLimit] {
        std::string bytes;
        {
            std::lock_guard lock(m_mutex);
            auto found = m_pending.find(key);
            if (found == m_pending.end())
                return;
            bytes = found->second;
        }
        // The folder may have been deleted since the constructor made it.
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
        // With the pending entries gone, a write still queued finds nothing and returns. A write
        // already running is dealt with by the block below, which comes after it on the writer.
        m_pending.erase(key);
        m_pendingHeaders.erase(key);
    }
    // Waiting here means the files are off the disk on return, and makes it fine to capture the
    // key by reference.
    m_writer.sync([this, &key] {
        std::error_code code;
        fs::remove(path(key), code);
        fs::remove(headersPath(key), code);
    });
}

void ImageDiskCache::clear() {
    {
        std::lock_guard lock(m_mutex);
        m_pending.clear();
        m_pendingHeaders.clear();
        m_approximateBytes = 0;
    }
    m_writer.sync([this] {
        std::error_code code;
        // When the folder cannot be opened, the error code makes the iterator an end iterator and
        // the loop does not run.
        for (const auto& entry : fs::directory_iterator(m_folder, code))
            fs::remove_all(entry.path(), code);
    });
}

void ImageDiskCache::trim() {
    m_writer.sync([this] { trimNow(); });
}

void ImageDiskCache::waitForPendingWrites() const {
    // The writer runs its blocks in order, so this empty one returns once all those queued before
    // it are done.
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
    // Header files are regular files too: they age, count towards the total and are removed on
    // their own.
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
        // Oldest first. With a limit of 100 and files of 60, 30 and 20, the total of 110 is over;
        // removing the 60 leaves 50, which is half the limit, and the loop stops.
        for (const auto& file : files) {
            if (total <= m_byteLimit / 2)
                break;
            std::error_code removeCode;
            // Only a file that was really removed lowers the total.
            if (fs::remove(file.path, removeCode))
                total -= file.size;
        }
    }
    std::lock_guard lock(m_mutex);
    m_approximateBytes = total;
}

} // namespace net
