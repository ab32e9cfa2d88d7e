/*
 * Exercises changes to a folder-backed photo library, both those committed through change requests
 * and those made directly on disk. The tests run a change body, blocking with
 * performChangesAndWait or with a completion through performChanges, then check the files on disk
 * and the library's fetches. The last test registers a Follower, which keeps a fetch result
 * current as notices arrive on the library's thread and records a number for each, while the test
 * thread waits on the main run loop. Order matters there: the test waits for the notice of one
 * change before making the next that causes one, so each number can be tied to its cause.
 */
#include <testkit/Patience.h>
#include <testkit/PhotoFolder.h>

#include <media/PhotoLibrary.h>

#include <core/RunLoop.h>

#include <algorithm>
#include <mutex>

using namespace media;
using testkit::photoBytes;
using testkit::writePhoto;
using testkit::year;
namespace fs = std::filesystem;

namespace {

constexpr double kTimeout = testkit::kPatienceSeconds;

FetchOptions images() {
    return FetchOptions{MediaType::Image, FetchOptions::Sort::None};
}

// Every file and folder under `root`, relative, sorted.
std::vector<std::string> listing(const fs::path& root) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.push_back(entry.path().lexically_relative(root).string());
    // Directory iteration has no fixed order, so without sorting two listings of the same tree
    // could compare as different.
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string contents(const fs::path& path) {
    // Binary mode and the buffer iterator keep the bytes exactly as stored, whitespace included. A
    // file that cannot be opened reads as an empty string, so a missing file shows as a mismatch
    // against one with content.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns the first album with this title. When there is none it records a failure, which does not
// stop the test, and returns a default collection, so the caller's next checks run on that.
PhotoAssetCollection album(const PhotoLibrary& library, const std::string& title) {
    for (const auto& collection :
         library.fetchAssetCollections(AssetCollectionType::Album, AssetCollectionSubtype::Any))
        if (collection.localizedTitle == title)
            return collection;
    ADD_FAILURE() << "no album " << title;
    return {};
}

// Follows one fetch result through the changes it is told of (on the library's thread).
class Follower final : public PhotoLibraryChangeObserver {
public:
    explicit Follower(FetchResult<PhotoAsset> watched) : m_watched(std::move(watched)) {}

    // Asks the change what it means for the watched result. When there are details, the result
    // after the change replaces the watched one, so the next notice is measured against the latest
    // state and not the first. An album of 2 photos that gains one records 3; a change elsewhere
    // records -1 and leaves the watched result as it is.
    void photoLibraryDidChange(const PhotoChange& change) override {
        std::lock_guard lock(m_mutex);
        auto details = change.changeDetails(m_watched);
        if (details)
            m_watched = details->fetchResultAfterChanges;
        m_counts.push_back(details ? int(m_watched.count()) : -1); // -1: this result did not change
    }
    // Returns a copy made under the lock, because the library's thread may append while the caller
    // reads.
    std::vector<int> counts() const {
        std::lock_guard lock(m_mutex);
        return m_counts;
    }
    // Gives false when the time runs out first. It is satisfied by at least `count` notices, so a
    // surplus one is caught only by comparing counts() afterwards.
    bool waitForNotices(std::size_t count) const {
        return core::RunLoop::main().runUntil([&] { return counts().size() >= count; }, kTimeout);
    }

private:
    // Guards both members below; mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    FetchResult<PhotoAsset> m_watched;
    std::vector<int> m_counts;
};

TEST(PhotoLibraryChanges, ACreatedPhotoNeverReplacesAFileOfTheSameName) {
    testkit::SamplePhotoFolder fixture;
    testkit::TemporaryFolder outside;
    auto library = PhotoLibrary::create(fixture.root());
    // Read before the change, so that the later comparison shows the old file kept its bytes.
    const auto before = contents(fixture.root() / "p1.jpg");
    const auto source = writePhoto(outside / "p1.jpg", {33, 22, year(2015), std::nullopt});
    std::string identifier;
    ASSERT_TRUE(library->performChangesAndWait(
        [&](PhotoChangeRequest& request) { identifier = request.creationRequestForAssetFromImage(source); }));
    EXPECT_EQ(contents(fixture.root() / "p1.jpg"), before);
    // The name is taken, so the copy gets a number before its extension: p1.jpg is stored as "p1
    // 2.jpg".
    EXPECT_EQ(contents(fixture.root() / "p1 2.jpg"), contents(source));
    std::vector<std::string> ids{identifier};
    auto created = library->fetchAssets(ids);
    ASSERT_EQ(created.count(), 1u);
    // A width of 33 tells the new photo from the sample's own p1.jpg, which is 64 wide.
    EXPECT_EQ(created.object(0).pixelWidth, 33);
}

TEST(PhotoLibraryChanges, AlbumsAreFoldersAndAddingAPhotoMovesItKeepingItsIdentifier) {
    testkit::SamplePhotoFolder fixture;
    auto library = PhotoLibrary::create(fixture.root());
    auto all = library->fetchAssets(images());
    const std::vector<std::string> p1{all.object(0).localIdentifier}; // root/p1.jpg
    const std::vector<std::string> p2{all.object(2).localIdentifier}; // A/p2.jpg
    const std::string emptyAlbum = album(*library, "Empty").localIdentifier;

    std::atomic<bool> done{false};
    core::Expected<void> result;
    std::string trip;
    library->performChanges(
        [&](PhotoChangeRequest& request) {
            // The new album's identifier can be used at once in the same change body, before the
            // commit, and must still name the album afterwards.
            trip = request.creationRequestForAssetCollection("Trip");
            request.addAssets(trip, p1);
            request.addAssets(emptyAlbum, p2);
        },
        [&](core::Expected<void> outcome) {
            result = outcome;
            // Set after `result`, which is not atomic itself: a waiter that sees `done` can then
            // read the finished outcome.
            done = true;
        });
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return done.load(); }, kTimeout));
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_TRUE(fs::exists(fixture.root() / "Trip/p1.jpg"));
    EXPECT_FALSE(fs::exists(fixture.root() / "p1.jpg"));
    EXPECT_TRUE(fs::exists(fixture.root() / "Empty/p2.jpg"));
    EXPECT_EQ(album(*library, "Trip").localIdentifier, trip);
    auto inTrip = library->fetchAssets(album(*library, "Trip"), images());
    ASSERT_EQ(inTrip.count(), 1u);
    EXPECT_EQ(inTrip.object(0).localIdentifier, p1[0]);
    // Album A held p2 and sub/p3; with p2 moved to Empty, one is left.
    EXPECT_EQ(library->fetchAssets(album(*library, "A"), images()).count(), 1u);
    EXPECT_EQ(library->fetchAssets(album(*library, "Empty"), images()).object(0).localIdentifier, p2[0]);
}

