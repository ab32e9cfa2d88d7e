#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Reads ZIP archives (over libzip). Every read checks the entry's CRC. Extraction is safe against hostile
// archives: entry names are file names as written (never percent-decoded) and go through safeJoin() (so
// absolute paths, ".." and symbolic links on the way are refused), symbolic-link and encrypted entries
// are refused, and sizes and counts are limited, counting the bytes actually inflated rather than
// trusting the directory.
// One archive object is used by one thread at a time.
class ZipArchive {
public:
    struct Entry {
        std::string name;
        std::uint64_t size{0};
        bool isDirectory{false};
        bool isSymlink{false};
        bool isEncrypted{false};
    };

    static constexpr std::uint64_t kDefaultMaxEntrySize = 256ull << 20;

    struct Limits {
        std::uint64_t maxEntrySize{kDefaultMaxEntrySize};
        std::uint64_t maxTotalSize{1ull << 30};
        std::size_t maxEntries{10000};
        // What the entries may hold in all, as a multiple of the archive file's own size (0: no such
        // bound): a package of a kind whose content barely compresses has no use for an archive that
        // inflates a thousandfold.
        double maxExpansion{0};
    };

    struct ExtractResult {
        bool ok{false};
        // Why extraction stopped; empty on success.
        std::string error;
        explicit operator bool() const { return ok; }
    };

    // Nothing when the file is missing or is not a consistent ZIP archive.
    static std::optional<ZipArchive> open(const std::filesystem::path& file);

    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ~ZipArchive();

    const std::vector<Entry>& entries() const { return m_entries; }

    // The bytes of the entry called `name`; nothing when missing, larger than `maxSize`, encrypted or
    // corrupt (CRC mismatch).
    std::optional<std::string> read(std::string_view name,
                                    std::uint64_t maxSize = kDefaultMaxEntrySize) const;

    // Extracts every entry below `destination` (created when missing), replacing files already there.
    // Every entry is checked (names, and the sizes the directory declares against the limits: an archive
    // that would unpack too much is refused before anything is written), then the whole archive is
    // inflated into a private staging folder beside `destination`; only then are entries moved into
    // place, an existing file being replaced only by a complete new one. On failure the destination is
    // left as it was: replaced files restored, new files and the folders extraction created removed.
    // A few system calls an entry: each name is joined once, and each folder looked at or made once.
    ExtractResult extractAll(const std::filesystem::path& destination, const Limits& limits) const;
    // With the default limits.
    ExtractResult extractAll(const std::filesystem::path& destination) const;

private:
    struct Handle;
    explicit ZipArchive(std::unique_ptr<Handle> handle);

    std::unique_ptr<Handle> m_handle;
    std::vector<Entry> m_entries;
    // Bytes of the archive file.
    std::uint64_t m_fileSize{0};
};

} // namespace core
