/*
 * Saves small pictures through WUSaveImageUtil into a photo library in a temporary folder and
 * checks both what is reported and what is left on disk. A save leaves an encoded file in the
 * documents folder and files the photo in the library's "Corvane" album, with a fake authorizer
 * deciding on access. Reports arrive asynchronously, so the tests wait for the first one and then
 * drain the library before they count reports or look at files. Failures are provoked with real
 * obstacles, such as a plain file where a folder is needed. A test that needs other access or
 * another root swaps the authorizer first and then calls makeLibrary(), which rebuilds the library
 * and the saver together.
 */
#include "support/SaveReports.h"

#include <photos/ShareFile.h>
#include <photos/WUSaveImageUtil.h>

#include <media/FakePhotoAuthorizer.h>
#include <media/PhotoLibrary.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <core/FileManager.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace photos {

namespace {

namespace fs = std::filesystem;
using media::PhotoAuthorizationStatus;

// Keeps the program's private folders inside a test folder.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// An unreadable file gives an empty vector instead of an error, so a missing file shows up in the
// caller's decode or comparison.
std::vector<std::uint8_t> bytesOf(const fs::path& file) {
    auto text = core::FileManager::readFile(file).value_or("");
    return {text.begin(), text.end()};
}

// A folder that can't be listed counts as empty, so "no album" and "an album without photos" look
// the same to the callers that expect zero entries.
std::vector<std::string> entries(const fs::path& folder) {
    return core::FileManager::contentsOfDirectory(folder).value_or(std::vector<std::string>{});
}

// Returns readable placeholders instead of failing, so a report without an identifier shows up in
// the comparison or the library lookup that follows, with a text that says what was absent.
std::string assetId(const SaveReport& report) {
    if (!report.info)
        return "<no info>";
    auto found = report.info->find("imageAssetId");
    return found != report.info->end() && found->second.asString() ? *found->second.asString() : "<no id>";
}

// Holds one temporary folder, one authorizer and the library and saver built on them. Each test
// gets a new set, and several rebuild parts of it for each case in a table.
class SaveImageTest : public ::testing::Test {
protected:
    void SetUp() override { makeLibrary(folder / "library"); }

    // Replaces the library and the saver together, since a saver keeps working on the library it
    // was given. The library takes the authorizer that is current at this moment, so a new
    // authorizer has to be assigned before the call. The saver goes back to the common "Documents"
    // folder each time.
    void makeLibrary(const fs::path& root) {
        library = media::PhotoLibrary::create(root, authorizer);
        saver = WUSaveImageUtil(library, folder / "Documents");
    }

    // Grants access as the user would have done before.
    void grant(PhotoAuthorizationStatus status = PhotoAuthorizationStatus::Authorized) {
        // Here the status is already settled when the save starts. The access table uses
        // setAnswer() instead for a status that is still undetermined and gets its reply when the
        // save asks.
        authorizer->answer(status);
    }

    // Saves and waits for the one report (failing the test when a second follows).
    SaveReport save(std::shared_ptr<const gfx::Image> image) {
        SaveReports reports;
        saver.saveImage(std::move(image), reports.completion());
        EXPECT_TRUE(reports.waitFor(1));
        // Draining after the first report gives a second, unwanted one the chance to arrive before
        // the reports are counted.
        EXPECT_TRUE(drain(*library));
        auto all = reports.reports();
        EXPECT_EQ(all.size(), 1u);
        // EXPECT_EQ doesn't stop the function, so an empty list still gets here and must not reach
        // front().
        return all.empty() ? SaveReport{} : all.front();
    }

    fs::path root() const { return library->root(); }
    fs::path album() const { return root() / "Corvane"; }

