#include <core/ZipArchive.h>

#include <core/FileManager.h>
#include <core/SafeJoin.h>

#include "WriteAll.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>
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
    std::error_code sizeError;
    archive.m_fileSize = fs::file_size(file, sizeError);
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

namespace {

// What an extraction changed in the destination, so that a failure can put everything back: folders it
// created, files it moved in, and the files those replaced (kept in the staging folder until the end).
class Placement {
public:
    explicit Placement(fs::path replacedFolder) : m_replacedFolder(std::move(replacedFolder)) {}

    // Makes sure `folder` is a folder, creating it and any missing folders above it and remembering
    // each one it made; each folder is looked at once.
    bool createFolder(const fs::path& folder) {
        if (folder.empty() || m_folders.contains(folder.native()))
            return true;
        std::error_code error;
        auto status = fs::symlink_status(folder, error);
        if (fs::is_directory(status)) {
            m_folders.insert(folder.native());
            return true;
        }
        if (fs::exists(status))
            return false; // a file or link where a folder has to go
        if (folder != folder.parent_path() && !createFolder(folder.parent_path()))
            return false;
        if (::mkdir(folder.c_str(), 0755) != 0)
            return false;
        m_createdFolders.push_back(folder);
        m_folders.insert(folder.native());
        return true;
    }

    // Moves the complete file `staged` to `target`. A file already at `target` is replaced in one step and
    // kept aside until commit() (a hard link to it, or the file itself where links are not possible).
    bool moveFile(const fs::path& staged, const fs::path& target) {
        std::error_code error;
        auto status = fs::symlink_status(target, error);
        std::optional<fs::path> kept;
        if (fs::exists(status)) {
            if (!fs::is_regular_file(status))
                return false;
            kept = m_replacedFolder / std::to_string(m_moves.size());
            if (::link(target.c_str(), kept->c_str()) != 0 && ::rename(target.c_str(), kept->c_str()) != 0)
                return false;
        }
        if (::rename(staged.c_str(), target.c_str()) != 0) {
            if (kept && !fs::exists(fs::symlink_status(target, error)))
                ::rename(kept->c_str(), target.c_str());
            return false;
        }
        m_moves.push_back({target, std::move(kept)});
        return true;
    }

    // Puts the destination back as it was: replaced files restored, new files and folders removed.
    void undo() {
        std::error_code error;
        for (auto it = m_moves.rbegin(); it != m_moves.rend(); ++it) {
            if (it->kept)
                ::rename(it->kept->c_str(), it->target.c_str());
            else
                fs::remove(it->target, error);
        }
        m_moves.clear();
        for (auto it = m_createdFolders.rbegin(); it != m_createdFolders.rend(); ++it)
            fs::remove(*it, error); // only when empty: a folder someone else filled meanwhile stays
        m_createdFolders.clear();
        m_folders.clear();
    }

private:
    struct Move {
        fs::path target;
        std::optional<fs::path> kept;
    };
    fs::path m_replacedFolder;
    std::vector<fs::path> m_createdFolders;
    // Folders known to be folders now: made here, or found so.
    std::unordered_set<std::string> m_folders;
    std::vector<Move> m_moves;
};

// A private folder beside the destination (same file system, so entries move in by rename), removed
// with everything in it when the extraction ends either way.
class StagingFolder {
public:
    static std::optional<StagingFolder> create(const fs::path& besides) {
        std::string pattern = (besides / ".unzip-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return std::nullopt;
        StagingFolder folder{fs::path(pattern)};
        std::error_code error;
        if (!fs::create_directory(folder.entries(), error) || !fs::create_directory(folder.replaced(), error))
            return std::nullopt;
        return folder;
    }
    StagingFolder(StagingFolder&& other) noexcept
        : m_path(std::exchange(other.m_path, {})), m_made(std::move(other.m_made)) {}
    StagingFolder& operator=(StagingFolder&&) = delete;
    ~StagingFolder() {
        std::error_code error;
        if (!m_path.empty())
            fs::remove_all(m_path, error);
    }

    fs::path entries() const { return m_path / "entries"; }
    fs::path replaced() const { return m_path / "replaced"; }

    // Makes the folder `relative` (and those above it) below entries(), each one once.
    bool makeFolder(const fs::path& relative) {
        if (relative.empty() || m_made.contains(relative.native()))
            return true;
        if (!makeFolder(relative.parent_path()))
            return false;
        if (::mkdir((entries() / relative).c_str(), 0755) != 0)
            return false;
        m_made.insert(relative.native());
        return true;
    }

private:
    explicit StagingFolder(fs::path path) : m_path(std::move(path)) {}
    fs::path m_path;
    std::unordered_set<std::string> m_made;
};

// The first of the entries' relative paths that would have to be both a file and a folder ("a" and
// "a/b"), if any: the staging folder could hold only one of them.
std::optional<std::size_t> fileAndFolder(const std::vector<fs::path>& paths,
                                         const std::vector<bool>& folders) {
    // Every folder the entries need; with a folder, all those above it too.
    std::unordered_set<std::string> needFolders;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        fs::path folder = folders[i] ? paths[i] : paths[i].parent_path();
        for (; !folder.empty() && needFolders.insert(folder.native()).second; folder = folder.parent_path()) {
        }
    }
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!folders[i] && needFolders.contains(paths[i].native()))
            return i;
    return std::nullopt;
}

} // namespace

