/*
 * Checks how downloaded packages are unpacked, with zip files that the tests build themselves in
 * temporary folders. For a background, decryptPackage takes a path below the documents folder and
 * gives back the deciphered bytes of one file; for a template, unzipTemplate fills a target folder
 * with flattened, deciphered members. Both are also given missing, unreadable, escaping and hugely
 * compressed packages, and afterwards the folders are listed to show that nothing was left behind.
 * The last test drives the fake downloader by hand through a queue of three downloads and lets it
 * copy fixture files in place of unpacking.
 */
#include <materials/testing/EncipheredMaterial.h>

#include <materials/Managers/MaterialDownloader.h>
#include <materials/testing/FakeMaterialDownloader.h>

#include <core/FileManager.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <testkit/BytesWritten.h>
#include <testkit/TemporaryFolder.h>
#include <testkit/ZipWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace materials {

namespace {

namespace fs = std::filesystem;
using fixtures::encipherHead;
using fixtures::randomBytes;

// The tests share this home, so they keep to separate folders in the documents: "bg", "zeros" and
// "fake". Exact listings of "bg" and "zeros" would fail if another test wrote there.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

fs::path documents() {
    return core::FileManager::documentsDirectory();
}

// Lists folders as well as files by relative path, so an exact match also proves that no subfolder
// remained.
std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> names;
    // A missing folder gives the same empty list as an empty one; tests that need the difference
    // ask fs::exists.
    if (!fs::exists(folder))
        return names;
    for (auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    // The order of directory iteration is unspecified, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

// Scratch folders the unpacking left in the private temporary folder.
std::size_t leftoverUnpackFolders() {
    // If the temporary folder cannot be listed, the count is 0, the same as when nothing is left
    // over.
    auto names = core::FileManager::contentsOfDirectory(core::FileManager::temporaryDirectory());
    return names ? std::size_t(
                       std::count_if(names->begin(), names->end(),
                                     [](const std::string& name) { return name.starts_with("unpack-"); }))
                 : 0;
}

TEST(MaterialPackagesTest, DecryptPackageGivesTheFirstFileDeciphered) {
    auto downloader = MaterialDownloader::create();
    // A noisy opaque picture: its PNG is far longer than the enciphered head.
    std::vector<std::uint8_t> pixels(64 * 64 * 4);
    auto noise = randomBytes(pixels.size(), 1);
    std::copy(noise.begin(), noise.end(), pixels.begin());
    // Every fourth byte, from index 3 on, is the alpha value. At full alpha, premultiplied and
    // straight colours are the same, so the pixels can be compared byte for byte after the round
    // trip.
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    auto image = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 64, 64, pixels, true);
    auto png = gfx::ImageEncoder::png(*image);
    ASSERT_TRUE(png);
    // Noise hardly compresses, so the 64 * 64 * 4 = 16384 bytes of pixels stay above this bound as
    // a PNG; a flat picture would shrink far below it.
    ASSERT_GT(png->size(), 9216u);
    std::string plain(png->begin(), png->end());

    testkit::writeZip(documents() / "bg/one.zip", {{"picture.png", encipherHead(plain)}});
    auto bytes = downloader->decryptPackage("bg/one.zip");
    ASSERT_TRUE(bytes);
    // Decoding shows that the result is a usable picture from head to end, not merely that some
    // bytes came back.
    auto decoded = gfx::ImageDecoder::decode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    ASSERT_TRUE(decoded);
    auto rgba = (*decoded)->converted(gfx::Image::Format::RGBA8);
    // With both ends given, std::equal also fails when the two pixel buffers differ in length.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), rgba->pixels().begin(), rgba->pixels().end()));

    // A folder and two files: the first file in sorted order, each folder before its members.
    testkit::writeZip(documents() / "bg/two.zip",
                      {{"pack/", ""}, {"pack/2.bin", "second"}, {"pack/1.bin", "first"}, {"z.bin", "last"}});
    // The archive lists 2.bin before 1.bin, yet "first" comes back: sorted order decides, not the
    // order of the entries. A leading slash is accepted and the path is still taken from the
    // documents folder.
    EXPECT_EQ(downloader->decryptPackage("/bg/two.zip").valueOr(""), "first");

    // Nothing unpacked stays, neither beside the packages nor in the temporary folder.
    EXPECT_EQ(tree(documents() / "bg"), (std::vector<std::string>{"one.zip", "two.zip"}));
    EXPECT_EQ(leftoverUnpackFolders(), 0u);

    // Missing, not an archive, hostile, empty: nothing, and the reason names the package.
    ASSERT_TRUE(core::FileManager::writeAtomically(documents() / "bg/text.zip", "not an archive"));
    // Taken from the folder "bg", the entry "../evil.png" would land directly in the documents
    // folder, which is where the check at the end looks.
    testkit::writeZip(documents() / "bg/evil.zip", {{"../evil.png", plain}});
    testkit::writeZip(documents() / "bg/empty.zip", {{"folder/", ""}});
    struct Failure {
        const char* path;
        const char* code;
        const char* reason;
    };
    // The first four packages fail for what is or is not in the file. The last names an existing
    // package but by a path that climbs out of the documents folder, so it is refused for the path
    // alone.
    const Failure failures[] = {
        {"bg/missing.zip", "not-found", "has not been downloaded"},
        {"bg/text.zip", "unknown-format", "not a readable archive"},
        {"bg/evil.zip", "refused", "was refused"},
        {"bg/empty.zip", "empty", "holds no file"},
        {"../bg/one.zip", "refused", "would leave the documents folder"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.path);
        auto bytes = downloader->decryptPackage(failure.path);
        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.error().code, failure.code);
        // The message repeats the path as the caller gave it, so a log line can be matched to its
        // request.
        EXPECT_NE(bytes.error().message.find(failure.path), std::string::npos) << bytes.error().message;
        EXPECT_NE(bytes.error().message.find(failure.reason), std::string::npos) << bytes.error().message;
    }
    EXPECT_EQ(leftoverUnpackFolders(), 0u);
    EXPECT_FALSE(fs::exists(documents() / "evil.png"));
}