    // Declared first and therefore destroyed last, after the saver and the library that work
    // inside it.
    testkit::TemporaryFolder folder;
    std::shared_ptr<media::FakePhotoAuthorizer> authorizer = std::make_shared<media::FakePhotoAuthorizer>();
    std::shared_ptr<media::PhotoLibrary> library;
    // A placeholder without a library; SetUp() replaces it before a test body runs.
    WUSaveImageUtil saver{nullptr, {}};
};

TEST_F(SaveImageTest, TranslucentPictureBecomesAPngWithTheAppsTextInTheAlbum) {
    grant();
    auto image = translucentImage();
    const auto report = save(image);
    // The identifier comes from the report itself, so the comparison below proves the shape of the
    // report but not that the identifier is valid. The library lookups at the end of the test
    // prove that.
    const auto id = assetId(report);
    EXPECT_EQ(report, (SaveReport{true, "Add To Album Success",
                                  core::PropertyValue::Dictionary{{"imageAssetId", id}}}));

    const auto kept = bytesOf(folder / "Documents" / "Corvane.png");
    auto decoded = gfx::ImageDecoder::decode(kept);
    ASSERT_TRUE(decoded);
    // Converted to the layout the source pixels are compared in, whatever format the decoder
    // returned. A difference of one level per byte is allowed for rounding.
    auto straight = (*decoded)->converted(gfx::Image::Format::RGBA8);
    ASSERT_EQ(straight->pixelWidth(), 10);
    ASSERT_EQ(straight->pixelHeight(), 10);
    const auto want = image->pixels();
    const auto got = straight->pixels();
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(int(got[i]), int(want[i]), 1) << "byte " << i;
    auto metadata = gfx::ImageDecoder::readMetadata(kept);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->software, "Corvane");
    EXPECT_EQ(metadata->description, "created by Corvane");

    const auto filed = entries(album());
    ASSERT_EQ(filed.size(), 1u);
    // The album's copy has to match the documents file byte for byte, so the checks on pixels and
    // metadata above hold for it as well.
    EXPECT_EQ(bytesOf(album() / filed.front()), kept);
    const std::string ids[] = {id};
    auto found = library->fetchAssets(ids);
    ASSERT_EQ(found.count(), 1u);
    EXPECT_EQ(library->fileForAsset(id), album() / filed.front());
}

// Sets the process's umask for the scope.
class UmaskScope {
public:
    // umask() sets the new mask and returns the old one, which the destructor puts back. The mask
    // belongs to the whole process, so it also applies to files written on the library's threads.
    explicit UmaskScope(mode_t mask) : m_previous(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_previous); }
    // A copy would restore the mask a second time, possibly after another scope had changed it.
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t m_previous;
};

// The permission bits, to compare with octal modes.
unsigned modeOf(const fs::path& file) {
    // The mask fs::perms::all also covers the set-id and sticky bits, so an unexpected one of
    // those fails the comparison too.
    return static_cast<unsigned>(fs::status(file).permissions() & fs::perms::all);
}

// Saved pictures and share copies are the user's: other programs (a viewer, a mail program, a backup) open
// them, so they get a new file's mode under the umask, whatever the app's private files get.
TEST_F(SaveImageTest, SavedPicturesAndShareCopiesGetANewFilesModeUnderTheUmask) {
    grant();
    struct Case {
        mode_t umask;
        unsigned mode;
    };
    // A new file starts from 0666 and loses the bits in the umask: 0666 without 022 is 0644, and
    // without 002 it is 0664. Two masks are needed, because a mode fixed at 0644 would pass the
    // first case.
    const Case cases[] = {{022, 0644}, {002, 0664}};
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "umask 0" << c.umask << ", mode 0" << c.mode);
        // Set before the library is made, so everything created in this case falls under the mask.
        // It is restored at the end of each round.
        const UmaskScope umask(c.umask);
        // A new root for each case keeps the album count below independent of the case before.
        makeLibrary(folder / ("library" + std::to_string(++index)));
        // One picture of each kind, then a batch of both.
        for (const auto& image : {translucentImage(), opaqueImage()}) {
            const auto id = assetId(save(image));
            const auto file = library->fileForAsset(id);
            ASSERT_TRUE(file) << id;
            EXPECT_EQ(modeOf(*file), c.mode) << *file;

            const auto copy = ShareFile::ensure(image);
            ASSERT_TRUE(copy);
            EXPECT_EQ(modeOf(*copy), c.mode) << *copy;
        }
        SaveReports reports;
        saver.saveImages({translucentImage(), opaqueImage()}, reports.completion());
        ASSERT_TRUE(reports.waitFor(1));
        ASSERT_TRUE(drain(*library));
        ASSERT_TRUE(reports.reports().front().success);
        const auto filed = entries(album());
        // Two single saves and a batch of two make four files.
        ASSERT_EQ(filed.size(), 4u);
        for (const auto& name : filed)
            EXPECT_EQ(modeOf(album() / name), c.mode) << name;
    }
    // Other tests expect the private folder empty after their saves.
    for (const bool alpha : {true, false})
        core::FileManager::removeItem(ShareFile::path(alpha));
}

