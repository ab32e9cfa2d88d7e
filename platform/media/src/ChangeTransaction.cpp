/*
 * Collects the requests of a change, then applies them by renames within the photo folder.
 * Creating a photo or album makes it under a staging name and returns an identifier built from its
 * device and inode, which a rename does not alter, so the same identifier serves in addAssets and
 * still holds after commit. The first failing request sets m_error, which turns later requests
 * into no-ops and makes commit refuse before touching anything. While commit runs, each rename is
 * logged in m_done, and `committed` tells the lookups, undo and the destructor where a staged item
 * stands.
 */
#include "ChangeTransaction.h"

#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/UUID.h>

#include <gfx/ImageDecoder.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace media::detail {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxNameAttempts = 10'000;

// The existence test and the rename are one step in the kernel, so a file that appears at the last
// moment is not overwritten; errno then is EEXIST, which moveUnder relies on.
bool renameNoReplace(const fs::path& from, const fs::path& to) {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// lstat describes the entry itself, so a symbolic link is identified as a link and not as its
// target.
std::optional<std::string> identifierOfPath(const fs::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return fileIdentifier(info.st_dev, info.st_ino);
}

const char* extensionFor(gfx::ImageDecoder::Type type) {
    switch (type) {
    case gfx::ImageDecoder::Type::Png:
        return ".png";
    case gfx::ImageDecoder::Type::Jpeg:
        return ".jpg";
    case gfx::ImageDecoder::Type::WebP:
        return ".webp";
    case gfx::ImageDecoder::Type::Gif:
        return ".gif";
    case gfx::ImageDecoder::Type::Heic:
        return ".heic";
    case gfx::ImageDecoder::Type::Avif:
        return ".avif";
    default:
        return "";
    }
}

// A name that stays one visible entry of its folder.
bool isPlainName(const std::string& name) {
    // A leading dot would hide the entry, and the same test rules out "." and "..". The limit of
    // 255 counts bytes, as Linux file systems do, not characters.
    return !name.empty() && name.size() <= 255 && name.front() != '.' &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

bool ChangeTransaction::isStagingName(std::string_view name) {
    if (!name.starts_with(kStagingPrefix))
        return false;
    name.remove_prefix(kStagingPrefix.size());
    constexpr std::size_t kUuidLength = 36;
    if (name.size() < kUuidLength)
        return false;
    // The dashes split the UUID 8-4-4-4-12, hence positions 8, 13, 18 and 23. Lower-case hex
    // digits are refused.
    for (std::size_t i = 0; i < kUuidLength; ++i) {
        const char c = name[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    const std::string_view extension = name.substr(kUuidLength);
    return extension.empty() || extension == ".png" || extension == ".jpg" || extension == ".webp" ||
           extension == ".gif";
}

ChangeTransaction::ChangeTransaction(fs::path root, std::shared_ptr<const LibraryIndex> index)
    : m_root(std::move(root)), m_index(std::move(index)) {}

// An empty `committed` means the item still lies under its staging name: commit was not called,
// failed early or was undone. After a successful commit nothing matches. The error code keeps a
// failed removal from throwing out of the destructor.
ChangeTransaction::~ChangeTransaction() {
    std::error_code error;
    for (const auto& staged : m_assets)
        if (staged.committed.empty())
            fs::remove(staged.staged, error);
    for (const auto& staged : m_albums)
        if (staged.committed.empty())
            fs::remove_all(staged.staged, error);
}

// Keeps the first error: it is the cause that commit reports.
void ChangeTransaction::fail(std::string code, std::string message) {
    if (!m_error)
        m_error = core::Error{std::move(code), std::move(message)};
}

std::optional<fs::path> ChangeTransaction::stagingPath(const std::string& extension) {
    std::error_code error;
    fs::create_directories(m_root, error);
    if (error) {
        fail("unwritable-library", "the photo folder " + m_root.string() + " cannot be made");
        return std::nullopt;
    }
    return m_root / (std::string(kStagingPrefix) + core::UUID().uuidString() + extension);
}

std::string ChangeTransaction::createAsset(const fs::path& file) {
    if (m_error)
        return {};
    auto probe = gfx::ImageDecoder::probeFile(file);
    if (!probe) {
        fail("not-an-image", "the file " + file.string() + " is not an image the library can hold");
        return {};
    }
    const std::string extension = extensionFor(probe->type);
    auto staged = stagingPath(extension);
    if (!staged)
        return {};
    std::error_code error;
    // A photo in the library is the user's: it gets a new file's mode, not the private mode its source
    // may have.
    const bool copied = core::FileManager::copyFile(file, *staged, core::FileManager::NewFileAccess::Umask);
    auto identifier = copied ? identifierOfPath(*staged) : std::nullopt;
    // The copy is not in m_assets yet, so the destructor would not find it; whatever was written
    // must be removed here.
    if (!identifier) {
        fs::remove(*staged, error);
        fail("unwritable-library", "the photo " + file.string() + " cannot be copied into the library");
        return {};
    }
    std::string name = file.filename().string();
    if (!isPlainName(name))
        name = "Photo" + extension;
    m_assets.push_back({*identifier, *staged, name, {}});
    return *identifier;
}

std::string ChangeTransaction::createAlbum(const std::string& title) {
    if (m_error)
        return {};
    if (!isPlainName(title) || title == "..") {
        fail("bad-album-title", "\"" + title + "\" cannot name an album");
        return {};
    }
    std::error_code error;
    // symlink_status does not follow links, so a dangling link also counts as taken. This check
    // only reports early: two albums of one title in the same change both pass it, and the second
    // fails in commit.
    if (fs::exists(fs::symlink_status(m_root / title, error))) {
        fail("album-exists", "an album or file named \"" + title + "\" already exists");
        return {};
    }
    auto staged = stagingPath("");
    if (!staged)
        return {};
    fs::create_directory(*staged, error);
    auto identifier = error ? std::nullopt : identifierOfPath(*staged);
    if (!identifier) {
        fail("unwritable-library", "the album \"" + title + "\" cannot be made");
        return {};
    }
    m_albums.push_back({*identifier, *staged, title, {}});
    return *identifier;
}

void ChangeTransaction::addAssets(const std::string& album, std::span<const std::string> assets) {
    if (m_error)
        return;
    const bool everything = album == kAllPhotosIdentifier;
    if (!everything && !albumFolder(album)) {
        fail("unknown-album", "no album has the identifier " + album);
        return;
    }
    // Moves queued before an unknown photo is met stay in m_moves but do no harm, since commit
    // stops at m_error. Photos are checked for "All Photos" too, though nothing is queued for
    // them.
    for (const auto& asset : assets) {
        if (!assetFile(asset)) {
            fail("unknown-asset", "no photo has the identifier " + asset);
            return;
        }
        if (!everything) // every photo is in "All Photos" already
            m_moves.push_back({asset, album});
    }
}

// Staged albums come first because the index does not know them. The answer changes during commit,
// from the staging path to the final one, so ask again after a step instead of keeping the path. A
// null index simply knows no albums.
std::optional<fs::path> ChangeTransaction::albumFolder(const std::string& album) const {
    for (const auto& staged : m_albums)
        if (staged.identifier == album)
            return staged.committed.empty() ? staged.staged : staged.committed;
    if (!m_index)
        return std::nullopt;
    auto found = m_index->albumById.find(album);
    if (found == m_index->albumById.end())
        return std::nullopt;
    return m_root / m_index->albums[found->second].folderName;
}

std::optional<fs::path> ChangeTransaction::assetFile(const std::string& asset) const {
    for (const auto& staged : m_assets)
        if (staged.identifier == asset)
            return staged.committed.empty() ? staged.staged : staged.committed;
    if (!m_index)
        return std::nullopt;
    auto found = m_index->assetById.find(asset);
    if (found == m_index->assetById.end())
        return std::nullopt;
    return m_root / m_index->assets[found->second].relativePath;
}

std::optional<fs::path> ChangeTransaction::moveUnder(const fs::path& from, const fs::path& folder,
                                                     const std::string& name) {
    const fs::path wanted(name);
    const std::string stem = wanted.stem().string();
    const std::string extension = wanted.extension().string();
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const fs::path to = folder / (attempt == 1 ? name : stem + " " + std::to_string(attempt) + extension);
        if (renameNoReplace(from, to)) {
            m_done.push_back({from, to});
            return to;
        }
        // Only a taken name is worth another number; any other error, such as a missing source or
        // a full disk, would repeat at every attempt.
        if (errno != EEXIST)
            break;
    }
    return std::nullopt;
}

void ChangeTransaction::undo() {
    // Newest first: photos must leave a new album before its folder goes back to its staging name,
    // or their logged paths would no longer exist. A photo moved twice also retraces its steps
    // this way.
    for (auto it = m_done.rbegin(); it != m_done.rend(); ++it)
        if (!renameNoReplace(it->to, it->from))
            core::Logger::error("cannot put " + it->to.string() + " back after a failed change");
    m_done.clear();
    // Marks the items as staged again, so that the destructor removes them.
    for (auto& staged : m_assets)
        staged.committed.clear();
    for (auto& staged : m_albums)
        staged.committed.clear();
}

core::Expected<void> ChangeTransaction::commit() {
    if (m_error)
        return core::Unexpected<core::Error>(*m_error);
    // Albums go first: their titles are fixed, while a photo whose name is taken gets a number.
    // The moves below also need the album folders in place.
    for (auto& album : m_albums) {
        if (!renameNoReplace(album.staged, m_root / album.name)) {
            undo();
            return core::failure("album-exists", "the album \"" + album.name + "\" cannot be made");
        }
        m_done.push_back({album.staged, m_root / album.name});
        album.committed = m_root / album.name;
    }
    // Every new photo lands in the root first, even one bound for an album; the moves then take it
    // on from there under the name it received.
    for (auto& asset : m_assets) {
        auto placed = moveUnder(asset.staged, m_root, asset.name);
        if (!placed) {
            undo();
            return core::failure("unwritable-library",
                                 "the photo " + asset.name + " cannot be put in the library");
        }
        asset.committed = *placed;
    }
    for (const auto& move : m_moves) {
        auto file = assetFile(move.asset);
        auto folder = albumFolder(move.album);
        if (!file || !folder) {
            undo();
            return core::failure("unknown-asset", "a photo or album of the change is gone");
        }
        // For root/Trip/a.jpg and the folder root/Trip this gives "a.jpg", so the photo stays; for
        // root/a.jpg it gives "../a.jpg", so it moves. Without the check a photo would collide
        // with itself and become "a 2.jpg".
        const auto relative = file->lexically_relative(*folder);
        if (!relative.empty() && *relative.begin() != "..")
            continue; // already in that album
        auto moved = moveUnder(*file, *folder, file->filename().string());
        if (!moved) {
            undo();
            return core::failure("unwritable-library", "the photo " + file->string() + " cannot be moved");
        }
        // A later move of the same new photo must start from here, as assetFile reads `committed`.
        for (auto& asset : m_assets)
            if (asset.identifier == move.asset)
                asset.committed = *moved;
    }
    return {};
}

} // namespace media::detail
