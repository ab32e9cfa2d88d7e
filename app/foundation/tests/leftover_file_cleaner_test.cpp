// What a run that died mid-write left behind goes at the next start, and nothing else does.
#include <foundation/LeftoverFileCleaner.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>
#include <core/UUID.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
namespace {

namespace fs = std::filesystem;

// The temporary file writeAtomically() leaves when the process ends just before its rename.
fs::path interruptedAtomicWrite(const fs::path& file) {
    // A type of its own, so the catch below swallows only this staged end and a real error from
    // the write still fails the test.
    struct ProcessEnds {};
    fs::path left;
    // The hook gets the temporary file's path after it is written and before it replaces the
    // target. Throwing there leaves the temporary on disk, and the captured path is what the
    // helper returns.
    core::FileManager::setBeforeReplaceHookForTesting([&](const fs::path& temporary) {
        left = temporary;
        throw ProcessEnds{};
    });
    try {
        core::FileManager::writeAtomically(file, "half a picture");
    } catch (const ProcessEnds&) {
    }
    // The hook is global state: left in place, it would make the next writeAtomically(), such as
    // the one in touched(), throw as well.
    core::FileManager::setBeforeReplaceHookForTesting({});
    return left;
}

// Each call takes a new identifier, so two names with the same extension do not collide. An empty
// extension gives the form used for a staged album, which is a folder.
std::string stagingName(const char* extension) {
    return ".corvane-staging-" + core::UUID().uuidString() + extension;
}

// Makes sure a file exists, with its parent folders, and hands the path back so the call can sit
// inside another. A file already there keeps its content.
fs::path touched(const fs::path& path) {
    fs::create_directories(path.parent_path());
    if (!fs::exists(path))
        core::FileManager::writeAtomically(path, "x");
    return path;
}

// Follows a symbolic link and changes its target, which is why links have ageLink().
void age(const fs::path& path, std::chrono::minutes minutes) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - minutes);
}

// Ages a link itself, not what it points at.
void ageLink(const fs::path& link, std::chrono::minutes minutes) {
    // utimensat() counts from the Unix epoch, so the time comes from system_clock; the file clock
    // used in age() may count from another start.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch() - minutes)
                             .count();
    // Access time and modification time, in that order, both set to the same past second.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Puts leftovers and look-alikes side by side, sweeps once through start() and checks the fate of
// each. The ages, 11 and 2 minutes, lie on either side of the ten-minute limit, so a stale item
// that stays does so for its name, place, kind or content.
TEST(LeftoverFileCleaner, RemovesOnlyTheAppsOwnLeftoversOlderThanTenMinutes) {
    const testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    const fs::path documents = core::FileManager::documentsDirectory();
    const fs::path temporary = core::FileManager::temporaryDirectory();
    // The library is the user's pictures folder, outside the app's own.
    const testkit::TemporaryFolder pictures;
    const fs::path library = pictures / "Pictures";
    const auto stale = std::chrono::minutes(11);
    const auto recent = std::chrono::minutes(2);

    // `what` names the item in a failure message; `removed` is the fate expected of it.
    struct Item {
        const char* what;
        fs::path path;
        bool removed;
    };
    std::vector<Item> items;
    // The path argument is evaluated first, so a nested helper has already made the file when the
    // lambda sets its age. Ageing has to come last, because writing sets the time to now.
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
    // Made directly, since touched() would create a file under this name instead of a folder.
    const fs::path emptyAlbum = library / stagingName("");
    fs::create_directories(emptyAlbum);
    leave("stale staged album, empty", emptyAlbum, stale, true);
    const fs::path fullAlbum = library / stagingName("");
    // The photo goes in before the folder is aged: adding an entry renews a folder's modification
    // time and would make the album look fresh.
    touched(fullAlbum / "photo.jpg");
    leave("stale staged album holding a photo", fullAlbum, stale, false);
    leave("fresh staged photo", touched(library / stagingName(".jpg")), recent, false);
    // Look-alikes and other people's files stay, however old.
    leave("no leading dot", touched(documents / "notes.png.tmp-abc123"), stale, false);
    // The ending has five characters, `abc12`, where the other temporary names here have six,
    // `abc123`.
    leave("five random letters", touched(documents / ".notes.png.tmp-abc12"), stale, false);
    // The name would fit a temporary file in an app folder, but in the library only staging names
    // count.
    leave("a temporary-looking name in the library", touched(library / ".photo.png.tmp-abc123"), stale,
          false);
    leave("staging prefix without an identifier", touched(library / ".corvane-staging-holiday.png"), stale,
          false);
    // A proper staging name, one level too deep: in the library only the top level is swept, not
    // the user's albums.
    leave("staged photo in an album", touched(library / "Trip" / stagingName(".png")), stale, false);
    leave("the user's photo", touched(library / "photo.png"), stale, false);
    // Folders reached through a link are not the app's own.
    const testkit::TemporaryFolder elsewhere;
    // The name fits and the file is old, so only the link in its way protects it. The path noted
    // is the real one, so a removal through the link would show.
    const fs::path outside = touched(elsewhere / ".file.txt.tmp-abc123");
    fs::create_directory_symlink(elsewhere.path(), documents / "link");
    leave("temporary behind a link", outside, stale, false);

    // Stays empty until the sweep reports, which keeps a count of zero apart from a sweep that has
    // not ended.
    std::optional<std::size_t> removed;
    LeftoverFileCleaner::Folders folders{
        {core::FileManager::homeDirectory(), temporary}, library, temporary / "Downloads"};
    LeftoverFileCleaner::start(folders, [&](std::size_t count) { removed = count; });
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return removed.has_value(); }, 20));
    // The two interrupted writes, the staged photo and the empty album.
    EXPECT_EQ(removed, 4u);
    for (const auto& item : items) {
        SCOPED_TRACE(item.what);
        EXPECT_EQ(fs::exists(fs::symlink_status(item.path)), !item.removed) << item.path;
    }
}

