#include <core/ZipArchive.h>

#include <core/FileManager.h>
#include <core/SafeJoin.h>

#include "WriteAll.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace core {

namespace fs = std::filesystem;

struct ZipArchive::Handle {
    zip_t* archive{nullptr};
    ~Handle() {
        if (archive)
            zip_discard(archive);
    }
};

namespace {

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Streams entry `index` into `sink`, failing on a CRC error, a read error, more than `maxSize` bytes, or
// a length other than the one the directory declares.
template <typename Sink>
bool streamEntry(zip_t* archive, zip_uint64_t index, std::uint64_t declaredSize, std::uint64_t maxSize,
                 Sink&& sink) {
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive, index, 0));
    if (!file)
        return false;
    char buffer[64 * 1024];
    std::uint64_t total = 0;
    for (;;) {
        zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += static_cast<std::uint64_t>(got);
        if (total > maxSize || total > declaredSize)
            return false;
        if (!sink(std::string_view(buffer, static_cast<size_t>(got))))
            return false;
    }
    return total == declaredSize;
}

} // namespace

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

std::optional<ZipArchive> ZipArchive::open(const fs::path& file) {
    int error = 0;
    auto handle = std::make_unique<Handle>();
    handle->archive = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!handle->archive)
        return std::nullopt;

    ZipArchive archive(std::move(handle));
    zip_t* za = archive.m_handle->archive;
    zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0)
        return std::nullopt;
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(za, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            return std::nullopt;
        Entry entry;
        entry.name = stat.name;
        entry.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';
        entry.isEncrypted =
            (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX)
            entry.isSymlink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
        archive.m_entries.push_back(std::move(entry));
    }
    return archive;
}

std::optional<std::string> ZipArchive::read(std::string_view name, std::uint64_t maxSize) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        if (entry.name != name)
            continue;
        if (entry.isEncrypted || entry.isDirectory || entry.size > maxSize)
            return std::nullopt;
        std::string bytes;
        bool ok = streamEntry(m_handle->archive, i, entry.size, maxSize, [&](std::string_view chunk) {
            bytes += chunk;
            return true;
        });
        if (!ok)
            return std::nullopt;
        return bytes;
    }
    return std::nullopt;
}

ZipArchive::ExtractResult ZipArchive::extractAll(const fs::path& destination) const {
    return extractAll(destination, Limits{});
}

ZipArchive::ExtractResult ZipArchive::extractAll(const fs::path& destination, const Limits& limits) const {
    auto fail = [](std::string why) { return ExtractResult{false, std::move(why)}; };

    if (m_entries.size() > limits.maxEntries)
        return fail("too many entries");
    if (!FileManager::createDirectory(destination))
        return fail("cannot create " + destination.string());

    // Check everything before writing anything.
    std::vector<fs::path> targets;
    std::uint64_t declaredTotal = 0;
    for (auto& entry : m_entries) {
        if (entry.isSymlink)
            return fail("symbolic link entry: " + entry.name);
        if (entry.isEncrypted)
            return fail("encrypted entry: " + entry.name);
        if (entry.size > limits.maxEntrySize)
            return fail("entry too large: " + entry.name);
        declaredTotal += entry.size;
        if (declaredTotal > limits.maxTotalSize)
            return fail("archive too large");
        auto target = safeJoin(destination, entry.name);
        if (!target)
            return fail("unsafe entry name: " + entry.name);
        targets.push_back(*target);
    }

    std::vector<fs::path> written;
    auto undo = [&](std::string why) {
        std::error_code error;
        for (auto it = written.rbegin(); it != written.rend(); ++it)
            fs::remove(*it, error);
        return ExtractResult{false, std::move(why)};
    };

    std::uint64_t total = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        const fs::path& target = targets[i];
        // Checked again at write time: an earlier entry may have put something in the way.
        if (!safeJoin(destination, entry.name))
            return undo("unsafe entry name: " + entry.name);
        if (entry.isDirectory) {
            if (!FileManager::createDirectory(target))
                return undo("cannot create folder for " + entry.name);
            continue;
        }
        if (!FileManager::createDirectory(target.parent_path()))
            return undo("cannot create folder for " + entry.name);

        std::string pattern =
            (target.parent_path() / ("." + target.filename().string() + ".part-XXXXXX")).string();
        int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            return undo("cannot write " + entry.name);
        fs::path temporary(pattern);
        std::uint64_t remainingTotal = limits.maxTotalSize - total;
        bool ok = streamEntry(m_handle->archive, i, entry.size, std::min(limits.maxEntrySize, remainingTotal),
                              [&](std::string_view chunk) { return detail::writeAll(fd, chunk); });
        ok = (::fchmod(fd, 0644) == 0) && ok;
        ok = (::close(fd) == 0) && ok;
        if (ok)
            ok = ::rename(temporary.c_str(), target.c_str()) == 0;
        if (!ok) {
            std::error_code error;
            fs::remove(temporary, error);
            return undo("corrupt or oversized entry: " + entry.name);
        }
        written.push_back(target);
        total += entry.size;
    }
    return ExtractResult{true, {}};
}

} // namespace core
