/*
 * Tests drive a save-result presenter against a fake page, a photo library in a temporary folder
 * and recorded ads and analytics, then check what the page was told and what was written. A test
 * prepares the free space, encoder, access answer and ad it needs, and makePresenter puts them
 * into one environment. attachAndWait hands over the picture, turns the main loop until the page
 * hears an outcome, then drains the library. Outcomes are read in order from view->calls, from the
 * defaults and from the SaveSuccess events, which saveContents consumes as it returns them.
 */
#include "support/FakeSaveResultView.h"
#include "support/SaveReports.h"

#include <photos/PhotoManager.h>
#include <photos/SaveResultPresent.h>
#include <photos/ShareFile.h>

#include <foundation/LanguageUtil.h>
#include <foundation/ads/InterstitialAdManager.h>
#include <foundation/ads/UnitID.h>

#include <services/Ads.h>
#include <services/RecordingAds.h>

#include <media/FakePhotoAuthorizer.h>
#include <media/PhotoLibrary.h>

#include <ui/ViewController.h>

#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/UserDefaults.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

namespace photos {

namespace {

namespace fs = std::filesystem;
using foundation::OperationEntry;
using media::PhotoAuthorizationStatus;

// Built at namespace scope, so home already points at temporary storage when the first test body
// runs.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

std::string text(const char* key) {
    return foundation::LanguageUtil::stringWithKey(key);
}

// Gives the tests the byte count from which they build a limit that just fails or just passes.
std::size_t pngSize(const gfx::Image& image) {
    return WUSaveImageUtil::imageToData(image)->size();
}

class SaveResultPresentTest : public testkit::ScreenTest {
protected:
    // The shared ads go in before the page exists, and access is already granted when a presenter
    // is made; the test about refusal replaces the authorizer.
    void SetUp() override {
        services::Ads::setShared(ads);
        page = ui::make<ui::ViewController>();
        present(page);
        view = std::make_shared<FakeSaveResultView>(page);
        view->origin = OperationEntry::create;
        authorizer->setAnswer(PhotoAuthorizationStatus::Authorized);
        authorizer->answer(PhotoAuthorizationStatus::Authorized);
    }

    // Work still queued on the main loop runs while the recording ads are installed, before the
    // shared pointer becomes null.
    void TearDown() override {
        runTurns(3);
        services::Ads::setShared(nullptr);
    }

    std::shared_ptr<media::PhotoLibrary> makeLibrary() {
        return media::PhotoLibrary::create(folder / "library", authorizer);
    }

    // A presenter for a page from `view->origin`, over a library in the test folder.
    std::shared_ptr<SaveResultPresent> makePresenter() {
        // Kept in the fixture because attachAndWait drains this same library; another call
        // replaces it, so wait on the newest presenter.
        library = makeLibrary();
        // Free space and the interstitial are read through the fixture when they are asked for. A
        // test sets encode and the authorizer before this call.
        SaveResultPresent::Environment environment{
            WUSaveImageUtil(library, folder / "Documents"),
            PhotoManager::create(library, nullptr),
            [this] { return freeSpace; },
            &defaults,
            [] { return std::nullopt; },
            [this] { return std::static_pointer_cast<foundation::AdManager>(interstitial); },
            encode};
        auto presenter = SaveResultPresent::create(std::move(environment));
        presenter->from = view->origin;
        return presenter;
    }

    // Attaches and runs until the page was told how the save went.
    void attachAndWait(SaveResultPresent& presenter, std::shared_ptr<const gfx::Image> image) {
        // Calls left from an earlier picture would satisfy the wait below at once, so a test that
        // attaches again clears view->calls in between.
        presenter.attach(view, std::move(image));
        // showPngTips and showRatingAlert do not end the wait: on a first save they come before
        // showPreviewButton, and stopping there would check too early.
        ASSERT_TRUE(runUntil([&] {
            for (const auto& call : view->calls)
                if (call == "showPreviewButton" || call.starts_with("showAlert") ||
                    call == "showStorageSettingsAlert")
                    return true;
            return false;
        }));
        ASSERT_TRUE(drain(*library));
        runTurns(3);
    }