TEST_F(SaveImageTest, OpaquePictureBecomesAJpegWithTheAppsExif) {
    grant();
    EXPECT_TRUE(save(opaqueImage()).success);
    const auto kept = bytesOf(folder / "Documents" / "Corvane.jpg");
    // The type is read from the content, so a PNG under a .jpg name would fail.
    EXPECT_EQ(gfx::ImageDecoder::sniff(kept), gfx::ImageDecoder::Type::Jpeg);
    auto metadata = gfx::ImageDecoder::readMetadata(kept);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->software, "Corvane");
    EXPECT_EQ(metadata->description, "created by Corvane");
    // An opaque picture leaves just the JPEG; the translucent one in the test above becomes a PNG.
    EXPECT_FALSE(core::FileManager::fileExists(folder / "Documents" / "Corvane.png"));
    EXPECT_EQ(entries(album()).size(), 1u);
}

TEST_F(SaveImageTest, AccessDecidesWhetherAnythingIsWritten) {
    // The same text is expected whether access was denied earlier or is refused when the save asks
    // for it.
    const std::string rejected =
        "reject the current app access to the album, you need to open the access switch";
    struct Case {
        const char* name;
        std::function<void(media::FakePhotoAuthorizer&)> setUp;
        bool withImage;
        bool success;
        std::string message;
    };
    const std::vector<Case> cases{
        {"restricted", [](auto& a) { a.answer(PhotoAuthorizationStatus::Restricted); }, true, false,
         "parental control, no access allowed"},
        {"denied", [](auto& a) { a.answer(PhotoAuthorizationStatus::Denied); }, true, false, rejected},
        {"not determined, then refused", [](auto& a) { a.setAnswer(PhotoAuthorizationStatus::Denied); }, true,
         false, rejected},
        {"not determined, then authorized",
         [](auto& a) { a.setAnswer(PhotoAuthorizationStatus::Authorized); }, true, true,
         "Add To Album Success"},
        {"limited", [](auto& a) { a.answer(PhotoAuthorizationStatus::Limited); }, true, true,
         "Add To Album Success"},
        {"no image", [](auto& a) { a.answer(PhotoAuthorizationStatus::Authorized); }, false, false,
         "failed to general picture"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Access is remembered by the authorizer, so each case starts with a new one, prepared
        // before makeLibrary() hands it to the library.
        authorizer = std::make_shared<media::FakePhotoAuthorizer>();
        c.setUp(*authorizer);
        makeLibrary(folder / ("library" + std::to_string(++index)));
        // Each case also gets its own documents folder. In the common one, the PNG from a
        // successful case would still be there when a later case expects no file. This has to
        // follow makeLibrary(), which resets the saver to the common folder.
        saver = WUSaveImageUtil(library, folder / ("Documents" + std::to_string(index)));
        const auto report = save(c.withImage ? translucentImage() : nullptr);
        EXPECT_EQ(report.success, c.success);
        EXPECT_EQ(report.message, c.message);
        // A refused save must not write the documents file either, so access has to be settled
        // before anything is encoded to disk.
        EXPECT_EQ(core::FileManager::fileExists(saver.documentsDirectory() / "Corvane.png"), c.success);
        EXPECT_EQ(entries(album()).size(), c.success ? 1u : 0u);
        if (!c.success) {
            EXPECT_FALSE(report.info);
        }
    }
}

TEST_F(SaveImageTest, AnExistingAlbumIsAdoptedAndAMissingOneMadeAgain) {
    grant();
    // The album folder exists before the first save, made by hand and not by the library.
    ASSERT_TRUE(core::FileManager::createDirectory(album()));
    const auto first = save(translucentImage());
    const auto second = save(translucentImage());
    EXPECT_EQ(first.message, "Add To Album Success");
    EXPECT_EQ(second.message, "Add To Album Success");
    // The same picture saved twice gives two photos with different identifiers; nothing merges
    // duplicates.
    EXPECT_NE(assetId(first), assetId(second));
    // Two photos in the album, one documents file overwritten.
    EXPECT_EQ(entries(album()).size(), 2u);
    EXPECT_EQ(entries(folder / "Documents"), std::vector<std::string>{"Corvane.png"});

    // The user deletes the album; the next save (here by a fresh start) makes it again.
    ASSERT_TRUE(core::FileManager::removeItem(album()));
    // The new library on the same root starts without anything the old one remembered about the
    // album.
    makeLibrary(root());
    const auto third = save(opaqueImage());
    EXPECT_EQ(third.message, "Add To Album Success");
    EXPECT_EQ(entries(album()).size(), 1u);
}

TEST_F(SaveImageTest, AFileNamedLikeTheAlbumKeepsThePhotoInTheRootAndStillSucceeds) {
    grant();
    ASSERT_TRUE(core::FileManager::createDirectory(root()));
    // A plain file takes the album's name, so the folder can't be created.
    ASSERT_TRUE(core::FileManager::writeAtomically(album(), "not an album"));
    const auto report = save(translucentImage());
    const auto id = assetId(report);
    // Success here means that the photo is in the library; the text alone tells that the album
    // could not be used. The identifier is still reported and leads to the file in the root.
    EXPECT_EQ(report, (SaveReport{true, "Add To Album Failed",
                                  core::PropertyValue::Dictionary{{"imageAssetId", id}}}));
    auto file = library->fileForAsset(id);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->parent_path(), root());
    // The file in the way belongs to the user and has to keep its content.
    EXPECT_EQ(core::FileManager::readFile(album()), "not an album");
}

