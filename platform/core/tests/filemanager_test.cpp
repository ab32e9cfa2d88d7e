/*
 * Checks the file helpers against a real temporary folder: creation, removal, copying, listing,
 * whole-file writes, permissions, disk space and the well-known folders. Failures are expected as
 * false or an empty result, not as exceptions. Two tests change the environment and one changes
 * the umask; both belong to the whole process, so they are put back and the tests cannot share a
 * process with threads that depend on them.
 */
#include <testkit/TemporaryFolder.h>

#include <core/FileManager.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

using core::FileManager;
namespace fs = std::filesystem;

namespace {

// A failed ASSERT returns from this helper only: the test is marked as failed, but the caller
// carries on with the file missing.
void writeText(const fs::path& path, const std::string& text) {
    ASSERT_TRUE(FileManager::writeAtomically(path, text));
}

TEST(FileManagerTest, CreateExistsAndRemove) {
    testkit::TemporaryFolder folder;
    auto deep = folder / "a/b/c";
    // Without the second argument missing parents are created; passing false asks for the last
    // folder alone, and a and a/b do not exist yet.
    EXPECT_FALSE(FileManager::createDirectory(deep, false)); // parents missing
    EXPECT_TRUE(FileManager::createDirectory(deep));
    EXPECT_TRUE(FileManager::createDirectory(deep)); // already there is fine
    EXPECT_TRUE(FileManager::isDirectory(deep));
    writeText(deep / "f.txt", "x");
    EXPECT_TRUE(FileManager::fileExists(deep / "f.txt"));
    EXPECT_FALSE(FileManager::isDirectory(deep / "f.txt"));

    // The target does not exist. The link itself must still count as an entry, so the check cannot
    // follow it.
    fs::create_symlink(folder / "nowhere", folder / "dangling");
    EXPECT_TRUE(FileManager::fileExists(folder / "dangling"));

    // Takes the whole tree below the folder. The repeat afterwards returns false because nothing
    // is left to remove.
    EXPECT_TRUE(FileManager::removeItem(folder / "a"));
    EXPECT_FALSE(FileManager::fileExists(folder / "a"));
    EXPECT_FALSE(FileManager::removeItem(folder / "a"));
}

TEST(FileManagerTest, CopyNeverOverwrites) {
    testkit::TemporaryFolder folder;
    writeText(folder / "source.txt", "new");
    writeText(folder / "existing.txt", "old");
    FileManager::createDirectory(folder / "tree/sub");
    writeText(folder / "tree/sub/leaf.txt", "leaf");

    struct Case {
        const char* from;
        const char* to;
        bool copied;
    };
    // The cases run in order in one folder, so each sees what earlier ones made. Existing targets
    // refuse both a file and a tree, and a missing source fails too.
    for (auto c : {Case{"source.txt", "copy.txt", true}, Case{"source.txt", "existing.txt", false},
                   Case{"missing.txt", "other.txt", false}, Case{"tree", "treeCopy", true},
                   Case{"tree", "existing.txt", false}}) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(FileManager::copyItem(folder / c.from, folder / c.to), c.copied);
    }
    // A false result is not enough: the old contents must also have survived both refused copies.
    EXPECT_EQ(FileManager::readFile(folder / "existing.txt"), "old");
    EXPECT_EQ(FileManager::readFile(folder / "copy.txt"), "new");
    EXPECT_EQ(FileManager::readFile(folder / "treeCopy/sub/leaf.txt"), "leaf");
}

TEST(FileManagerTest, ContentsAreSortedByName) {
    testkit::TemporaryFolder folder;
    for (auto name : {"b.png", "a.json", "C.txt", ".hidden", "10", "2"})
        writeText(folder / name, "");
    FileManager::createDirectory(folder / "dir");
    auto names = FileManager::contentsOfDirectory(folder.path());
    ASSERT_TRUE(names);
    // The order is by character code, not by number or alphabet: "10" comes before "2" because '1'
    // is less than '2', and capitals come before small letters. Hidden files and folders are
    // listed too.
    EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "10", "2", "C.txt", "a.json", "b.png", "dir"}));
    EXPECT_FALSE(FileManager::contentsOfDirectory(folder / "missing"));
}