TEST(MaterialPackagesTest, UnzipTemplateFlattensAndDeciphersTheMembers) {
    testkit::TemporaryFolder work;
    // One long and one short picture, 12000 and 3000 bytes; both must come out whole, whatever
    // part of them encipherHead changed.
    auto picture = randomBytes(12000, 2);
    auto topLevel = randomBytes(3000, 3);
    const std::string config = R"({"id": 7})";
    // Enciphered pictures lie both in a folder and at the top level, while the JSON is packed in
    // plain form.
    testkit::writeZip(work / "tpl.zip", {{"tpl/", ""},
                                         {"tpl/a.png", encipherHead(picture)},
                                         {"tpl/config.json", config},
                                         {"b.png", encipherHead(topLevel)}});
    auto target = work / "template";
    // A file from before stands in the target, so the listing below shows whether old content is
    // replaced or merely added to.
    work.write("template/old.txt", "from an earlier template");

    auto downloader = MaterialDownloader::create();
    ASSERT_TRUE(downloader->unzipTemplate(work / "tpl.zip", target));
    // The folder "tpl" has gone, config.json has become default.json, and old.txt is no longer
    // there.
    EXPECT_EQ(tree(target), (std::vector<std::string>{"a.png", "b.png", "default.json"}));
    EXPECT_EQ(work.read("template/a.png"), picture);
    EXPECT_EQ(work.read("template/b.png"), topLevel);
    // The JSON was not enciphered and must pass through unchanged, unlike the pictures.
    EXPECT_EQ(work.read("template/default.json"), config);

    // With several JSON members the last one in listing order wins; a top-level one of another name
    // stays beside it as it was.
    testkit::writeZip(work / "two.zip",
                      {{"info.json", "{\"top\": 1}"}, {"x/", ""}, {"x/z.json", "{\"z\": 1}"}});
    // The same target is used again, so the exact listing also shows that a.png and b.png of the
    // first template were cleared.
    ASSERT_TRUE(downloader->unzipTemplate(work / "two.zip", target));
    EXPECT_EQ(tree(target), (std::vector<std::string>{"default.json", "info.json"}));
    EXPECT_EQ(work.read("template/default.json"), "{\"z\": 1}");
    EXPECT_EQ(work.read("template/info.json"), "{\"top\": 1}");

    // Two members that would both land at the top level under one name: refused whole, never one
    // silently replacing the other; nothing is left half unpacked.
    struct Clash {
        const char* name;
        std::vector<testkit::ZipItem> items;
    };
    // In each case flattening would bring two things to the name "img.png". In the first,
    // "tpl/img.png" and "tpl/sub/img.png" both lose their folders; in the last, the clash is
    // between a folder at the top level and a file moved up from "t".
    for (const auto& clash :
         {Clash{"folder and sub-folder",
                {{"tpl/", ""}, {"tpl/img.png", "one"}, {"tpl/sub/", ""}, {"tpl/sub/img.png", "two"}}},
          Clash{"top level and folder", {{"img.png", "one"}, {"tpl/", ""}, {"tpl/img.png", "two"}}},
          Clash{"two folders", {{"a/", ""}, {"a/img.png", "one"}, {"b/", ""}, {"b/img.png", "two"}}},
          Clash{"a file named as a top-level folder",
                {{"img.png/", ""}, {"img.png/x", "one"}, {"t/img.png", "2"}}}}) {
        SCOPED_TRACE(clash.name);
        testkit::writeZip(work / "clash.zip", clash.items);
        // The target is filled again in each round, so that its absence afterwards is the work of
        // this call and not of the round before.
        work.write("template/old.txt", "from an earlier template");
        auto unpacked = downloader->unzipTemplate(work / "clash.zip", target);
        ASSERT_FALSE(unpacked);
        EXPECT_EQ(unpacked.error().code, "refused");
        // The name is looked for in its quotation marks, so that the message must name the
        // clashing member itself.
        EXPECT_NE(unpacked.error().message.find("\"img.png\""), std::string::npos)
            << unpacked.error().message;
        // A refusal costs the earlier template too: the whole target is gone, and a caller that
        // wants to keep the old one must unpack elsewhere first.
        EXPECT_FALSE(fs::exists(target));
    }
    // This covers the successful unpackings above as well as the refused ones.
    EXPECT_EQ(leftoverUnpackFolders(), 0u);

    // Nested folders flatten whole: no folder of the package stays behind.
    testkit::writeZip(work / "nested.zip", {{"tpl/", ""},
                                            {"tpl/a.png", encipherHead(picture)},
                                            {"tpl/sub/", ""},
                                            {"tpl/sub/b.png", encipherHead(topLevel)},
                                            {"tpl/sub/config.json", config}});
    ASSERT_TRUE(downloader->unzipTemplate(work / "nested.zip", target));
    // A surviving folder "sub" would show up here, since the listing includes folders.
    EXPECT_EQ(tree(target), (std::vector<std::string>{"a.png", "b.png", "default.json"}));
    EXPECT_EQ(work.read("template/b.png"), topLevel);

    // A hostile, missing or unreadable package leaves nothing and says so.
    testkit::writeZip(work / "evil.zip", {{"ok.png", "fine"}, {"../evil", "x"}});
    // In evil.zip a harmless member comes before the escaping one, so a check made while unpacking
    // could already have written ok.png; the target must not keep it.
    ASSERT_TRUE(core::FileManager::writeAtomically(work / "text.zip", "not an archive"));
    struct Failure {
        const char* package;
        const char* code;
    };
    // The nested template still fills the target when the first round begins, so the hostile
    // package has to clear it; the later rounds show that none is created.
    for (const auto& failure : {Failure{"evil.zip", "refused"}, Failure{"missing.zip", "not-found"},
                                Failure{"text.zip", "unknown-format"}}) {
        SCOPED_TRACE(failure.package);
        auto unpacked = downloader->unzipTemplate(work / failure.package, target);
        ASSERT_FALSE(unpacked);
        EXPECT_EQ(unpacked.error().code, failure.code);
        // unzipTemplate is given a full path and names it in full, whereas decryptPackage names
        // the path below the documents folder.
        EXPECT_NE(unpacked.error().message.find((work / failure.package).string()), std::string::npos)
            << unpacked.error().message;
        EXPECT_FALSE(fs::exists(target));
    }
    // From the target "template", the entry "../evil" would come out here, beside it.
    EXPECT_FALSE(fs::exists(work / "evil"));
}