TEST(PhotoLibraryChanges, AFailedChangeLeavesNothingBehind) {
    testkit::SamplePhotoFolder fixture;
    auto library = PhotoLibrary::create(fixture.root());
    const auto before = listing(fixture.root());
    // Written beside the fixture's folder and not inside it, so the source never appears in the
    // listings. For the same reason it is removed by hand at the end.
    const auto photo =
        writePhoto(fixture.folder / "../" / (fixture.root().filename().string() + "-source.jpg"));
    const std::vector<std::string> unknown{"0-0"};
    const std::vector<std::string> one{library->fetchAssets(images()).object(0).localIdentifier};
    // A change body that must fail, the error code it must fail with, and a name to print when it
    // does not.
    struct Case {
        const char* name;
        PhotoLibrary::ChangeBody body;
        const char* code;
    };
    const Case cases[] = {
        {"parent title", [](PhotoChangeRequest& r) { r.creationRequestForAssetCollection(".."); },
         "bad-album-title"},
        {"hidden title", [](PhotoChangeRequest& r) { r.creationRequestForAssetCollection(".x"); },
         "bad-album-title"},
        {"nested title", [](PhotoChangeRequest& r) { r.creationRequestForAssetCollection("a/b"); },
         "bad-album-title"},
        {"taken title", [](PhotoChangeRequest& r) { r.creationRequestForAssetCollection("A"); },
         "album-exists"},
        {"not an image",
         [&](PhotoChangeRequest& r) { r.creationRequestForAssetFromImage(fixture.root() / "notes.txt"); },
         "not-an-image"},
        {"unknown photo after a good one",
         [&](PhotoChangeRequest& r) {
             // The first three requests are valid and only the last one fails. The unchanged
             // listing then shows that the change is all or nothing: no copied photo, no Trip
             // folder, and the first photo still in its old place.
             r.creationRequestForAssetFromImage(photo);
             auto trip = r.creationRequestForAssetCollection("Trip");
             r.addAssets(trip, one);
             r.addAssets(trip, unknown);
         },
         "unknown-asset"},
        {"unknown album", [&](PhotoChangeRequest& r) { r.addAssets("0-0", one); }, "unknown-album"},
    };
    // The cases share one library and one folder, so each must leave the tree as it found it for
    // the next to start from the same state.
    for (const auto& c : cases) {
        auto result = library->performChangesAndWait(c.body);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().code, c.code) << c.name;
        EXPECT_EQ(listing(fixture.root()), before) << c.name;
    }
    fs::remove(photo);
}