// Covers the names a download can leave: results directly in the downloads folder, and partial
// files in the app folders. Each look-alike breaks one part of such a name, its place or its kind,
// and is stale, so age cannot be what saves it.
TEST(LeftoverFileCleaner, RemovesTheDownloadsADeadRunLeftAndNothingLikeThem) {
    const testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    const fs::path documents = core::FileManager::documentsDirectory();
    const fs::path temporary = core::FileManager::temporaryDirectory();
    const fs::path downloads = temporary / "Downloads";
    const testkit::TemporaryFolder elsewhere;
    const std::string uuid = core::UUID().uuidString();
    // The same identifier in small letters, for a row that must stay; the cleaner accepts only the
    // form uuidString() gives.
    std::string lowerUUID = uuid;
    // The cast matters because tolower() is undefined for a negative char.
    for (char& c : lowerUUID)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const auto stale = std::chrono::minutes(11);
    const auto recent = std::chrono::minutes(2);

    enum class Kind { File, Folder, LinkToFile };
    // Kind defaults to a plain file, so only the folder and link rows have to name it.
    struct Case {
        const char* what;
        fs::path path;
        std::chrono::minutes age;
        bool removed;
        Kind kind{Kind::File};
    };
    // A result is `download-`, a number, a dash and a number, then optionally a dash and a name:
    // `download-4242-8` fits, `download-42x-7-a.png` fails at its first number. A partial file is
    // a dot, the file's name and `.part-` with a number. For a list being checked, whose own name
    // starts with a dot, that makes two dots in front. `uuid.substr(1)` leaves 35 of the 36
    // characters, one too few for an identifier.
    const std::vector<Case> cases = {
        // What a run leaves when it dies during a download.
        {"a result download", downloads / "download-4242-7-result.jpg", stale, true},
        {"a result download from an address without a name", downloads / "download-4242-8", stale, true},
        {"a result download's partial file", downloads / ".download-4242-9-result.jpg.part-9", stale, true},
        {"a package's partial file", documents / "Fonts" / ".fontpack.zip.part-31", stale, true},
        {"a list being checked", documents / (".stickers.json." + uuid + ".part"), stale, true},
        {"the partial file of a list being checked",
         documents / ("..stickers.json." + uuid + ".part.part-12"), stale, true},
        // Fresh: another running instance may have them in hand.
        {"a fresh result download", downloads / "download-4242-10-fresh.png", recent, false},
        {"a fresh package's partial file", documents / "Fonts" / ".other.zip.part-32", recent, false},
        {"a fresh list being checked", documents / (".shapes.json." + uuid + ".part"), recent, false},
        // Look-alikes stay, however old.
        {"one number", downloads / "download-4242-result.jpg", stale, false},
        {"a process id with a letter", downloads / "download-42x-7-a.png", stale, false},
        {"no process id", downloads / "download--7-a.png", stale, false},
        {"a capital letter", downloads / "Download-1-2-a.png", stale, false},
        {"a space in the name", downloads / "download-1-2-a b.png", stale, false},
        {"a name longer than the client keeps", downloads / ("download-1-2-" + std::string(65, 'a')), stale,
         false},
        {"an empty name after the dash", downloads / "download-1-2-", stale, false},
        {"another separator", downloads / "download-1-2_a.png", stale, false},
        {"a result name outside the downloads folder", temporary / "download-1-2-a.png", stale, false},
        {"a result name in another downloads folder", documents / "Downloads" / "download-1-2-a.png", stale,
         false},
        {"a result name in a sub-folder of the downloads", downloads / "Kept" / "download-1-2-a.png", stale,
         false},
        {"a partial name without the leading dot", documents / "fontpack.zip.part-31", stale, false},
        {"a partial name without a number", documents / ".fontpack.zip.part-", stale, false},
        {"a partial name with a letter in its number", documents / ".fontpack.zip.part-3a", stale, false},
        {"a partial name without a name", documents / "..part-3", stale, false},
        {"a list partial with a lower-case identifier", documents / (".stickers.json." + lowerUUID + ".part"),
         stale, false},
        {"a list partial with a short identifier", documents / (".stickers.json." + uuid.substr(1) + ".part"),
         stale, false},
        {"a list partial without a name", documents / ("." + uuid + ".part"), stale, false},
        {"a list partial with another ending", documents / (".stickers.json." + uuid + ".partial"), stale,
         false},
        {"a user's file", documents / "notes.part", stale, false},
        {"a folder with a result name", downloads / "download-1-2-folder", stale, false, Kind::Folder},
        {"a folder with a partial name", documents / ".fontpack.zip.part-4", stale, false, Kind::Folder},
        // Links are never followed, nor removed.
        {"a link with a result name", downloads / "download-1-2-link.png", stale, false, Kind::LinkToFile},
        {"a link with a partial name", documents / ".linked.zip.part-5", stale, false, Kind::LinkToFile},
    };
    // The files the links point at, checked after the sweep.
    std::vector<fs::path> targets;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        switch (item.kind) {
        case Kind::File:
            touched(item.path);
            age(item.path, item.age);
            break;
        case Kind::Folder:
            fs::create_directories(item.path);
            age(item.path, item.age);
            break;
        case Kind::LinkToFile: {
            // The count so far makes the name unique: `target-0`, then `target-1`. The folder is
            // outside those swept, so a target can be lost only through its link.
            const fs::path target = touched(elsewhere / ("target-" + std::to_string(targets.size())));
            age(target, item.age);
            targets.push_back(target);
            fs::create_directories(item.path.parent_path());
            fs::create_symlink(target, item.path);
            // Both target and link are old, so neither age can be the reason the link stays. age()
            // here would reach the target only.
            ageLink(item.path, item.age);
            break;
        }
        }
    }
    // Partial and result names behind a link to a folder.
    const fs::path outsidePartial = touched(elsewhere / "Linked" / ".outside.zip.part-6");
    const fs::path outsideResult = touched(elsewhere / "Linked" / "download-1-2-outside.png");
    age(outsidePartial, stale);
    age(outsideResult, stale);
    fs::create_directory_symlink(elsewhere / "Linked", documents / "Linked");

    // The library root is left empty, so this sweep covers the app folders and the downloads
    // folder only.
    const LeftoverFileCleaner::Folders folders{
        {core::FileManager::homeDirectory(), temporary}, {}, downloads};
    // The first six rows of the table; the three fresh ones and all look-alikes stay.
    EXPECT_EQ(LeftoverFileCleaner::clean(folders), 6u);
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        // symlink_status() looks at the link itself. Plain exists() on the path would follow it
        // and answer for the target.
        EXPECT_EQ(fs::exists(fs::symlink_status(item.path)), !item.removed) << item.path;
    }
    for (const auto& target : targets)
        EXPECT_TRUE(fs::exists(target)) << target;
    EXPECT_TRUE(fs::exists(outsidePartial));
    EXPECT_TRUE(fs::exists(outsideResult));

    // A downloads folder that is a link is not searched.
    const LeftoverFileCleaner::Folders linked{{}, {}, elsewhere / "Downloads"};
    // Behind this link lies `download-1-2-outside.png`, stale and well named, so a count of zero
    // means the folder itself was passed over.
    fs::create_directory_symlink(elsewhere / "Linked", elsewhere / "Downloads");
    EXPECT_EQ(LeftoverFileCleaner::clean(linked), 0u);
    EXPECT_TRUE(fs::exists(outsideResult));
}

TEST(LeftoverFileCleaner, StandardFoldersAreTheAppsOwnAndTheLibraryRoot) {
    const testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    const auto folders = LeftoverFileCleaner::standardFolders();
    // The comparison includes the order: home first, then temporary.
    EXPECT_EQ(folders.appFolders, (std::vector<fs::path>{core::FileManager::homeDirectory(),
                                                         core::FileManager::temporaryDirectory()}));
    // Checks only that a library root is given, not where it is.
    EXPECT_FALSE(folders.libraryRoot.empty());
    // Where the HTTP client keeps the downloads that have no destination of their own.
    EXPECT_EQ(folders.downloadsFolder, core::FileManager::temporaryDirectory() / "Downloads");
}

} // namespace
} // namespace foundation