ZipArchive::ExtractResult ZipArchive::extractAll(const fs::path& folder, const Limits& limits) const {
    auto fail = [](std::string why) { return ExtractResult{false, std::move(why)}; };
    // "dir/" names the same folder as "dir"; its staging folder goes beside it, not inside it.
    const fs::path destination = folder.has_filename() ? folder : folder.parent_path();

    if (m_entries.size() > limits.maxEntries)
        return fail("too many entries");

    // Check everything before writing anything, the sizes first: they cost no system call. Names are file
    // names as written, never percent-decoded.
    std::uint64_t allowed = limits.maxTotalSize;
    bool byExpansion = false;
    if (limits.maxExpansion > 0 && limits.maxExpansion * double(m_fileSize) < double(allowed)) {
        allowed = std::uint64_t(limits.maxExpansion * double(m_fileSize));
        byExpansion = true;
    }
    std::uint64_t declaredTotal = 0;
    std::vector<std::string_view> names;
    names.reserve(m_entries.size());
    for (auto& entry : m_entries) {
        if (entry.isSymlink)
            return fail("symbolic link entry: " + entry.name);
        if (entry.isEncrypted)
            return fail("encrypted entry: " + entry.name);
        if (entry.size > limits.maxEntrySize)
            return fail("entry too large: " + entry.name);
        declaredTotal += entry.size;
        if (declaredTotal > allowed)
            return fail(byExpansion ? "archive too large for its size: it would unpack more than " +
                                          std::to_string(limits.maxExpansion) + " times its " +
                                          std::to_string(m_fileSize) + " bytes"
                                    : "archive too large");
        names.push_back(entry.name);
    }
    const auto targets = safeJoinAll(destination, names, PathText::AsWritten);
    std::vector<fs::path> relativePaths;
    std::vector<bool> folders;
    relativePaths.reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (!targets[i])
            return fail("unsafe entry name: " + m_entries[i].name);
        relativePaths.push_back(targets[i]->lexically_relative(destination));
        folders.push_back(m_entries[i].isDirectory);
    }
    if (auto clash = fileAndFolder(relativePaths, folders))
        return fail("cannot write " + m_entries[*clash].name + ": a folder of the archive has its name");

    const fs::path absoluteDestination = fs::absolute(destination).lexically_normal();
    auto staging = StagingFolder::create(absoluteDestination.parent_path());
    if (!staging)
        return fail("cannot create a staging folder beside " + destination.string());
    Placement placement(staging->replaced());
    auto undo = [&](std::string why) {
        placement.undo();
        return ExtractResult{false, std::move(why)};
    };
    if (!placement.createFolder(destination))
        return undo("cannot create " + destination.string());

    // Inflate the files into the staging folder; the destination is untouched until they all inflated
    // with the right sizes and checksums. Folders need nothing staged.
    std::uint64_t total = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        if (entry.isDirectory)
            continue;
        const fs::path staged = staging->entries() / relativePaths[i];
        if (!staging->makeFolder(relativePaths[i].parent_path()))
            return undo("cannot write " + entry.name);
        int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return undo("cannot write " + entry.name);
        std::uint64_t remainingTotal = limits.maxTotalSize - total;
        bool ok = streamEntry(m_handle->archive, i, entry.size, std::min(limits.maxEntrySize, remainingTotal),
                              [&](std::string_view chunk) { return detail::writeAll(fd, chunk); });
        ok = (::fchmod(fd, 0644) == 0) && ok;
        ok = (::close(fd) == 0) && ok;
        if (!ok)
            return undo("corrupt or oversized entry: " + entry.name);
        total += entry.size;
    }

    // Move the entries into place, each name once (a repeated name keeps its last content). The names
    // were joined above; every folder on the way is looked at or made once, never through a link.
    std::unordered_set<std::string> placed;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (!placed.insert(relativePaths[i].native()).second)
            continue;
        const Entry& entry = m_entries[i];
        const fs::path& target = *targets[i];
        if (entry.isDirectory) {
            if (!placement.createFolder(target))
                return undo("cannot create folder for " + entry.name);
            continue;
        }
        if (!placement.createFolder(target.parent_path()))
            return undo("cannot create folder for " + entry.name);
        if (!placement.moveFile(staging->entries() / relativePaths[i], target))
            return undo("cannot write " + entry.name);
    }
    return ExtractResult{true, {}};
}

} // namespace core