TEST_F(SaveImageTest, AnUnwritableLibraryReportsOneFailureAndLeavesNoStrayFile) {
    grant();
    ASSERT_TRUE(
        core::FileManager::writeAtomically(folder / "blocker", "a file where the library's folder would be"));
    makeLibrary(folder / "blocker" / "library");
    const auto report = save(translucentImage());
    // Unlike a refused save, which carries no info at all, this failure has the identifier key
    // with an empty value.
    EXPECT_EQ(report, (SaveReport{false, "Add To Album Failed",
                                  core::PropertyValue::Dictionary{{"imageAssetId", ""}}}));
    // No "library" folder is listed, although SetUp() made a library there: creating the object
    // alone leaves nothing on disk. The capital letter sorts "Documents" before "blocker".
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"Documents", "blocker"}));
    // The documents file is written before the library is tried, so it stays behind after the
    // failure.
    EXPECT_EQ(entries(folder / "Documents"), std::vector<std::string>{"Corvane.png"});
}

TEST_F(SaveImageTest, TheAlbumAndTheEncodingSayWhyTheyFailed) {
    grant();
    // An album that cannot be made: a file holds its name, or the library's folder cannot exist.
    struct AlbumCase {
        const char* name;
        // Places the obstacle below the given base and returns the root the library should use.
        std::function<fs::path(const fs::path& base)> root;
        const char* code;
        // What the message names: the album, or else the library's folder.
        bool namesAlbum;
    };
    const AlbumCase albums[] = {
        {"a file named like the album",
         [](const fs::path& base) {
             // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
             // lambda has to return a path.
             EXPECT_TRUE(core::FileManager::writeAtomically(base / "library" / "Corvane", "x"));
             return base / "library";
         },
         "album-exists", true},
        {"a file where the library would be",
         [](const fs::path& base) {
             EXPECT_TRUE(core::FileManager::writeAtomically(base / "blocker", "x"));
             return base / "blocker" / "library";
         },
         "unwritable-library", false},
    };
    int index = 0;
    for (const auto& c : albums) {
        SCOPED_TRACE(c.name);
        const auto base = folder / ("album" + std::to_string(++index));
        ASSERT_TRUE(core::FileManager::createDirectory(base / "library"));
        const auto root = c.root(base);
        makeLibrary(root);
        // Asks for the album directly, without a save, because the reports carry just a general
        // text while this result has an error code and a message.
        auto album = saver.collection();
        ASSERT_FALSE(album);
        EXPECT_EQ(album.error().code, c.code);
        // The message has to name what is in the way: the quoted album name in the first case, the
        // full path of the root in the second.
        const std::string named = c.namesAlbum ? std::string("\"Corvane\"") : root.string();
        EXPECT_NE(album.error().message.find(named), std::string::npos) << album.error().message;
    }
    // The same call on a root without obstacles succeeds, so the errors above come from the
    // obstacles.
    makeLibrary(folder / "library");
    EXPECT_TRUE(saver.collection());

    // An opaque picture is a JPEG, whose metadata block cannot hold a comment this long.
    gfx::ImageMetadata tooLong;
    // A JPEG segment gives its length in 16 bits, so it ends at 65,535 bytes and 70,000 characters
    // can't fit in one.
    tooLong.userComment = std::string(70000, 'x');
    auto encoded = WUSaveImageUtil::imageToData(*opaqueImage(16, 12), tooLong);
    ASSERT_FALSE(encoded);
    EXPECT_EQ(encoded.error().code, "encoding-failed");
    // The message gives width and height in that order, and the format, so the failed picture can
    // be told from others.
    EXPECT_NE(encoded.error().message.find("16 × 12"), std::string::npos) << encoded.error().message;
    EXPECT_NE(encoded.error().message.find("JPEG"), std::string::npos) << encoded.error().message;
    // A PNG chunk has a 32-bit length field, so the same comment fits and the translucent picture
    // is encoded.
    EXPECT_TRUE(WUSaveImageUtil::imageToData(*translucentImage(), tooLong));
}

