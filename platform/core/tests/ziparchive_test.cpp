#include <testkit/TemporaryFolder.h>
#include <testkit/ZipWriter.h>

#include <core/FileManager.h>
#include <core/ZipArchive.h>

#include <gtest/gtest.h>

#include <map>

using core::FileManager;
using core::ZipArchive;
namespace fs = std::filesystem;

namespace {

using Item = testkit::ZipItem;
using testkit::writeZip;

std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> names;
    for (auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ZipArchiveTest, ReadsAndExtractsOrdinaryArchive) {
    testkit::TemporaryFolder folder;
    auto file = folder / "pack.zip";
    writeZip(file, {{"config.json", "{\"id\": 1}"},
                    {"images/", ""},
                    {"images/a.png", std::string(5000, 'x')},
                    {"fonts/b.ttf", "font"}});
    auto archive = ZipArchive::open(file);
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->entries().size(), 4u);
    EXPECT_TRUE(archive->entries()[1].isDirectory);
    EXPECT_EQ(archive->entries()[2].size, 5000u);
    EXPECT_EQ(archive->read("config.json"), "{\"id\": 1}");
    EXPECT_EQ(archive->read("missing"), std::nullopt);
    EXPECT_EQ(archive->read("images/a.png", 100), std::nullopt); // over the caller's limit

    auto out = folder / "out";
    auto result = archive->extractAll(out);
    EXPECT_TRUE(result) << result.error;
    EXPECT_EQ(tree(out),
              (std::vector<std::string>{"config.json", "fonts", "fonts/b.ttf", "images", "images/a.png"}));
    EXPECT_EQ(FileManager::readFile(out / "images/a.png"), std::string(5000, 'x'));

    EXPECT_FALSE(ZipArchive::open(folder / "missing.zip"));
    ASSERT_TRUE(FileManager::writeAtomically(folder / "not.zip", "this is not an archive"));
    EXPECT_FALSE(ZipArchive::open(folder / "not.zip"));
}

// A folder written with a trailing separator is the same folder, whether it exists yet or not; nothing is
// left beside it or inside it.
TEST(ZipArchiveTest, ExtractsIntoAFolderNamedWithATrailingSeparator) {
    testkit::TemporaryFolder folder;
    auto file = folder / "pack.zip";
    writeZip(file, {{"a/", ""}, {"a/b.txt", "bee"}});
    auto archive = ZipArchive::open(file);
    ASSERT_TRUE(archive);
    fs::create_directories(folder / "old");
    ASSERT_TRUE(FileManager::writeAtomically(folder / "old" / "kept.txt", "kept"));
    const struct {
        const char* name;
        std::vector<std::string> tree;
    } cases[] = {{"new/", {"a", "a/b.txt"}}, {"old/", {"a", "a/b.txt", "kept.txt"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = fs::path(folder.path().string() + "/" + c.name);
        auto result = archive->extractAll(out);
        EXPECT_TRUE(result) << result.error;
        EXPECT_EQ(tree(out), c.tree);
    }
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        beside.push_back(entry.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"new", "old", "pack.zip"}));
}

TEST(ZipArchiveTest, RefusesHostileArchivesWithoutWritingAnything) {
    struct Case {
        const char* reason;
        std::vector<Item> items;
        ZipArchive::Limits limits;
    };
    ZipArchive::Limits defaults;
    std::vector<Case> cases{
        {"unsafe entry name: ../evil.txt", {{"ok.txt", "1"}, {"../evil.txt", "x"}}, defaults},
        {"unsafe entry name: /tmp/evil.txt", {{"/tmp/evil.txt", "x"}}, defaults},
        {"unsafe entry name: a/../../evil.txt", {{"a/../../evil.txt", "x"}}, defaults},
        {"unsafe entry name: a\\..", {{"a\\..\\..\\evil.txt", "x"}}, defaults},
        {"symbolic link entry: link", {{"ok.txt", "1"}, {"link", "/etc", true}}, defaults},
        {"entry too large: big.bin", {{"big.bin", std::string(2000, 'b')}}, {1000, 1u << 20, 100}},
        {"archive too large",
         {{"a", std::string(600, 'a')}, {"b", std::string(600, 'b')}},
         {1000, 1000, 100}},
        {"too many entries", {{"a", ""}, {"b", ""}, {"c", ""}}, {1000, 1000, 2}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.reason);
        testkit::TemporaryFolder folder;
        auto file = folder / "hostile.zip";
        writeZip(file, c.items);
        auto archive = ZipArchive::open(file);
        ASSERT_TRUE(archive);
        auto out = folder / "out";
        auto result = archive->extractAll(out, c.limits);
        EXPECT_FALSE(result);
        EXPECT_TRUE(result.error.starts_with(c.reason)) << result.error;
        EXPECT_TRUE(!fs::exists(out) || tree(out).empty());
        EXPECT_FALSE(fs::exists(folder / "evil.txt"));
    }
}

