/*
 * Exercises the photo manager over a temporary folder of sample images, with a fake authorizer
 * deciding what access it gets. Requests go through the manager to the library and the image
 * manager, and their answers come back through callbacks, so the helpers run the main loop until a
 * callback has fired and return what it delivered. Fetches answer on the main thread, while a bare
 * authorization request completes on the thread that gives the answer. An empty optional stands
 * for refused access and an empty list for a library without images, and the tests keep the two
 * apart.
 */
#include <photos/PhotoManager.h>

#include <foundation/AppSettings.h>

#include <media/FakePhotoAuthorizer.h>
#include <media/FolderImageManager.h>
#include <media/PhotoLibrary.h>

#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <gfx/Image.h>

#include <testkit/Patience.h>
#include <testkit/PhotoFolder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using media::PhotoAuthorizationStatus;
using photos::Album;
using photos::AuthorizationStatus;
using photos::PhotoManager;

namespace {

// The longest wait for one answer; a test that passes returns as soon as its condition holds.
constexpr double kTimeout = testkit::kPatienceSeconds;

// Runs the main loop instead of sleeping, because callbacks posted to the main thread could not
// arrive while it was blocked. The false result on a timeout must be checked by the caller.
bool waitFor(const std::function<bool()>& condition) {
    return core::RunLoop::main().runUntil(condition, kTimeout);
}

// What one album fetch delivered. The status starts as authorized, so a test expecting denied
// cannot pass on the initial value.
struct AlbumsAnswer {
    bool called{false};
    bool onMainThread{false};
    AuthorizationStatus status{AuthorizationStatus::authorized};
    std::optional<std::vector<Album>> albums;
};

// The same record for a fetch of assets; an engaged result with a count of zero differs from no
// result at all.
struct AssetsAnswer {
    bool called{false};
    bool onMainThread{false};
    AuthorizationStatus status{AuthorizationStatus::authorized};
    std::optional<media::FetchResult<media::PhotoAsset>> assets;
};

AlbumsAnswer fetchAlbums(PhotoManager& manager) {
    AlbumsAnswer answer;
    manager.fetchAlbums([&](AuthorizationStatus status, std::optional<std::vector<Album>> albums) {
        // The thread is noted inside the callback, the only place where it can be observed.
        answer = {true, core::RunLoop::isMainThread(), status, std::move(albums)};
    });
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. After a timeout the caller gets an answer with called still false.
    EXPECT_TRUE(waitFor([&] { return answer.called; }));
    return answer;
}

// Without an album the whole library is fetched; with one, the assets of its collection.
AssetsAnswer fetchAssets(PhotoManager& manager, std::optional<Album> album) {
    AssetsAnswer answer;
    manager.fetchAssets(std::move(album), [&](AuthorizationStatus status, auto assets) {
        answer = {true, core::RunLoop::isMainThread(), status, std::move(assets)};
    });
    EXPECT_TRUE(waitFor([&] { return answer.called; }));
    return answer;
}

// The sample images all differ in size, so the list of sizes serves as a readable identity and
// order check.
std::vector<std::pair<int, int>> sizesOf(const media::FetchResult<media::PhotoAsset>& assets) {
    std::vector<std::pair<int, int>> sizes;
    for (const auto& asset : assets)
        sizes.emplace_back(asset.pixelWidth, asset.pixelHeight);
    return sizes;
}

// Builds a fresh folder, authorizer, library, image manager and manager for a test. The members
// depend on those declared before them, so their order must stay: the folder has to exist first
// and, being destroyed last, outlives everything that reads it.
struct Library {
    testkit::SamplePhotoFolder folder;
    std::shared_ptr<media::FakePhotoAuthorizer> authorizer = std::make_shared<media::FakePhotoAuthorizer>();
    std::shared_ptr<media::PhotoLibrary> library = media::PhotoLibrary::create(folder.root(), authorizer);
    std::shared_ptr<media::FolderImageManager> images = std::make_shared<media::FolderImageManager>(library);
    std::shared_ptr<PhotoManager> manager = PhotoManager::create(library, images);