TEST(FileManagerTest, WriteAtomicallyReplacesWholeFile) {
    testkit::TemporaryFolder folder;
    // The first text is longer than the second, so writing over it in place without truncating
    // would leave a tail behind.
    writeText(folder / "f", "a much longer first version");
    writeText(folder / "f", "short");
    EXPECT_EQ(FileManager::readFile(folder / "f"), "short");
    EXPECT_EQ(FileManager::contentsOfDirectory(folder.path())->size(), 1u); // no temporary left behind
    // Missing parent folders are not created by a write.
    EXPECT_FALSE(FileManager::writeAtomically(folder / "missing/f", "x"));
    EXPECT_FALSE(FileManager::readFile(folder / "missing/f"));
}

// Private state stays the owner's; a file made for the user gets what the umask leaves of rw-rw-rw-,
// when written anew, when replacing a private file, and when copied from a private one. Copies never
// overwrite and keep the bytes.
TEST(FileManagerTest, NewFilesGetTheModeTheirAccessAsks) {
    testkit::TemporaryFolder folder;
    using Access = FileManager::NewFileAccess;
    // The permissions a new file must have for a given umask and requested access.
    struct Case {
        mode_t umask;
        Access access;
        unsigned mode;
    };
    // Owner gives 0600 under either umask tried. Umask clears the mask's bits from 0666: 0666
    // without 022 is 0644, without 002 is 0664, and without 077 is 0600.
    const Case cases[] = {
        {022, Access::Owner, 0600}, {002, Access::Owner, 0600}, {022, Access::Umask, 0644},
        {002, Access::Umask, 0664}, {077, Access::Umask, 0600},
    };
    // Keeps the nine read, write and execute bits and drops the set-id and sticky bits, so the
    // result compares directly with the table.
    const auto modeOf = [](const fs::path& file) {
        return static_cast<unsigned>(fs::status(file).permissions() & fs::perms::all);
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "umask 0" << c.umask << ", access " << int(c.access)
                                        << ", mode 0" << c.mode);
        // A fresh folder for each case, so that files from the previous one neither block a copy
        // nor disturb the count of entries.
        const auto base = folder / std::to_string(++index);
        ASSERT_TRUE(FileManager::createDirectory(base));
        ASSERT_TRUE(FileManager::writeAtomically(base / "private", "kept"));
        ASSERT_TRUE(FileManager::writeAtomically(base / "source", "copied"));
        // The files above are made before the mask changes; the four calls below run under it.
        // Their results are stored and checked only after it is restored, as a failing ASSERT in
        // between would return with the changed mask still set.
        const mode_t previous = ::umask(c.umask);
        const bool written = FileManager::writeAtomically(base / "new", "fresh", c.access);
        const bool replaced = FileManager::writeAtomically(base / "private", "replaced", c.access);
        const bool copied = FileManager::copyFile(base / "source", base / "copy", c.access);
        // The target exists, so this must fail; the later read of "replaced" shows that it was
        // left alone.
        const bool overwrote = FileManager::copyFile(base / "new", base / "private", c.access);
        ::umask(previous);
        ASSERT_TRUE(written && replaced && copied);
        EXPECT_FALSE(overwrote);
        EXPECT_EQ(modeOf(base / "new"), c.mode);
        EXPECT_EQ(modeOf(base / "private"), c.mode);
        EXPECT_EQ(modeOf(base / "copy"), c.mode);
        EXPECT_EQ(FileManager::readFile(base / "copy"), "copied");
        EXPECT_EQ(FileManager::readFile(base / "private"), "replaced");
        // The four are private, source, new and copy.
        EXPECT_EQ(FileManager::contentsOfDirectory(base)->size(), 4u); // no temporary left behind
    }
    // A failed copy must not leave an empty target behind either.
    EXPECT_FALSE(FileManager::copyFile(folder / "missing", folder / "copy", Access::Umask));
    EXPECT_FALSE(FileManager::fileExists(folder / "copy"));
}