TEST_F(SaveImageTest, TheVariantsReportWithTheirOwnTexts) {
    const std::string rejected =
        "reject the current app access to the album, you need to open the access switch";
    // One row sets the access, the state of the disk and the number of pictures, then the expected
    // report. The batch flag chooses between saveImages() and saveImageToAlbum().
    struct Case {
        const char* name;
        PhotoAuthorizationStatus access;
        // "ok", "no album" (a file named like it) or "unwritable" (the root cannot be made)
        std::string library;
        bool batch;
        int images;
        bool success;
        std::string message;
        // The info key holding identifiers, and how many; empty: no info.
        std::string idKey;
        std::size_t ids;
    };
    // The texts are compared character by character, so their spelling here has to match what the
    // saver reports.
    const std::string saved = "successfully saved the image to the camera roll";
    const std::string noAlbum = "adding an image to the album failed, creat ablum failed";
    const std::string failed = "saving image to camera roll failed";
    // When the album can't be made, the save still counts as a success but reports no identifiers,
    // for one picture and for a batch alike. A batch that succeeds reports one identifier for each
    // picture.
    const std::vector<Case> cases{
        {"one image", PhotoAuthorizationStatus::Authorized, "ok", false, 1, true, saved, "imageAssetId", 1},
        {"no image", PhotoAuthorizationStatus::Authorized, "ok", false, 0, false, "failed to general picture",
         "", 0},
        {"one image, no album", PhotoAuthorizationStatus::Authorized, "no album", false, 1, true, noAlbum, "",
         0},
        {"one image, unwritable", PhotoAuthorizationStatus::Authorized, "unwritable", false, 1, false, failed,
         "", 0},
        {"batch", PhotoAuthorizationStatus::Authorized, "ok", true, 3, true, saved, "assetIds", 3},
        {"batch, limited", PhotoAuthorizationStatus::Limited, "ok", true, 2, true, saved, "assetIds", 2},
        {"empty batch", PhotoAuthorizationStatus::Authorized, "ok", true, 0, false,
         "failed to general picture", "", 0},
        {"batch, denied", PhotoAuthorizationStatus::Denied, "ok", true, 2, false, rejected, "", 0},
        {"batch, no album", PhotoAuthorizationStatus::Authorized, "no album", true, 2, true, noAlbum, "", 0},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        authorizer = std::make_shared<media::FakePhotoAuthorizer>();
        authorizer->answer(c.access);
        const auto base = folder / ("case" + std::to_string(++index));
        fs::path root = base / "library";
        if (c.library == "no album") {
            ASSERT_TRUE(core::FileManager::createDirectory(root));
            ASSERT_TRUE(core::FileManager::writeAtomically(root / "Corvane", "x"));
        } else if (c.library == "unwritable") {
            // The base folder exists but "blocker" inside it is a file, so no folder can be made
            // below it.
            ASSERT_TRUE(core::FileManager::createDirectory(base));
            ASSERT_TRUE(core::FileManager::writeAtomically(base / "blocker", "x"));
            root = base / "blocker" / "library";
        }
        makeLibrary(root);
        std::vector<std::shared_ptr<const gfx::Image>> images;
        // Even positions are translucent and odd ones opaque, so the batch of three holds two PNG
        // pictures and one JPEG.
        for (int i = 0; i < c.images; ++i)
            images.push_back(i % 2 ? std::shared_ptr<const gfx::Image>(opaqueImage()) : translucentImage());

        SaveReports reports;
        if (c.batch)
            saver.saveImages(images, reports.completion());
        else
            saver.saveImageToAlbum(images.empty() ? nullptr : images.front(), reports.completion());
        ASSERT_TRUE(reports.waitFor(1));
        // As in save(), a second report would have to arrive during the drain to be counted below.
        ASSERT_TRUE(drain(*library));
        const auto all = reports.reports();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].success, c.success);
        EXPECT_EQ(all[0].message, c.message);
        // An empty key means that the report must carry no info; there are no identifiers to
        // follow up, so the rest of the round is skipped.
        if (c.idKey.empty()) {
            EXPECT_FALSE(all[0].info);
            continue;
        }
        ASSERT_TRUE(all[0].info);
        // The key is looked up before at() is used, so a missing key fails the assertion below
        // instead of throwing.
        const auto* value = all[0].info->count(c.idKey) ? &all[0].info->at(c.idKey) : nullptr;
        ASSERT_TRUE(value);
        // A single save reports its identifier as a string, a batch as an array; both end up in
        // one list. An array element that isn't a string becomes an empty text, so it still counts
        // but then fails the lookup.
        std::vector<std::string> ids;
        if (value->asString())
            ids.push_back(*value->asString());
        else if (value->asArray())
            for (const auto& id : *value->asArray())
                ids.push_back(id.asString() ? *id.asString() : "");
        EXPECT_EQ(ids.size(), c.ids);
        for (const auto& id : ids) {
            auto file = library->fileForAsset(id);
            ASSERT_TRUE(file) << id;
            // Each identifier has to lead to a file inside the album and not just somewhere in the
            // library.
            EXPECT_EQ(file->parent_path(), root / "Corvane");
        }
        // The private files the photos were made from are gone.
        EXPECT_TRUE(entries(core::FileManager::temporaryDirectory()).empty());
    }
}

} // namespace

} // namespace photos
