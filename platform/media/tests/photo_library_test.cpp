/*
 * Checks what a photo library built over a folder tree reports, and to whom. The tests create a
 * library with PhotoLibrary::create on a temporary folder, fetch assets or collections from it,
 * and compare sizes, titles, dates and identifiers with what the folder is known to hold. One test
 * writes a photo through a change request to a root that does not exist yet. The last two turn to
 * access: one changes the answers of a fake authorizer between fetches, the other waits for the
 * desktop authorizer's callback.
 */
#include <testkit/Patience.h>
#include <testkit/PhotoFolder.h>

#include <media/FakePhotoAuthorizer.h>
#include <media/FolderPhotoAuthorizer.h>
#include <media/PhotoLibrary.h>

#include <core/RunLoop.h>

#include <atomic>
#include <thread>

using namespace media;
using testkit::photoBytes;
using testkit::writePhoto;
using testkit::year;
namespace fs = std::filesystem;

namespace {

using Sizes = std::vector<std::pair<int, int>>;

// Keeps the order of the result, so comparing with an expected list checks both which photos came
// back and how they were sorted. This works because the five sample photos all differ in size.
Sizes sizesOf(const FetchResult<PhotoAsset>& result) {
    Sizes sizes;
    for (const auto& asset : result)
        sizes.emplace_back(asset.pixelWidth, asset.pixelHeight);
    return sizes;
}

// A collection without a title is listed as "(none)", so it shows up as a readable mismatch.
std::vector<std::string> titlesOf(const FetchResult<PhotoAssetCollection>& result) {
    std::vector<std::string> titles;
    for (const auto& collection : result)
        titles.push_back(collection.localizedTitle.value_or("(none)"));
    return titles;
}

// With the default None the library picks the order, which the first test finds to be the same as
// oldest first.
FetchOptions images(FetchOptions::Sort sort = FetchOptions::Sort::None) {
    return FetchOptions{MediaType::Image, sort};
}

TEST(PhotoLibraryTest, IndexesAlbumsAndPhotosByDateLeavingOutWhatIsNoPhoto) {
    testkit::SamplePhotoFolder fixture;
    auto library = PhotoLibrary::create(fixture.root());

    // p1 (EXIF 2001), p4 (file 2002), A/p2 (EXIF 2003), p5 (EXIF 2004), A/sub/p3 (file 2005).
    const Sizes oldestFirst{{64, 48}, {20, 20}, {40, 30}, {50, 20}, {30, 40}};
    auto all = library->fetchAssets(images(FetchOptions::Sort::CreationDateAscending));
    EXPECT_EQ(sizesOf(all), oldestFirst);
    EXPECT_EQ(sizesOf(library->fetchAssets(images())), oldestFirst);
    const std::vector<core::Date> dates{year(2001), year(2002), year(2003), year(2004), year(2005)};
    // Dates need only agree to within one second. The index is printed on failure to tell which
    // photo is off.
    for (std::size_t i = 0; i < dates.size(); ++i)
        EXPECT_NEAR(all.object(i).creationDate.timeIntervalSince1970(), dates[i].timeIntervalSince1970(), 1)
            << i;
    EXPECT_EQ(sizesOf(library->fetchAssets(images(FetchOptions::Sort::CreationDateDescending))),
              Sizes(oldestFirst.rbegin(), oldestFirst.rend()));
    EXPECT_TRUE(library->fetchAssets(FetchOptions{MediaType::Video}).empty());

    auto smart = library->fetchAssetCollections(AssetCollectionType::SmartAlbum, AssetCollectionSubtype::Any);
    // Stops the test when the count is wrong, since object(0) is read next.
    ASSERT_EQ(smart.count(), 1u);
    EXPECT_EQ(smart.object(0).localizedTitle, "All Photos");
    EXPECT_EQ(smart.object(0).subtype, AssetCollectionSubtype::SmartAlbumUserLibrary);
    EXPECT_EQ(library->fetchAssets(smart.object(0), images()).count(), 5u);

    auto albums = library->fetchAssetCollections(AssetCollectionType::Album, AssetCollectionSubtype::Any);
    EXPECT_EQ(titlesOf(albums), (std::vector<std::string>{"A", "Empty"}));
    // A/sub/p3 counts as part of album A: a photo in a nested folder belongs to the album of the
    // top folder, and "sub" is no album of its own, as the titles above show.
    EXPECT_EQ(sizesOf(library->fetchAssets(albums.object(0), images())), (Sizes{{40, 30}, {30, 40}}));
    EXPECT_TRUE(library->fetchAssets(albums.object(1), images()).empty());
    // Type and subtype must both match: the one smart album has the subtype SmartAlbumUserLibrary,
    // so asking for AlbumRegular finds none.
    EXPECT_TRUE(
        library->fetchAssetCollections(AssetCollectionType::SmartAlbum, AssetCollectionSubtype::AlbumRegular)
            .empty());

    // Looked up by identifier, in the library's order; unknown ones are left out.
    const std::vector<std::string> wanted{all.object(3).localIdentifier, "0-0",
                                          all.object(0).localIdentifier};
    // Index 3 is asked for before index 0, yet p1 (64 × 48) comes ahead of p5 (50 × 20), and "0-0"
    // shortens the result instead of failing the fetch.
    EXPECT_EQ(sizesOf(library->fetchAssets(wanted)), (Sizes{{64, 48}, {50, 20}}));

    // Identifiers are not paths, and a file's identifier names its file.
    for (const auto& asset : all)
        EXPECT_EQ(asset.localIdentifier.find('/'), std::string::npos);
    EXPECT_EQ(library->fileForAsset(all.object(0).localIdentifier), fixture.root() / "p1.jpg");
    EXPECT_FALSE(library->fileForAsset("p1.jpg"));

    // A second library over the same folder gives the same identifiers.
    auto again = PhotoLibrary::create(fixture.root());
    EXPECT_EQ(again->fetchAssets(images()), library->fetchAssets(images()));
}

// Neither Pictures nor Library exists at first. Fetches on such a root give empty results, and the
// first committed change creates the folders on the way to new.jpg.
TEST(PhotoLibraryTest, AMissingRootIsAnEmptyLibraryUntilTheFirstPhotoIsWritten) {
    testkit::TemporaryFolder folder;
    const auto root = folder / "Pictures/Library";
    auto library = PhotoLibrary::create(root);
    EXPECT_EQ(library->authorizationStatus(), PhotoAuthorizationStatus::Authorized);
    EXPECT_TRUE(library->fetchAssets(images()).empty());
    EXPECT_TRUE(
        library->fetchAssetCollections(AssetCollectionType::Album, AssetCollectionSubtype::Any).empty());

    const auto source = writePhoto(folder / "incoming/new.jpg", {30, 20, year(2010), std::nullopt});
    // The identifier is handed out inside the change body, and must be the one that a fetch
    // reports after the commit.
    std::string identifier;
    auto result = library->performChangesAndWait(
        [&](PhotoChangeRequest& request) { identifier = request.creationRequestForAssetFromImage(source); });
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_TRUE(fs::exists(root / "new.jpg"));
    auto all = library->fetchAssets(images());
    ASSERT_EQ(all.count(), 1u);
    EXPECT_EQ(all.object(0).localIdentifier, identifier);
    EXPECT_TRUE(fs::exists(source)); // copied, not moved
}

// One library is kept throughout while the fake authorizer it shares with the test changes its
// answer, so a new status has to apply to the next fetch without creating the library again.
TEST(PhotoLibraryTest, AccessDecidesWhatFetchesSee) {
    testkit::SamplePhotoFolder fixture;
    auto authorizer = std::make_shared<FakePhotoAuthorizer>();
    auto library = PhotoLibrary::create(fixture.root(), authorizer);
    EXPECT_TRUE(library->fetchAssets(images()).empty()); // not determined yet

    for (auto status : {PhotoAuthorizationStatus::Denied, PhotoAuthorizationStatus::Restricted}) {
        authorizer->answer(status);
        EXPECT_TRUE(library->fetchAssets(images()).empty());
        EXPECT_TRUE(
            library->fetchAssetCollections(AssetCollectionType::SmartAlbum, AssetCollectionSubtype::Any)
                .empty());
    }
    authorizer->answer(PhotoAuthorizationStatus::Authorized);
    auto all = library->fetchAssets(images());
    // Indexes 1 and 4 are read below, so the test must stop here if photos are missing.
    ASSERT_EQ(all.count(), 5u);

    // Limited: every fetch keeps to the selection.
    authorizer->answer(PhotoAuthorizationStatus::Limited,
                       {all.object(1).localIdentifier, all.object(4).localIdentifier});
    // The selection holds p4 (20 × 20) and A/sub/p3 (30 × 40). Album A has p2 and p3, so under the
    // same limit it shrinks to p3 alone.
    EXPECT_EQ(sizesOf(library->fetchAssets(images())), (Sizes{{20, 20}, {30, 40}}));
    auto albums = library->fetchAssetCollections(AssetCollectionType::Album, AssetCollectionSubtype::Any);
    EXPECT_EQ(sizesOf(library->fetchAssets(albums.object(0), images())), (Sizes{{30, 40}}));
    library->presentLimitedLibraryPicker();
    EXPECT_EQ(authorizer->limitedPickerPresentations(), 1);
}

TEST(PhotoLibraryTest, AccessAnswersComeOnAnotherThread) {
    testkit::SamplePhotoFolder fixture;
    testkit::TemporaryFolder missing;
    // The second root does not exist, which must neither change the answer nor keep it from
    // coming.
    for (const auto& root : {fixture.root(), missing / "not-yet"}) {
        auto library = PhotoLibrary::create(root); // the desktop authorizer
        // These are atomic because the callback writes them from another thread while this one
        // polls. onCaller starts as true and status as NotDetermined, so the expectations below
        // cannot pass on the starting values.
        std::atomic<bool> answered{false};
        std::atomic<bool> onCaller{true};
        std::atomic<PhotoAuthorizationStatus> status{PhotoAuthorizationStatus::NotDetermined};
        const auto caller = std::this_thread::get_id();
        library->requestAuthorization([&](PhotoAuthorizationStatus answer) {
            onCaller = std::this_thread::get_id() == caller;
            status = answer;
            // Set last: once the waiting thread sees it, onCaller and status already hold the
            // answer.
            answered = true;
        });
        ASSERT_TRUE(
            core::RunLoop::main().runUntil([&] { return answered.load(); }, testkit::kPatienceSeconds));
        EXPECT_FALSE(onCaller);
        EXPECT_EQ(status, PhotoAuthorizationStatus::Authorized) << root;
    }
}

} // namespace