// A megabyte of zeros that unpacks to 1,000 MiB (four entries of 250 MiB, each within what an entry may
// hold, all within a gibibyte), as a template and as a background: refused before a byte of it is
// written, and nothing left. Real packages of either kind barely compress.
TEST(MaterialPackagesTest, AThousandfoldPackageIsRefusedBeforeAnythingIsWritten) {
    testkit::TemporaryFolder work;
    testkit::writeZerosZip(documents() / "zeros/package.zip", 4, std::uint64_t(250) << 20);
    auto downloader = MaterialDownloader::create();
    // The two calls return different types, so each is wrapped to give a plain success or error
    // and one loop can check both.
    const struct {
        const char* kind;
        std::function<core::Expected<void>()> unpack;
    } kinds[] = {
        {"template",
         [&] { return downloader->unzipTemplate(documents() / "zeros/package.zip", work / "template"); }},
        {"background",
         [&]() -> core::Expected<void> {
             auto bytes = downloader->decryptPackage("zeros/package.zip");
             // Only the error is passed on; the bytes of a success would be dropped, as the test
             // has no use for them.
             if (!bytes)
                 return core::Unexpected(std::move(bytes).error());
             return {};
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        // The counter is read right before and right after the call, so that output from the
        // checks below does not count towards the package.
        const auto written = testkit::bytesWritten();
        const auto unpacked = kind.unpack();
        // The difference is held below 64 << 10 = 65536 bytes, a tiny part of the 1000 MiB that
        // full unpacking would write.
        const auto wrote = testkit::bytesWritten() - written;
        ASSERT_FALSE(unpacked);
        EXPECT_EQ(unpacked.error().code, "refused");
        EXPECT_NE(unpacked.error().message.find("too large for its size"), std::string::npos)
            << unpacked.error().message;
        // The log's lines only.
        EXPECT_LT(wrote, 64u << 10);
    }
    EXPECT_FALSE(fs::exists(work / "template"));
    // Refusing a package does not delete it: the file stays where it was.
    EXPECT_EQ(tree(documents() / "zeros"), std::vector<std::string>{"package.zip"});
    EXPECT_EQ(leftoverUnpackFolders(), 0u);
}

TEST(FakeMaterialDownloaderTest, ScriptsTheQueueAndCopiesFixtures) {
    // Turns each callback into one line of text, so a single comparison checks the kind, the order
    // and the numbers of the events together.
    struct Recorder : MaterialDownloaderDelegate {
        std::vector<std::string> events;
        void didAddDownload(const core::URL& url) override {
            events.push_back("add " + url.lastPathComponent());
        }
        void didFailDownload(const core::URL& url) override {
            events.push_back("fail " + url.lastPathComponent());
        }
        void didCancelDownload(const core::URL& url) override {
            events.push_back("cancel " + url.lastPathComponent());
        }
        void didFinishDownload(const core::URL& url, const fs::path&, std::size_t remaining) override {
            events.push_back("finish " + url.lastPathComponent() + " " + std::to_string(remaining));
        }
        void didUpdateDownloadProgress(const core::URL& url, const net::HttpProgress& progress,
                                       std::size_t) override {
            // The fraction becomes a whole percentage, cut off and not rounded: 0.5 gives "50".
            events.push_back("progress " + url.lastPathComponent() + " " +
                             std::to_string(int(progress.fractionCompleted() * 100)));
        }
    };
    auto recorder = std::make_shared<Recorder>();
    FakeMaterialDownloader fake;
    fake.setDelegate(recorder);
    auto a = fake.download("fake/a.png");
    ASSERT_TRUE(a);
    // One download is current at a time: "a" starts and gives a value, while "b" and "c" are
    // queued and give none.
    EXPECT_FALSE(fake.download("fake/b.png"));
    EXPECT_FALSE(fake.download("fake/c.png"));
    // Asking again for the current download returns the same value and adds no second "add" event;
    // the leading slash makes no difference.
    EXPECT_EQ(fake.download("/fake/a.png"), a);
    // Each of these calls acts on the download then at the head. "a" progresses and finishes with
    // two left, "b" fails, and "c", the last, is cancelled.
    fake.progress(0.5);
    fake.finish("A");
    fake.fail();
    fake.cancelDownloads();
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"add a.png", "add b.png", "add c.png", "progress a.png 50",
                                        "finish a.png 2", "fail b.png", "cancel c.png"}));
    // The fake stores the given body below the documents folder, so the real isDownloaded finds it
    // too.
    EXPECT_EQ(core::FileManager::readFile(documents() / "fake/a.png"), "A");
    EXPECT_TRUE(MaterialDownloader::isDownloaded("fake/a.png"));
    EXPECT_FALSE(fake.isDownloading());

    testkit::TemporaryFolder fixture;
    fixture.write("tpl/default.json", "{}");
    fixture.write("tpl/a.png", "plain");
    fake.setTemplateFixture(fixture / "tpl");
    // One fixture folder serves both kinds of package.
    fake.setPackageFixture(fixture / "tpl");
    auto target = fixture / "out";
    // No any.zip exists: the fake takes its files from the fixture and does not open the package
    // it is given.
    EXPECT_TRUE(fake.unzipTemplate(fixture / "any.zip", target));
    EXPECT_EQ(tree(target), (std::vector<std::string>{"a.png", "default.json"}));
    // "plain" is the content of a.png, the first by name of the two fixture files.
    EXPECT_EQ(fake.decryptPackage("any.zip").valueOr(""), "plain");
}

} // namespace

} // namespace materials