TEST(ZipArchiveTest, RefusesEntriesThroughSymlinkAlreadyInDestination) {
    testkit::TemporaryFolder folder;
    testkit::TemporaryFolder outside;
    auto out = folder / "out";
    FileManager::createDirectory(out);
    fs::create_symlink(outside.path(), out / "shapes");
    writeZip(folder / "pack.zip", {{"shapes/evil.svg", "x"}});
    auto archive = ZipArchive::open(folder / "pack.zip");
    ASSERT_TRUE(archive);
    EXPECT_FALSE(archive->extractAll(out));
    EXPECT_TRUE(tree(outside.path()).empty());
}

TEST(ZipArchiveTest, CorruptDataFailsCrcAndRemovesPartialExtraction) {
    testkit::TemporaryFolder folder;
    auto file = folder / "pack.zip";
    const std::string marker = "MARKER-CONTENT-0123456789";
    writeZip(file, {{"first.txt", "good"}, {"second.txt", marker}});
    auto bytes = FileManager::readFile(file);
    ASSERT_TRUE(bytes);
    auto at = bytes->find(marker);
    ASSERT_NE(at, std::string::npos);
    (*bytes)[at + 3] ^= 0x20; // same length, wrong CRC
    ASSERT_TRUE(FileManager::writeAtomically(file, *bytes));

    auto archive = ZipArchive::open(file);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->read("first.txt"), "good");
    EXPECT_EQ(archive->read("second.txt"), std::nullopt);
    auto out = folder / "out";
    auto result = archive->extractAll(out);
    EXPECT_FALSE(result);
    EXPECT_FALSE(fs::exists(out)) << "first.txt and the folder made for it should have been removed again";
}

// Every file and folder below `folder` with its content, to compare a destination before and after.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (auto& entry : fs::recursive_directory_iterator(folder))
        files[fs::relative(entry.path(), folder).string()] =
            entry.is_directory() ? "<folder>" : FileManager::readFile(entry.path()).value_or("<unreadable>");
    return files;
}

TEST(ZipArchiveTest, AFailedExtractionLeavesTheDestinationAsItWas) {
    struct Case {
        const char* name;
        std::vector<Item> items;
    };
    const std::string marker = "MARKER-CONTENT-0123456789";
    const std::vector<Case> cases{
        // Fails while inflating: nothing has reached the destination yet.
        {"corrupt last entry", {{"first.txt", "new"}, {"new/deep/file.txt", "n"}, {"second.txt", marker}}},
        // Fails while moving into place, after first.txt was already replaced: it comes back.
        {"a file in the way of a folder",
         {{"first.txt", "new"}, {"new/deep/file.txt", "n"}, {"blocker/z", "z"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TemporaryFolder folder;
        auto file = folder / "pack.zip";
        writeZip(file, c.items);
        auto bytes = FileManager::readFile(file);
        ASSERT_TRUE(bytes);
        if (auto at = bytes->find(marker); at != std::string::npos) {
            (*bytes)[at + 3] ^= 0x20; // same length, wrong CRC
            ASSERT_TRUE(FileManager::writeAtomically(file, *bytes));
        }
        auto out = folder / "out";
        ASSERT_TRUE(FileManager::createDirectory(out / "keep"));
        ASSERT_TRUE(FileManager::writeAtomically(out / "first.txt", "old"));
        ASSERT_TRUE(FileManager::writeAtomically(out / "keep/x.txt", "x"));
        ASSERT_TRUE(FileManager::writeAtomically(out / "blocker", "a file, not a folder"));
        const auto before = snapshot(out);

        auto archive = ZipArchive::open(file);
        ASSERT_TRUE(archive);
        EXPECT_FALSE(archive->extractAll(out));
        EXPECT_EQ(snapshot(out), before);
        EXPECT_EQ(tree(folder.path()), (std::vector<std::string>{"out", "out/blocker", "out/first.txt",
                                                                 "out/keep", "out/keep/x.txt", "pack.zip"}))
            << "nothing staged is left beside the destination";
    }
}

TEST(ZipArchiveTest, EntryNamesAreTakenAsWritten) {
    testkit::TemporaryFolder folder;
    const std::string longName = std::string(246, 'n') + ".txt"; // 250 bytes, a legal file name
    writeZip(folder / "pack.zip", {{"100%.txt", "a"},
                                   {"a%20b.txt", "b"},
                                   {"%2e%2e/evil.txt", "c"},
                                   {"..%2fevil.txt", "d"},
                                   {longName, "e"}});
    auto archive = ZipArchive::open(folder / "pack.zip");
    ASSERT_TRUE(archive);
    auto out = folder / "out";
    ASSERT_TRUE(FileManager::createDirectory(out));
    ASSERT_TRUE(FileManager::writeAtomically(out / longName, "old"));
    auto result = archive->extractAll(out);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(snapshot(out), (std::map<std::string, std::string>{{"100%.txt", "a"},
                                                                 {"a%20b.txt", "b"},
                                                                 {"%2e%2e", "<folder>"},
                                                                 {"%2e%2e/evil.txt", "c"},
                                                                 {"..%2fevil.txt", "d"},
                                                                 {longName, "e"}}));
    EXPECT_EQ(tree(folder.path()).size(), 8u) << "nothing outside the destination, nothing staged left";
}

} // namespace
