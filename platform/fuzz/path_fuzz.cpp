// ZIP extraction and safeJoin: whatever the input, nothing may land outside the destination.
#include "PlatformFuzz.h"

#include <core/FileManager.h>
#include <core/SafeJoin.h>
#include <core/ZipArchive.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// A fresh folder for one run, removed afterwards.
class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "corvane-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs this writable copy, which afterwards
        // holds the folder's real name.
        if (!::mkdtemp(pattern.data()))
            abort();
        m_path = pattern;
    }
    ~Scratch() {
        // With an error_code, a failed removal is not thrown; an exception leaving a destructor
        // would end the process.
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Compares names only and follows no links. With base /t/a, the path /t/a/../ab normalizes to
// /t/ab, whose relative form ../ab starts with ".." and fails, although the two strings share a
// prefix. The base itself (".") fails too, as does an empty result, which means there is no
// relative form.
bool lexicallyWithin(const fs::path& path, const fs::path& base) {
    auto relative = path.lexically_normal().lexically_relative(base.lexically_normal());
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

} // namespace

int fuzz_zip_extract(const uint8_t* data, size_t size) {
    Scratch scratch;
    const fs::path archiveFile = scratch.path() / "in.zip";
    if (!core::FileManager::writeAtomically(archiveFile, {reinterpret_cast<const char*>(data), size}))
        abort();
    auto archive = core::ZipArchive::open(archiveFile);
    if (!archive)
        return 0;
    for (const auto& entry : archive->entries())
        archive->read(entry.name, 1 << 16);
    const fs::path destination = scratch.path() / "out";
    core::ZipArchive::Limits limits;
    limits.maxEntrySize = 1 << 20;
    limits.maxTotalSize = 4 << 20;
    limits.maxEntries = 256;
    const bool extracted = bool(archive->extractAll(destination, limits));
    // Beside the archive there may only be the destination, and nothing staged may be left.
    for (const auto& item : fs::directory_iterator(scratch.path())) {
        // The iterator yields scratch.path() / name, the way both paths were built, so a plain
        // comparison is enough.
        if (item.path() != archiveFile && item.path() != destination)
            abort();
    }
    if (!extracted && fs::exists(destination))
        abort(); // a failed extraction into a new folder leaves nothing behind
    if (fs::exists(destination)) {
        // By default this iterator does not descend into linked folders, so a link turns up here
        // as an entry of its own.
        for (const auto& item : fs::recursive_directory_iterator(destination)) {
            if (item.is_symlink())
                abort();
        }
    }
    return 0;
}

int fuzz_safe_join(const uint8_t* data, size_t size) {
    static const Scratch base;
    const std::string_view relative(reinterpret_cast<const char*>(data), size);
    for (auto mode : {core::PathText::PercentEncoded, core::PathText::AsWritten}) {
        // A join without a value is a refusal and passes in either mode.
        if (auto joined = core::safeJoin(base.path(), relative, mode);
            joined && !lexicallyWithin(*joined, base.path()))
            abort();
    }
    return 0;
}
