#pragma once

#include "LibraryState.h"

#include <core/Error.h>
#include <core/Expected.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace media::detail {

// The requests of one change body. New files and folders are made under hidden staging names in the
// root first (so their identifiers are known at once and nothing half-made is ever visible); commit()
// puts them in place and moves the photos, and undoes what it did when a step fails. Whatever is
// still staged when the transaction ends is removed.
class ChangeTransaction {
public:
    // Staged items are named this prefix, an upper-case UUID and, for a photo, its extension.
    static constexpr std::string_view kStagingPrefix = ".corvane-staging-";
    static bool isStagingName(std::string_view name);

    ChangeTransaction(std::filesystem::path root, std::shared_ptr<const LibraryIndex> index);
    ~ChangeTransaction();
    ChangeTransaction(const ChangeTransaction&) = delete;
    ChangeTransaction& operator=(const ChangeTransaction&) = delete;

    std::string createAsset(const std::filesystem::path& file);
    std::string createAlbum(const std::string& title);
    void addAssets(const std::string& album, std::span<const std::string> assets);

    bool isEmpty() const { return m_assets.empty() && m_albums.empty() && m_moves.empty(); }
    core::Expected<void> commit();

private:
    struct Staged {
        std::string identifier;
        std::filesystem::path staged;    // under the root, hidden
        std::string name;                // the wanted file or folder name
        std::filesystem::path committed; // where it went; empty until then
    };
    struct Move {
        std::string asset;
        std::string album;
    };
    struct Done {
        std::filesystem::path from;
        std::filesystem::path to;
    };

    void fail(std::string code, std::string message);
    std::optional<std::filesystem::path> stagingPath(const std::string& extension);
    std::optional<std::filesystem::path> albumFolder(const std::string& album) const;
    std::optional<std::filesystem::path> assetFile(const std::string& asset) const;
    // Renames without ever replacing: `name`, else "stem 2.ext", "stem 3.ext", ...
    std::optional<std::filesystem::path> moveUnder(const std::filesystem::path& from,
                                                   const std::filesystem::path& folder,
                                                   const std::string& name);
    void undo();

    std::filesystem::path m_root;
    std::shared_ptr<const LibraryIndex> m_index;
    std::vector<Staged> m_assets;
    std::vector<Staged> m_albums;
    std::vector<Move> m_moves;
    std::vector<Done> m_done;
    std::optional<core::Error> m_error;
};

} // namespace media::detail
