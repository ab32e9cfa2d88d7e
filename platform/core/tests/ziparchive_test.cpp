/*
 * Builds zip files in temporary folders, opens them with ZipArchive and extracts them, then
 * compares whole folder trees with what should be there. Opening gives the list of entries; names,
 * limits and contents are judged at read() or extractAll(). The central rule is all or nothing: a
 * refused or failed extraction must leave the destination, and the folder around it, as they were.
 * Two helpers serve those comparisons, one listing names and one also reading contents. A cost
 * test measures extraction against plain folder calls.
 */
#include <testkit/BytesWritten.h>
#include <testkit/CallCost.h>
#include <testkit/TemporaryFolder.h>
#include <testkit/ZipWriter.h>

#include <core/FileManager.h>
#include <core/ZipArchive.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using core::FileManager;
using core::ZipArchive;
namespace fs = std::filesystem;

namespace {

using Item = testkit::ZipItem;
using testkit::writeZerosZip;
using testkit::writeZip;

// Lists files and folders by path relative to `folder`. Directory iteration has no fixed order, so
// the names are sorted to be comparable.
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
    // Four entries become five paths below: "fonts" has no entry of its own and is made for
    // fonts/b.ttf.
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
        // Joined as text to keep the trailing separator. Such a path has an empty filename(), so
        // code that takes the last part as the folder's name would get nothing.
        const auto out = fs::path(folder.path().string() + "/" + c.name);
        auto result = archive->extractAll(out);
        EXPECT_TRUE(result) << result.error;
        EXPECT_EQ(tree(out), c.tree);
    }
    // Looks at the level next to the destination, where a staging folder would show up; tree(out)
    // would miss it.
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
        // The values below stand for the largest entry, the largest total and the highest number
        // of entries, in that order. Two entries of 600 bytes pass the limit of 1000 each, but
        // their total of 1200 does not; three entries exceed a limit of 2.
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
        // Opening still succeeds; it is extractAll() that refuses.
        ASSERT_TRUE(archive);
        auto out = folder / "out";
        auto result = archive->extractAll(out, c.limits);
        EXPECT_FALSE(result);
        EXPECT_TRUE(result.error.starts_with(c.reason)) << result.error;
        // Some cases begin with a harmless ok.txt. It must not appear either, so all entries are
        // judged before the first one is written. The destination may be missing or empty.
        EXPECT_TRUE(!fs::exists(out) || tree(out).empty());
        EXPECT_FALSE(fs::exists(folder / "evil.txt"));
    }
}

TEST(ZipArchiveTest, RefusesEntriesThroughSymlinkAlreadyInDestination) {
    testkit::TemporaryFolder folder;
    testkit::TemporaryFolder outside;
    auto out = folder / "out";
    FileManager::createDirectory(out);
    // The entry name is harmless in itself, but "shapes" in the destination leads to another
    // folder. Following the link would put evil.svg there, so extraction has to look at what is on
    // disk as well as at the names.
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
    // The marker is found only if the archive holds the content uncompressed. Changing one of its
    // bytes then leaves the zip structure and all sizes intact, and just the checksum fails.
    ASSERT_NE(at, std::string::npos);
    (*bytes)[at + 3] ^= 0x20; // same length, wrong CRC
    ASSERT_TRUE(FileManager::writeAtomically(file, *bytes));

    auto archive = ZipArchive::open(file);
    ASSERT_TRUE(archive);
    // The damage is confined to one entry when reading: the intact one is still returned, the
    // other gives nullopt. Extraction, by contrast, fails as a whole.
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
        // The marker occurs in the first case only. The second archive stays intact and fails
        // because its "blocker/z" needs a folder where the destination has a file.
        if (auto at = bytes->find(marker); at != std::string::npos) {
            (*bytes)[at + 3] ^= 0x20; // same length, wrong CRC
            ASSERT_TRUE(FileManager::writeAtomically(file, *bytes));
        }
        auto out = folder / "out";
        // Both cases start from the same destination: a file to be replaced, a folder the archive
        // does not mention, and the file named "blocker". Together they show replaced, untouched
        // and conflicting items after the failure.
        ASSERT_TRUE(FileManager::createDirectory(out / "keep"));
        ASSERT_TRUE(FileManager::writeAtomically(out / "first.txt", "old"));
        ASSERT_TRUE(FileManager::writeAtomically(out / "keep/x.txt", "x"));
        ASSERT_TRUE(FileManager::writeAtomically(out / "blocker", "a file, not a folder"));
        const auto before = snapshot(out);

        auto archive = ZipArchive::open(file);
        ASSERT_TRUE(archive);
        EXPECT_FALSE(archive->extractAll(out));
        EXPECT_EQ(snapshot(out), before);
        // The comparison covers the parent folder too, so a staging or backup folder next to "out"
        // would make it fail.
        EXPECT_EQ(tree(folder.path()), (std::vector<std::string>{"out", "out/blocker", "out/first.txt",
                                                                 "out/keep", "out/keep/x.txt", "pack.zip"}))
            << "nothing staged is left beside the destination";
    }
}