    // Access is granted from the start; tests of other answers change it before their first
    // request.
    Library() { authorizer->setAnswer(PhotoAuthorizationStatus::Authorized); }
};

TEST(PhotoManagerTest, AlbumsHoldingImagesComeWithCountsAndNewestCovers) {
    Library library;
    auto answer = fetchAlbums(*library.manager);
    EXPECT_TRUE(answer.onMainThread);
    EXPECT_EQ(answer.status, AuthorizationStatus::authorized);
    ASSERT_TRUE(answer.albums);
    ASSERT_EQ(answer.albums->size(), 2u); // the empty folder is no album here

    auto all = fetchAssets(*library.manager, std::nullopt);
    ASSERT_TRUE(all.assets);
    ASSERT_EQ(all.assets->count(), 5u);
    // The album for the whole library comes first, and other tests rely on this position when they
    // take index 1 for the folder album.
    const Album& recent = (*answer.albums)[0];
    EXPECT_EQ(recent.title, "All Photos");
    EXPECT_TRUE(recent.isRecently);
    EXPECT_EQ(recent.count, 5);
    EXPECT_EQ(recent.coverAssetID, all.assets->lastObject()->localIdentifier); // the newest
    const Album& a = (*answer.albums)[1];
    EXPECT_EQ(a.title, "A");
    EXPECT_FALSE(a.isRecently);
    EXPECT_EQ(a.count, 2);
    // The assets run from oldest to newest, so index 4 of five is the last. The newest image of A
    // is thus also the newest of the library, and both albums share a cover.
    EXPECT_EQ(a.coverAssetID, all.assets->object(4).localIdentifier); // A/sub/p3, the newest of A
    EXPECT_EQ(a.identifier, a.collection->localIdentifier);
}

TEST(PhotoManagerTest, AssetsComeOldestFirstForTheLibraryAndInOrderForAnAlbum) {
    Library library;
    auto albums = fetchAlbums(*library.manager).albums.value_or(std::vector<Album>{});
    ASSERT_EQ(albums.size(), 2u);

    auto all = fetchAssets(*library.manager, std::nullopt);
    EXPECT_TRUE(all.onMainThread);
    ASSERT_TRUE(all.assets);
    // The third and fifth sizes belong to album A, which is why its own fetch below gives 40 × 30
    // and then 30 × 40: the same relative order with the others left out.
    const std::vector<std::pair<int, int>> oldestFirst{{64, 48}, {20, 20}, {40, 30}, {50, 20}, {30, 40}};
    EXPECT_EQ(sizesOf(*all.assets), oldestFirst);

    auto inA = fetchAssets(*library.manager, albums[1]);
    ASSERT_TRUE(inA.assets);
    EXPECT_EQ(sizesOf(*inA.assets), (std::vector<std::pair<int, int>>{{40, 30}, {30, 40}}));

    // An album without its collection stands for the whole library.
    Album detached = albums[1];
    // Only the collection is cleared. Title, count and identifier still describe A, which shows
    // that the collection alone decides what is fetched.
    detached.collection.reset();
    auto fallback = fetchAssets(*library.manager, detached);
    ASSERT_TRUE(fallback.assets);
    EXPECT_EQ(sizesOf(*fallback.assets), oldestFirst);
}

TEST(PhotoManagerTest, ALibraryWithoutImagesGivesAnEmptyListAndAnEmptyResult) {
    testkit::TemporaryFolder empty;
    // A file that is not an image makes the folder non-empty, so this also checks that such files
    // are not counted.
    empty.write("notes.txt", "no photos here");
    auto authorizer = std::make_shared<media::FakePhotoAuthorizer>();
    authorizer->setAnswer(PhotoAuthorizationStatus::Authorized);
    auto library = media::PhotoLibrary::create(empty.path(), authorizer);
    auto manager = PhotoManager::create(library, std::make_shared<media::FolderImageManager>(library));
    auto albums = fetchAlbums(*manager);
    ASSERT_TRUE(albums.albums);
    // Even the album for the whole library is left out when it would hold nothing.
    EXPECT_TRUE(albums.albums->empty());
    auto assets = fetchAssets(*manager, std::nullopt);
    ASSERT_TRUE(assets.assets);
    EXPECT_EQ(assets.assets->count(), 0u);
}

TEST(PhotoManagerTest, WithoutAccessBothFetchesReportDeniedAndNothing) {
    for (auto answer : {PhotoAuthorizationStatus::Denied, PhotoAuthorizationStatus::Restricted,
                        PhotoAuthorizationStatus::NotDetermined}) {
        // A new set of objects for each answer, so a status stored in one round cannot influence
        // the next.
        Library library;
        library.authorizer->setAnswer(answer);
        auto albums = fetchAlbums(*library.manager);
        EXPECT_TRUE(albums.onMainThread);
        EXPECT_EQ(albums.status, AuthorizationStatus::denied);
        EXPECT_FALSE(albums.albums);
        auto assets = fetchAssets(*library.manager, std::nullopt);
        EXPECT_EQ(assets.status, AuthorizationStatus::denied);
        EXPECT_FALSE(assets.assets);
    }
    // Not determined at first, then denied when the user answers.
    Library library;
    // Holding the answers keeps the request open until the test replies, like a system prompt
    // waiting for the user.
    library.authorizer->setHoldsAnswers(true);
    AlbumsAnswer answer;
    library.manager->fetchAlbums([&](AuthorizationStatus status, auto albums) {
        answer = {true, true, status, albums};
    });
    // The request has to arrive at the authorizer before the reply is given, so that there is
    // something to answer.
    ASSERT_TRUE(waitFor([&] { return library.authorizer->heldRequestCount() == 1; }));
    library.authorizer->answer(PhotoAuthorizationStatus::Denied);
    ASSERT_TRUE(waitFor([&] { return answer.called; }));
    EXPECT_EQ(answer.status, AuthorizationStatus::denied);
    EXPECT_FALSE(answer.albums);
}

TEST(PhotoManagerTest, LimitedAccessIsGrantedAndSeesTheSelectionOnly) {
    Library library;
    // Fetched while access is still full, since the identifiers for the selection can be read only
    // from a result that contains them.
    auto all = fetchAssets(*library.manager, std::nullopt).assets;
    ASSERT_TRUE(all);
    library.authorizer->setAnswer(PhotoAuthorizationStatus::Limited,
                                  {all->object(0).localIdentifier, all->object(2).localIdentifier});
    // Atomics, because this completion may run on another thread than the waiting one. The
    // callback sets done last, so once it is seen as true the other two values are already in
    // place.
    std::atomic<bool> done{false};
    std::atomic<bool> granted{false};
    std::atomic<AuthorizationStatus> status{AuthorizationStatus::denied};
    library.manager->requestAuthorization([&](AuthorizationStatus answer, bool isGranted) {
        status = answer;
        granted = isGranted;
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    EXPECT_EQ(status, AuthorizationStatus::limit);
    EXPECT_TRUE(granted);
    auto limited = fetchAssets(*library.manager, std::nullopt);
    EXPECT_EQ(limited.status, AuthorizationStatus::limit);
    ASSERT_TRUE(limited.assets);
    EXPECT_EQ(limited.assets->count(), 2u);
    auto albums = fetchAlbums(*library.manager).albums.value_or(std::vector<Album>{});
    ASSERT_FALSE(albums.empty());
    // The count follows the selection too: 2 instead of the 5 images in the folder.
    EXPECT_EQ(albums[0].count, 2);
}

TEST(PhotoManagerTest, ALaterAnswerCompletesOnItsThreadAfterTheStatusWasStored) {
    Library library;
    library.authorizer->setHoldsAnswers(true);
    std::atomic<bool> done{false};
    // A plain variable is enough here: it is written on the answering thread and read only after
    // that thread has been joined.
    std::thread::id completedOn;
    AuthorizationStatus seen = AuthorizationStatus::denied;
    AuthorizationStatus storedBefore = AuthorizationStatus::denied;
    library.manager->requestAuthorization([&](AuthorizationStatus status, bool) {
        completedOn = std::this_thread::get_id();
        seen = status;
        // Asks the manager from within the completion. If the status were stored after the
        // callback, this would still read the earlier value.
        storedBefore = library.manager->status();
        done = true;
    });
    EXPECT_FALSE(done); // never inline
    std::thread::id answeredOn;
    // Replies from a thread of its own, so that completing there can be told apart from completing
    // on the main thread.
    std::thread answering([&] {
        answeredOn = std::this_thread::get_id();
        library.authorizer->answer(PhotoAuthorizationStatus::Authorized);
    });
    answering.join();
    // Checked straight after the join, without running the main loop: the completion must have run
    // within the call that gave the answer.
    ASSERT_TRUE(done);
    EXPECT_EQ(completedOn, answeredOn);
    EXPECT_EQ(seen, AuthorizationStatus::authorized);
    EXPECT_EQ(storedBefore, AuthorizationStatus::authorized);
}

TEST(PhotoManagerTest, AManagerReleasedBeforeTheAnswerNeverCompletes) {
    Library library;
    library.authorizer->setHoldsAnswers(true);
    bool albumsCalled = false;
    bool assetsCalled = false;
    library.manager->fetchAlbums([&](auto, auto) { albumsCalled = true; });
    library.manager->fetchAssets(std::nullopt, [&](auto, auto) { assetsCalled = true; });
    // Both requests must be waiting before the manager is released; otherwise the test would not
    // cover a release in the middle of a request.
    ASSERT_TRUE(waitFor([&] { return library.authorizer->heldRequestCount() == 2; }));
    std::weak_ptr<PhotoManager> weak = library.manager;
    // Drops the last owner. A pending request that held the manager strongly would keep it alive
    // and fail the next check.
    library.manager.reset();
    EXPECT_TRUE(weak.expired()); // nothing waiting for the answer keeps it
    library.authorizer->answer(PhotoAuthorizationStatus::Authorized);
    // Runs whatever the answer queued for the main thread, so a late callback would show up in the
    // flags instead of going unnoticed.
    core::RunLoop::main().drainMain();
    EXPECT_FALSE(albumsCalled);
    EXPECT_FALSE(assetsCalled);
}

TEST(PhotoManagerTest, ImagesFitAndThumbnailsComeDegradedThenFinal) {
    Library library;
    auto all = fetchAssets(*library.manager, std::nullopt).assets;
    ASSERT_TRUE(all);
    const auto& p1 = all->object(0); // 64×48

    std::vector<std::shared_ptr<const gfx::Image>> full;
    // The image is fitted inside the target with its proportions kept: 64 × 48 into 32 × 32 is
    // halved to 32 × 24.
    library.manager->requestImage(p1, {32, 32}, [&](auto image) { full.push_back(image); });
    ASSERT_TRUE(library.manager->downloadRequestID());
    ASSERT_TRUE(waitFor([&] { return !full.empty(); }));
    ASSERT_TRUE(full[0]);
    EXPECT_EQ(full[0]->pixelWidth(), 32);
    EXPECT_EQ(full[0]->pixelHeight(), 24);

    // The thumbnail request is a static call with no manager object to take images from, so the
    // default one is set for it and cleared again afterwards, to keep later tests independent of
    // this library.
    media::ImageManager::setDefaultManager(library.images);
    std::vector<std::shared_ptr<const gfx::Image>> thumbnails;
    std::vector<bool> finals;
    PhotoManager::requestThumbnail(p1, {24, 24}, [&](auto image, bool final) {
        thumbnails.push_back(image);
        finals.push_back(final);
    });
    ASSERT_TRUE(waitFor([&] { return thumbnails.size() == 2; }));
    ASSERT_TRUE(thumbnails[0] && thumbnails[1]);
    EXPECT_EQ(finals, (std::vector<bool>{false, true}));
    EXPECT_LT(thumbnails[0]->pixelWidth(), thumbnails[1]->pixelWidth());
    // Thumbnails fill the target instead of fitting inside it: the height of 48 is halved to 24,
    // and the wider side may reach beyond.
    EXPECT_EQ(thumbnails[1]->pixelHeight(), 24); // covers the target
    media::ImageManager::setDefaultManager(nullptr);

    // A photo gone from the library gives nothing.
    std::filesystem::remove(library.folder.root() / "p1.jpg");
    std::vector<std::shared_ptr<const gfx::Image>> gone;
    library.manager->requestImage(p1, {16, 16}, [&](auto image) { gone.push_back(image); });
    ASSERT_TRUE(waitFor([&] { return !gone.empty(); }));
    EXPECT_FALSE(gone[0]);
}

TEST(PhotoManagerTest, TheLibraryFolderSettingIsTakenOnlyAsAnAbsolutePath) {
    testkit::TemporaryFolder home;
    core::UserDefaults defaults(home / "UserDefaults.json");
    // Reports every variable as unset, so the loaded value depends on the stored setting alone,
    // whatever environment the test runs in.
    auto noEnvironment = [](const char*) { return std::optional<std::string>(); };
    EXPECT_EQ(foundation::AppSettings::load(defaults, noEnvironment).photoLibraryFolder, "");
    defaults.setString("app.photoLibraryFolder", "relative/photos");
    // A relative path is treated as if nothing were set, and the result is the same empty string
    // as before.
    EXPECT_EQ(foundation::AppSettings::load(defaults, noEnvironment).photoLibraryFolder, "");
    defaults.setString("app.photoLibraryFolder", "/srv/photos");
    EXPECT_EQ(foundation::AppSettings::load(defaults, noEnvironment).photoLibraryFolder, "/srv/photos");
    // CORVANE_PHOTOS (set for every test by scripts/test) comes before the setting.
    if (const char* forced = std::getenv("CORVANE_PHOTOS"))
        EXPECT_EQ(media::PhotoLibrary::resolveRoot(std::filesystem::path("/srv/photos")), forced);
    else
        EXPECT_EQ(media::PhotoLibrary::resolveRoot(std::filesystem::path("/srv/photos")), "/srv/photos");
}

} // namespace