    // Taking the parameter empties the record, so each call returns only the outcomes since the
    // last one; events with other names are dropped on the way.
    std::vector<std::string> saveContents() {
        std::vector<std::string> contents;
        for (const auto& [name, content] : analytics.takeParameter("Content"))
            if (name == "SaveSuccess")
                contents.push_back(content);
        return contents;
    }

    // A folder that was never created counts as zero photos, so a save that stops early can be
    // checked in the same way.
    std::size_t libraryPhotos() const {
        return core::FileManager::contentsOfDirectory(folder / "library" / "Corvane")
            .value_or(std::vector<std::string>{})
            .size();
    }

    // A result interstitial manager with one loaded ad.
    void loadInterstitial() {
        // Call this before attaching: the environment hands over whatever interstitial holds at
        // that moment, null included.
        foundation::UnitID unit = foundation::UnitID::resultInterstitial();
        unit.id = foundation::UnitID::freshID();
        unit.h = unit.m = "";
        unit.r = "result-interstitial";
        unit.cacheCount = 1;
        ads->setDefaultOutcome(services::RecordingAds::Format::Interstitial,
                               services::RecordingAds::Outcome::filled());
        interstitial = foundation::InterstitialAdManager::create(unit);
        ASSERT_TRUE(runUntil([&] { return interstitial->isReady(); }));
    }

    int presentations() const {
        int count = 0;
        for (const auto& operation : ads->operations())
            count += operation == "present";
        return count;
    }

