// What a run that died mid-write left behind goes at the next start, and nothing else does.
#include <foundation/LeftoverFileCleaner.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>
#include <core/UUID.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace foundation {
namespace {

namespace fs = std::filesystem;

// The temporary file writeAtomically() leaves when the process ends just before its rename.
fs::path interruptedAtomicWrite(const fs::path& file) {
    struct ProcessEnds {};
    fs::path left;
    core::FileManager::setBeforeReplaceHookForTesting([&](const fs::path& temporary) {
        left = temporary;
        throw ProcessEnds{};
    });
    try {
        core::FileManager::writeAtomically(file, "half a picture");
    } catch (const ProcessEnds&) {
    }
    core::FileManager::setBeforeReplaceHookForTesting({});
    return left;
}

std::string stagingName(const char* extension) {
    return ".corvane-staging-" + core::UUID().uuidString() + extension;
}

fs::path touched(const fs::path& path) {
    fs::create_directories(path.parent_path());
    if (!fs::exists(path))
        core::FileManager::writeAtomically(path, "x");
    return path;
}

void age(const fs::path& path, std::chrono::minutes minutes) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - minutes);
}

TEST(LeftoverFileCleaner, RemovesOnlyTheAppsOwnLeftoversOlderThanTenMinutes) {
    const testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    const fs::path documents = core::FileManager::documentsDirectory();
    const fs::path temporary = core::FileManager::temporaryDirectory();
    // The library is the user's pictures folder, outside the app's own.
    const testkit::TemporaryFolder pictures;
    const fs::path library = pictures / "Pictures";
    const auto stale = std::chrono::minutes(11);
    const auto recent = std::chrono::minutes(2);

    struct Item {
        const char* what;
        fs::path path;
        bool removed;
    };
    std::vector<Item> items;
    auto leave = [&](const char* what, const fs::path& path, std::optional<std::chrono::minutes> old,
                     bool removed) {
        if (old)
            age(path, *old);
        items.push_back({what, path, removed});
    };

    fs::create_directories(documents / "Cutout");
    leave("stale temporary in a sub-folder", interruptedAtomicWrite(documents / "Cutout" / "step.png"), stale,
          true);
    leave("stale temporary in the temporary folder", interruptedAtomicWrite(temporary / "save-1.png"), stale,
          true);
    leave("fresh temporary", interruptedAtomicWrite(documents / "settings.json"), recent, false);
    leave("stale staged photo", touched(library / stagingName(".png")), stale, true);
    const fs::path emptyAlbum = library / stagingName("");
    fs::create_directories(emptyAlbum);
    leave("stale staged album, empty", emptyAlbum, stale, true);
    const fs::path fullAlbum = library / stagingName("");
    touched(fullAlbum / "photo.jpg");
    leave("stale staged album holding a photo", fullAlbum, stale, false);
    leave("fresh staged photo", touched(library / stagingName(".jpg")), recent, false);
    // Look-alikes and other people's files stay, however old.
    leave("no leading dot", touched(documents / "notes.png.tmp-abc123"), stale, false);
    leave("five random letters", touched(documents / ".notes.png.tmp-abc12"), stale, false);
    leave("a temporary-looking name in the library", touched(library / ".photo.png.tmp-abc123"), stale,
          false);
    leave("staging prefix without an identifier", touched(library / ".corvane-staging-holiday.png"), stale,
          false);
    leave("staged photo in an album", touched(library / "Trip" / stagingName(".png")), stale, false);
    leave("the user's photo", touched(library / "photo.png"), stale, false);
    // Folders reached through a link are not the app's own.
    const testkit::TemporaryFolder elsewhere;
    const fs::path outside = touched(elsewhere / ".file.txt.tmp-abc123");
    fs::create_directory_symlink(elsewhere.path(), documents / "link");
    leave("temporary behind a link", outside, stale, false);

    std::optional<std::size_t> removed;
    LeftoverFileCleaner::Folders folders{{core::FileManager::homeDirectory(), temporary}, library};
    LeftoverFileCleaner::start(folders, [&](std::size_t count) { removed = count; });
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return removed.has_value(); }, 20));
    EXPECT_EQ(removed, 4u);
    for (const auto& item : items) {
        SCOPED_TRACE(item.what);
        EXPECT_EQ(fs::exists(fs::symlink_status(item.path)), !item.removed) << item.path;
    }
}

TEST(LeftoverFileCleaner, StandardFoldersAreTheAppsOwnAndTheLibraryRoot) {
    const testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    const auto folders = LeftoverFileCleaner::standardFolders();
    EXPECT_EQ(folders.appFolders, (std::vector<fs::path>{core::FileManager::homeDirectory(),
                                                         core::FileManager::temporaryDirectory()}));
    EXPECT_FALSE(folders.libraryRoot.empty());
}

} // namespace
} // namespace foundation