TEST(ZipArchiveTest, EntryNamesAreTakenAsWritten) {
    testkit::TemporaryFolder folder;
    // File systems commonly allow 255 bytes for a name, which leaves five here. A temporary or
    // backup name made by adding a longer suffix to this one could not be created.
    const std::string longName = std::string(246, 'n') + ".txt"; // 250 bytes, a legal file name
    // Percent escapes are ordinary characters in a zip name. "%2e%2e" becomes a folder with just
    // that name and not "..", and "..%2fevil.txt" is one file name without a separator.
    writeZip(folder / "pack.zip", {{"100%.txt", "a"},
                                   {"a%20b.txt", "b"},
                                   {"%2e%2e/evil.txt", "c"},
                                   {"..%2fevil.txt", "d"},
                                   {longName, "e"}});
    auto archive = ZipArchive::open(folder / "pack.zip");
    ASSERT_TRUE(archive);
    auto out = folder / "out";
    ASSERT_TRUE(FileManager::createDirectory(out));
    // An existing file under the long name makes extraction replace it, so that path is tried with
    // the longest name too.
    ASSERT_TRUE(FileManager::writeAtomically(out / longName, "old"));
    auto result = archive->extractAll(out);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(snapshot(out), (std::map<std::string, std::string>{{"100%.txt", "a"},
                                                                 {"a%20b.txt", "b"},
                                                                 {"%2e%2e", "<folder>"},
                                                                 {"%2e%2e/evil.txt", "c"},
                                                                 {"..%2fevil.txt", "d"},
                                                                 {longName, "e"}}));
    // The archive, "out" and the six paths listed above.
    EXPECT_EQ(tree(folder.path()).size(), 8u) << "nothing outside the destination, nothing staged left";
}