    testkit::TemporaryFolder folder;
    core::UserDefaults defaults{folder / "defaults.json"};
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<services::RecordingAds> ads = std::make_shared<services::RecordingAds>();
    std::shared_ptr<foundation::InterstitialAdManager> interstitial;
    std::shared_ptr<media::FakePhotoAuthorizer> authorizer = std::make_shared<media::FakePhotoAuthorizer>();
    std::shared_ptr<media::PhotoLibrary> library;
    std::shared_ptr<ui::ViewController> page;
    std::shared_ptr<FakeSaveResultView> view;
    // Unset means that the free space is unknown, which the size check handles as a case of its
    // own.
    std::optional<float> freeSpace;
    SaveResultPresent::Encoder encode;
};

TEST_F(SaveResultPresentTest, FreeSpaceMustBeAboveTenTimesThePngInSinglePrecision) {
    struct Case {
        std::optional<float> free;
        std::uint64_t png;
        bool room;
    };
    // The comparison is strict: a PNG of 100 bytes needs more than 1000, so 1000 fails and 1001
    // passes, and 0 free for 0 bytes fails too. Unknown space acts like about 2^30 bytes: 10 ×
    // 107374170 is 1073741700, which rounds to 1073741696 and still fits.
    const std::vector<Case> cases{
        {1000.0f, 100, false},
        {1001.0f, 100, true},
        {std::nullopt, 107374170, true},
        // 10 × 107374182 is 1073741820, which single precision rounds to 2^30: no room.
        {std::nullopt, 107374182, false},
        {1073741824.0f, 107374182, false},
        {0.0f, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveResultPresent::hasRoomFor(c.free, c.png), c.room)
            << (c.free ? std::to_string(*c.free) : "unknown") << " free, png " << c.png;

    auto image = translucentImage();
    // Exactly ten times the PNG still counts as no room.
    freeSpace = float(10 * pngSize(*image));
    auto presenter = makePresenter();
    attachAndWait(*presenter, image);
    EXPECT_EQ(view->calls,
              std::vector<std::string>{"showAlert " + text("sd_card_space_not_enough_hint_new")});
    EXPECT_EQ(saveContents(), std::vector<std::string>{"CreateNo"});
    EXPECT_EQ(libraryPhotos(), 0u);
}

TEST_F(SaveResultPresentTest, EachEncodingASaveNeedsRunsOnceAndNeverOnTheMainQueue) {
    using Encoding = SaveResultPresent::Encoding;
    struct Encoded {
        Encoding encoding;
        bool onMain;
        bool operator==(const Encoded&) const = default;
    };
    // The encoder runs off the main queue while the test reads the list, so both sides lock.
    std::mutex mutex;
    std::vector<Encoded> encoded;
    encode = [&](const gfx::Image& image, Encoding encoding) {
        {
            // The inner scope releases the lock before the encoding itself starts.
            std::lock_guard lock(mutex);
            encoded.push_back({encoding, core::DispatchQueue::main().isCurrent()});
        }
        return SaveResultPresent::standardEncoding(image, encoding);
    };
    struct Case {
        const char* name;
        std::shared_ptr<const gfx::Image> image;
        std::vector<Encoded> want;
    };
    const Case cases[] = {
        {"opaque: the size check's PNG, the share JPEG and the library's JPEG",
         opaqueImage(),
         {{Encoding::sizeCheckPng, false}, {Encoding::shareJpeg, false}, {Encoding::libraryData, false}}},
        {"with alpha: one PNG for all three", translucentImage(), {{Encoding::libraryData, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            encoded.clear();
        }
        // The previous case left its own showPreviewButton here, which would end the next wait
        // immediately.
        view->calls.clear();
        auto presenter = makePresenter();
        attachAndWait(*presenter, c.image);
        EXPECT_NE(std::find(view->calls.begin(), view->calls.end(), "showPreviewButton"), view->calls.end());
        std::lock_guard lock(mutex);
        EXPECT_EQ(encoded, c.want);
    }
    // The library's file is the encoding made for it, with the app's text.
    const auto saved = core::FileManager::readFile(folder / "Documents" / "Corvane.jpg").value_or("");
    // The opaque case wrote this JPEG; the picture with alpha is saved under a PNG name and leaves
    // it in place.
    const std::vector<std::uint8_t> bytes(saved.begin(), saved.end());
    const auto metadata = gfx::ImageDecoder::readMetadata(bytes);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->software, "Corvane");
}

TEST_F(SaveResultPresentTest, TheFirstSaveAsksForARatingAndNoAd) {
    loadInterstitial();
    auto image = translucentImage();
    // One more than the limit is enough. Single precision keeps odd whole numbers exactly only
    // below 2^24, so the test picture has to stay small for the extra 1 to count.
    freeSpace = float(10 * pngSize(*image) + 1);
    auto presenter = makePresenter();
    attachAndWait(*presenter, image);

    EXPECT_EQ(view->calls, (std::vector<std::string>{"showPngTips", "showRatingAlert", "showPreviewButton"}));
    EXPECT_EQ(defaults.integerForKey("kSaveCount"), 1);
    EXPECT_EQ(defaults.boolForKey("isHasSave"), true);
    EXPECT_EQ(saveContents(), std::vector<std::string>{"CreateYes"});
    // An ad is loaded and ready, so zero presentations shows that the first save holds it back.
    EXPECT_EQ(presentations(), 0);
    EXPECT_FALSE(presenter->isShowedAds());
    EXPECT_EQ(libraryPhotos(), 1u);
    EXPECT_TRUE(view->loading()->isHidden());

    // The share copy is the saved encoding: the same picture, with the app's text.
    const auto copy = core::FileManager::readFile(ShareFile::path(true)).value_or("");
    const std::vector<std::uint8_t> bytes(copy.begin(), copy.end());
    EXPECT_EQ(gfx::ImageDecoder::readMetadata(bytes)->software, "Corvane");
    EXPECT_EQ(copy, core::FileManager::readFile(folder / "Documents" / "Corvane.png"));
}

TEST_F(SaveResultPresentTest, ALaterPageShowsTheReadyInterstitialOnce) {
    // Stands for an earlier save, so this page's save takes the count from 1 to 2 and brings no
    // rating prompt.
    defaults.setInteger("kSaveCount", 1);
    defaults.setBool("isHasSave", true);
    loadInterstitial();
    auto presenter = makePresenter();
    attachAndWait(*presenter, opaqueImage());

    EXPECT_EQ(view->calls, std::vector<std::string>{"showPreviewButton"});
    EXPECT_EQ(defaults.integerForKey("kSaveCount"), 2);
    EXPECT_TRUE(presenter->isShowedAds());
    EXPECT_EQ(presentations(), 1);
    EXPECT_TRUE(core::FileManager::fileExists(ShareFile::path(false)));

    // Another report on the same page offers no second ad, even with one loaded (and no rating prompt
    // in the way).
    defaults.setBool("kSaveRecommend", true);
    // With no ad ready, a single presentation would prove nothing, so the test waits for the next
    // one to load.
    ASSERT_TRUE(ads->dismissPresentedAd());
    ASSERT_TRUE(runUntil([&] { return interstitial->isReady(); }));
    // Reporting directly skips the encoding and the library, yet still raises the count from 2 to
    // 3.
    presenter->saveCompleted(presenter->image(), true, std::nullopt);
    runTurns(3);
    EXPECT_EQ(presentations(), 1);
    EXPECT_EQ(defaults.integerForKey("kSaveCount"), 3);
    EXPECT_EQ(view->calls.back(), "showPreviewButton");
    EXPECT_EQ(saveContents(), (std::vector<std::string>{"CreateYes", "CreateYes"}));
}

TEST_F(SaveResultPresentTest, RefusedAccessOrAFailedSaveIsReportedOnce) {
    // Access refused.
    authorizer = std::make_shared<media::FakePhotoAuthorizer>();
    // SetUp already granted access on the first authorizer, so refusal needs a new one, in place
    // before makePresenter hands it to a library.
    authorizer->setAnswer(PhotoAuthorizationStatus::Denied);
    view->origin = OperationEntry::template_;
    auto refused = makePresenter();
    // The cartoon mark wins over the template origin in the logged content, giving CartoonNo.
    refused->isCartoon = true;
    attachAndWait(*refused, translucentImage());
    EXPECT_EQ(view->calls, std::vector<std::string>{"showStorageSettingsAlert"});
    EXPECT_EQ(saveContents(), std::vector<std::string>{"CartoonNo"});

    // The library cannot be written: one failure alert, and no tip claiming the picture was saved.
    view->calls.clear();
    authorizer->setAnswer(PhotoAuthorizationStatus::Authorized);
    authorizer->answer(PhotoAuthorizationStatus::Authorized);
    ASSERT_TRUE(core::FileManager::writeAtomically(folder / "library", "a file in the library's place"));
    view->origin = OperationEntry::aiExpand;
    auto failing = makePresenter();
    attachAndWait(*failing, translucentImage());
    EXPECT_EQ(view->calls, std::vector<std::string>{"showAlert " + text("save_image_failed_hint_new")});
    EXPECT_EQ(saveContents(), std::vector<std::string>{"AI_ExpandNo"});
    // The key is absent, not zero: neither the refusal nor the failed write touched the count.
    EXPECT_FALSE(defaults.integerForKey("kSaveCount"));
    EXPECT_TRUE(view->loading()->isHidden());

    // No picture at all: the alert and nothing else.
    view->calls.clear();
    // A tile put here beforehand shows that attaching without a picture leaves the page's tiles
    // alone.
    view->tools = {foundation::MoreActionType::canvas};
    auto empty = makePresenter();
    empty->attach(view, nullptr);
    runTurns(3);
    EXPECT_EQ(view->calls, std::vector<std::string>{"showAlert " + text("save_image_failed_hint_new")});
    EXPECT_EQ(view->tools, std::vector<foundation::MoreActionType>{foundation::MoreActionType::canvas});
    EXPECT_TRUE(saveContents().empty());
}

} // namespace

} // namespace photos
