/*
 * Checks the folder paths under the home's Documents, the MD5 of files, and the device's model,
 * disk and system version values. A temporary folder serves as home, so the paths, the files to
 * digest and the sample os-release texts all live inside it. Tests share that folder, so one that
 * puts something in another's place has to remove it again.
 */
#include <foundation/Device.h>
#include <foundation/FileMD5.h>
#include <foundation/FilePath.h>

#include <core/Md5.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace foundation {

namespace {

namespace fs = std::filesystem;

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

fs::path documents() {
    return s_home / "Documents";
}

TEST(FilePathTest, FolderMembersCreateTheirFolders) {
    struct Case {
        const char* name;
        std::string (*member)();
        std::string subPath;
    };
    const std::vector<Case> cases{
        {"edit", &FilePath::editPath, "/workspace/edit/"},
        {"configure", &FilePath::configurePath, "/configure/"},
        {"remove", &FilePath::removePath, "/workspace/remove/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `subPath` begins and ends with a slash, and the members must return that last slash too:
        // callers append a file name directly, as done below with `keep.txt`.
        std::string expected = documents().string() + c.subPath;
        // Starts without the folder, so its presence afterwards shows that the call made it.
        fs::remove_all(expected);
        EXPECT_EQ(c.member(), expected);
        EXPECT_TRUE(fs::is_directory(expected));
        // Again, with the folder and a file in it already there: nothing changes.
        s_home.write("Documents" + c.subPath + "keep.txt", "kept");
        EXPECT_EQ(c.member(), expected);
        EXPECT_TRUE(fs::exists(expected + "keep.txt"));
    }
    EXPECT_EQ(FilePath::logPath(), documents().string() + "/APP.log");
    // Only the folder members create anything; asking for the log's path must not make the file.
    EXPECT_FALSE(fs::exists(FilePath::logPath()));
}

TEST(FilePathTest, APlainFileInTheWayIsLeftAlone) {
    // An earlier test may have left a folder of this name, and a plain file cannot take its place
    // until it is gone.
    fs::remove_all(documents() / "configure");
    s_home.write("Documents/configure", "not a folder");
    EXPECT_EQ(FilePath::configurePath(), documents().string() + "/configure/");
    EXPECT_TRUE(fs::is_regular_file(documents() / "configure"));
    // Clears the way again, since a file left here would keep the `configure` folder from being
    // made in the shared home.
    fs::remove(documents() / "configure");

    EXPECT_EQ(FilePath::directory("/Cutout/Shape/"), documents().string() + "/Cutout/Shape/");
    EXPECT_TRUE(fs::is_directory(documents() / "Cutout" / "Shape"));
}

// The same seed gives the same bytes on each run, so a failing size can be repeated.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

TEST(FileMD5Test, DigestsFilesOfAnySize) {
    struct Case {
        const char* name;
        std::size_t size;
    };
    // Around the 1 MiB chunk: exactly one full chunk (then an empty read), one byte either side, two
    // chunks and a bit.
    const std::vector<Case> cases{{"empty", 0},
                                  {"one byte", 1},
                                  {"1 MiB - 1", (1 << 20) - 1},
                                  {"1 MiB", 1 << 20},
                                  {"1 MiB + 1", (1 << 20) + 1},
                                  {"2.5 MiB", (5 << 20) / 2}};
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new seed per case matters because the cases write to the same file name.
        auto bytes = randomBytes(c.size, seed++);
        auto file = s_home.write("digest.bin", bytes);
        auto digest = fileMD5(file);
        ASSERT_TRUE(digest.has_value());
        EXPECT_EQ(*digest, core::Md5::hex(std::string_view(bytes)));
    }
    // The digest of no bytes, well known.
    EXPECT_EQ(fileMD5(s_home.write("empty.bin", "")), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(FileMD5Test, NothingForWhatCannotBeRead) {
    EXPECT_EQ(fileMD5(s_home / "missing.bin"), std::nullopt);
    EXPECT_EQ(fileMD5(""), std::nullopt);
    fs::create_directories(s_home / "folder");
    EXPECT_EQ(fileMD5(s_home / "folder"), std::nullopt);
    if (geteuid() != 0) { // root reads files whatever their mode
        auto locked = s_home.write("locked.bin", "secret");
        // Mode 0 denies reading even to the file's owner.
        chmod(locked.c_str(), 0);
        EXPECT_EQ(fileMD5(locked), std::nullopt);
    }
}

TEST(DeviceTest, ValuesArePresent) {
    EXPECT_FALSE(Device::modelIdentifier().empty());
    auto free = Device::freeDiskSpace();
    auto total = Device::totalDiskSpace();
    ASSERT_TRUE(free.has_value());
    ASSERT_TRUE(total.has_value());
    EXPECT_GT(*total, 0.0f);
    EXPECT_GE(*free, 0.0f);
    EXPECT_LE(*free, *total);
}

TEST(DeviceTest, SystemVersionFromOsReleaseElseTheKernel) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    // The expected fallback is read from the running system, so the test holds on whatever kernel
    // it runs.
    const std::string kernel = names.release;
    struct Case {
        const char* text; // nullptr: no file
        std::string version;
    };
    // The version is expected without its quotes, double or single. A missing key, an empty value
    // and a missing file each lead to the kernel release.
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n", "12"},
        {"ID=fedora\nVERSION_ID=39\n", "39"},
        {"VERSION_ID='22.04'\n", "22.04"},
        {"NAME=Arch Linux\nID=arch\n", kernel},
        {"VERSION_ID=\n", kernel},
        {nullptr, kernel},
    };
    int index = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(index);
        // Each case has its own file name, so the last one, `os-release-5`, is a file nobody
        // wrote.
        auto file = s_home / ("os-release-" + std::to_string(index++));
        if (item.text)
            s_home.write(file.filename().string(), item.text);
        EXPECT_EQ(Device::systemVersion(file), item.version);
    }
    EXPECT_FALSE(Device::systemVersion().empty());
}

} // namespace

} // namespace foundation