TEST(FileManagerTest, DiskSpaceIsKnownForExistingPaths) {
    testkit::TemporaryFolder folder;
    auto total = FileManager::totalDiskSpace(folder.path());
    auto free = FileManager::freeDiskSpace(folder.path());
    ASSERT_TRUE(total && free);
    EXPECT_GT(*total, 0u);
    // Both figures are for the same file system, so free space can equal the total but not exceed
    // it.
    EXPECT_LE(*free, *total);
    EXPECT_FALSE(FileManager::freeDiskSpace(folder / "missing"));
}

TEST(FileManagerTest, FoldersFollowCorvaneHome) {
    testkit::TemporaryFolder folder;
    const char* previous = std::getenv("CORVANE_HOME");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    std::string saved = previous ? previous : "";
    setenv("CORVANE_HOME", folder.path().c_str(), 1);

    EXPECT_EQ(FileManager::homeDirectory(), folder.path());
    EXPECT_EQ(FileManager::documentsDirectory(), folder / "Documents");
    // Nothing here made this folder, so asking for its path has created it.
    EXPECT_TRUE(FileManager::isDirectory(folder / "Documents"));
    auto temporary = FileManager::temporaryDirectory();
    EXPECT_EQ(temporary, folder / "tmp");
    struct stat info {};
    // Read through stat to get the raw mode. The temporary folder must be closed to group and
    // others.
    ASSERT_EQ(stat(temporary.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    if (previous)
        setenv("CORVANE_HOME", saved.c_str(), 1);
    else
        unsetenv("CORVANE_HOME");
}

// Sets an environment variable for the scope.
class ScopedEnvironment {
public:
    // Keeps the name as a pointer, so it must outlive the object; a string literal does. The value
    // is passed on to setenv, which makes its own copy.
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    // Puts back the old value, or removes the variable if there was none. Nested scopes unwind in
    // reverse order.
    ~ScopedEnvironment() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    // Empty means the variable was not set, which is different from being set to an empty string.
    std::optional<std::string> m_old;
};

TEST(FileManagerTest, PicturesFolderComesFromUserDirsElseHome) {
    testkit::TemporaryFolder folder;
    // Both variables point into the temporary folder, so the real user's settings cannot affect
    // the result.
    ScopedEnvironment home("HOME", folder.path().string());
    ScopedEnvironment config("XDG_CONFIG_HOME", (folder / "config").string());
    struct Case {
        const char* userDirs; // nullptr: no file
        fs::path expected;
    };
    // An absolute path or one under $HOME is taken when quoted; the other forms fall back to
    // Pictures in the home folder. The third case has a comment and another key first, so the
    // parser must look past lines that do not concern it.
    const Case cases[] = {
        {nullptr, folder / "Pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", folder / "Bilder"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/srv/photos\"\n", "/srv/photos"},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", folder / "Pictures"},        // switched off
        {"XDG_PICTURES_DIR=\"relative/pics\"\n", folder / "Pictures"}, // not allowed
        {"XDG_PICTURES_DIR=$HOME/Unquoted\n", folder / "Pictures"},
    };
    for (const auto& c : cases) {
        // Removes the previous case's file, so a case that has none does not read a stale one.
        FileManager::removeItem(folder / "config");
        if (c.userDirs)
            folder.write("config/user-dirs.dirs", c.userDirs);
        EXPECT_EQ(FileManager::picturesDirectory(), c.expected) << (c.userDirs ? c.userDirs : "(none)");
    }
    EXPECT_FALSE(FileManager::fileExists(folder / "Pictures")); // never created
}

} // namespace