TEST(PhotoLibraryChanges, ObserversHearOneNoticePerChangeOnDiskOrCommitted) {
    testkit::SamplePhotoFolder fixture;
    testkit::TemporaryFolder outside;
    auto library = PhotoLibrary::create(fixture.root());
    auto inA = library->fetchAssets(album(*library, "A"), images());
    ASSERT_EQ(inA.count(), 2u);
    auto follower = std::make_shared<Follower>(inA);
    // Registered and then unregistered before the first change, so its empty list at the end shows
    // that unregistering took effect.
    auto deaf = std::make_shared<Follower>(inA);
    library->registerChangeObserver(follower);
    library->registerChangeObserver(deaf);
    library->unregisterChangeObserver(deaf);

    // A photo renamed into the album.
    fs::rename(writePhoto(outside / "moved.jpg"), fixture.root() / "A/moved.jpg");
    // Album A now holds p2, sub/p3 and moved.jpg, hence 3. The photo is written outside and
    // renamed in, so the album never shows it half written; a rename needs both folders on one
    // file system.
    ASSERT_TRUE(follower->waitForNotices(1));
    EXPECT_EQ(follower->counts(), (std::vector<int>{3}));

    // A photo still being written is not one yet; another change shows the watch is alive meanwhile.
    const auto bytes = photoBytes({});
    std::ofstream slow(fixture.root() / "A/slow.jpg", std::ios::binary);
    slow.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size() / 2));
    // Pushes the first half out of the stream's buffer, so that an incomplete photo really lies in
    // the album while the next change happens.
    slow.flush();
    fs::rename(writePhoto(outside / "elsewhere.jpg"), fixture.root() / "elsewhere.jpg");
    ASSERT_TRUE(follower->waitForNotices(2));
    // Had the half-written file been taken for a photo, the album would have grown to 4 and this
    // entry would not be -1.
    EXPECT_EQ(follower->counts().back(), -1); // the album did not change
    // The rest is the size less the first half, not the half again, so an odd size loses no byte:
    // 101 bytes would go out as 50 and then 51.
    slow.write(reinterpret_cast<const char*>(bytes.data() + bytes.size() / 2),
               std::streamsize(bytes.size() - bytes.size() / 2));
    slow.close();
    ASSERT_TRUE(follower->waitForNotices(3));
    EXPECT_EQ(follower->counts().back(), 4);

    // A deletion.
    fs::remove(fixture.root() / "A/p2.jpg");
    ASSERT_TRUE(follower->waitForNotices(4));
    EXPECT_EQ(follower->counts().back(), 3);

    // A committed change is told at once; the watch then finds nothing new, as the next notice shows.
    ASSERT_TRUE(library->performChangesAndWait([&](PhotoChangeRequest& request) {
        request.creationRequestForAssetFromImage(writePhoto(outside / "saved.jpg"));
    }));
    // Checked without waiting, because the notice has been delivered by the time
    // performChangesAndWait returns. The photo lands in the root and not in A, so this fifth entry
    // is -1.
    EXPECT_EQ(follower->counts().size(), 5u);
    fs::remove(fixture.root() / "A/moved.jpg");
    ASSERT_TRUE(follower->waitForNotices(6));
    // Had the watch told of saved.jpg a second time, another -1 would stand before the final 2,
    // which is sub/p3 and slow.jpg.
    EXPECT_EQ(follower->counts(), (std::vector<int>{3, -1, 4, 3, -1, 2}));
    EXPECT_TRUE(deaf->counts().empty());
}

} // namespace