// A package of 9,999 folders, in 99 chains 101 deep, unpacked in a child of its own where the editor unpacks
// a template: a few system calls an entry, about what making and removing each folder takes by itself (the
// yardstick), not the tens that checking each name's way twice and walking up the destination for each
// entry took, each growing with the depth.
TEST(ZipArchiveCost, UnpackingTakesAFewSystemCallsAnEntry) {
    // In yardsticks: the unpacking costs one to two.
    constexpr double kMaxRelativeCpu = 6;
    constexpr int kChains = 99;
    // Counts the outermost folder: 99 chains of 101 folders are 9,999 entries.
    constexpr int kDepth = 101;
    testkit::TemporaryFolder folder;
    std::optional<ZipArchive> archive;
    // The folders of each chain, outermost first.
    std::vector<std::string> folders;
    for (int chain = 0; chain < kChains; ++chain) {
        // Grows by "/d" at each step, giving "chain-0", "chain-0/d", "chain-0/d/d" and so on, so a
        // parent always precedes its children in the list.
        std::string path = "chain-" + std::to_string(chain);
        for (int depth = 0; depth < kDepth; ++depth, path += "/d")
            folders.push_back(path);
    }
    // Takes three steps: the preparation, the yardstick, and the call being measured, whose
    // returned text becomes cost.answer.
    const auto cost = testkit::measureCallAgainst(
        [&] {
            std::vector<Item> items;
            for (const auto& path : folders)
                items.push_back({path + "/", ""});
            writeZip(folder / "folders.zip", items);
            archive = ZipArchive::open(folder / "folders.zip");
            fs::create_directory(folder / "yardstick");
            // The folder "edit" is deliberately not made here, so extraction creates the last part
            // of its destination itself.
            fs::create_directories(folder / "Documents" / "workspace");
        },
        [&] {
            // In list order each parent exists before its child is made. The removal below runs
            // backwards, because rmdir takes only empty folders.
            for (const auto& path : folders)
                ::mkdir((folder / "yardstick" / path).c_str(), 0755);
            for (auto path = folders.rbegin(); path != folders.rend(); ++path)
                ::rmdir((folder / "yardstick" / *path).c_str());
        },
        [&] {
            if (!archive)
                return std::string("no archive");
            const auto destination = folder / "Documents" / "workspace" / "edit";
            const auto result = archive->extractAll(destination);
            if (!result)
                return result.error;
            // Counts what is really on disk, so an extraction that is fast because it skipped
            // folders gives a different answer and fails the comparison.
            const auto unpacked = std::distance(fs::recursive_directory_iterator(destination), {});
            return std::to_string(unpacked) + " folders";
        },
        testkit::CallLimits{1ull << 30, 300});
    std::printf("[ package  ] %-40s %s: %s\n", "9,999 folder entries, 101 deep", cost.figures().c_str(),
                cost.answer.c_str());
    ASSERT_TRUE(cost.returned) << cost.ending;
    EXPECT_EQ(cost.answer, std::to_string(folders.size()) + " folders");
    // The count above is checked everywhere, the CPU ratio only where such limits apply.
    if (testkit::callLimitsApply()) {
        EXPECT_LE(cost.relativeCpu(), kMaxRelativeCpu)
            << cost.cpuSeconds << " s against a yardstick of " << cost.yardstickCpuSeconds << " s";
    }
}

// What the entries may hold as a multiple of the archive's size: past it the archive is refused from its
// directory, before a byte is written; at it, unpacked.
TEST(ZipArchiveTest, AnArchiveThatExpandsPastItsLimitIsRefusedBeforeAnythingIsWritten) {
    testkit::TemporaryFolder folder;
    // Four entries of 64 MiB make 256 MiB of zeros. At more than 900 to 1, the archive itself
    // stays below about 300 KB.
    writeZerosZip(folder / "zeros.zip", 4, 64u << 20);
    auto archive = ZipArchive::open(folder / "zeros.zip");
    ASSERT_TRUE(archive);
    const double expansion = double(4 * (64u << 20)) / double(fs::file_size(folder / "zeros.zip"));
    ASSERT_GT(expansion, 900) << "zeros deflate about a thousandfold";
    // Taken just before the call, so the difference afterwards covers the extraction and not the
    // making of the archive.
    const auto written = testkit::bytesWritten();
    // Only the expansion limit is given; the others keep their defaults. About 1000 to 1 is far
    // above 40, so this limit is the one that refuses.
    auto refused = archive->extractAll(folder / "out", {.maxExpansion = 40});
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.error.starts_with("archive too large for its size")) << refused.error;
    EXPECT_LT(testkit::bytesWritten() - written, 4096u) << "nothing of the entries was written";
    EXPECT_FALSE(fs::exists(folder / "out"));
    EXPECT_EQ(tree(folder.path()), std::vector<std::string>{"zeros.zip"});

    // One above the archive's real ratio, so the same archive now passes. The earlier refusal has
    // left it usable.
    auto unpacked = archive->extractAll(folder / "out", {.maxExpansion = expansion + 1});
    EXPECT_TRUE(unpacked) << unpacked.error;
    // The last entry has its full size, so extraction ran to the end.
    EXPECT_EQ(fs::file_size(folder / "out" / "zeros-4"), 64u << 20);
}

} // namespace
