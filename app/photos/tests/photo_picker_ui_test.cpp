/*
 * Drives the photo picker screen through one fixture and checks what its grid lists for a given
 * sample set, album and photo access, and where an image goes once it is picked. A test opens the
 * screen with start(), or with makePicker() and show() when options have to be set in between.
 * Images enter through item taps or directly through handlePickedImage; ordinary results collect
 * in picks.picks, which is read after runTurns or settle has let the queued work run. The picker's
 * hooks, the face detector and the page view counters outlive a single picker, so tests set or
 * reset them before relying on them. Loops that open several pickers drop the old one and put an
 * empty controller on screen before the next round.
 */
#include "support/PickerFixture.h"

#include <photos/PhotosAccessTipView.h>

#include <cutout/CoreMLManager.h>

#include <components/ScrollIndicatorView.h>

#include <foundation/AlertViewController.h>
#include <foundation/EventCatalogue.h>
#include <foundation/LanguageUtil.h>

#include <media/FakeFaceDetector.h>

#include <ui/Application.h>
#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/Label.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/ScrollView.h>
#include <ui/Touch.h>

#include <gfx/Image.h>

#include <testkit/RecordedAnalytics.h>

namespace photos::testing {
namespace {

using foundation::LanguageUtil;
using foundation::OperationEntry;
using Status = media::PhotoAuthorizationStatus;

// The cast on width makes the whole product a std::size_t, so the byte count is not computed in
// int: 1000 × 2501 × 4 gives 10,004,000. The fill value 200 goes into the alpha byte too.
PhotoPickerViewController::Image solid(int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 200);
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels), true);
}

// ---- Grid model ------------------------------------------------------------------------------------------

TEST_F(PickerTest, GridShowsCameraSamplesThenPhotosNewestFirst) {
    makePicker();
    // Set before show(), because the sample set decides how many items the grid opens with: the
    // avatar set has two samples, the default one four.
    picker->sampleType = SampleType::avatar;
    show();
    ASSERT_TRUE(picker->allPhotos());
    const auto& photos = *picker->allPhotos();
    ASSERT_EQ(photos.count(), 5u);
    // One camera cell, two samples and five photos: 1 + 2 + 5 = 8.
    EXPECT_EQ(itemCount(), 8);
    EXPECT_EQ(picker->builtInImages(), (std::vector<std::string>{"sample_girl.jpg", "sample_boy.jpg"}));

    // Item 0 is the camera, 1 and 2 the samples (tagged), 3 the newest photo (the last asset).
    ASSERT_NE(cell(0), nullptr);
    // The camera has no asset behind it, so its identifier stays empty.
    EXPECT_FALSE(cell(0)->localIdentifier);
    EXPECT_TRUE(cell(0)->tagView->isHidden());
    for (int item : {1, 2}) {
        ASSERT_NE(cell(item), nullptr);
        EXPECT_FALSE(cell(item)->tagView->isHidden());
        EXPECT_NE(cell(item)->imageView->image(), nullptr) << "sample " << item;
        EXPECT_EQ(cell(item)->sampleLabel->text(), LanguageUtil::stringWithKey("ratio_sample"));
    }
    ASSERT_NE(cell(3), nullptr);
    // The fetch result runs oldest first and the grid shows it reversed after the three leading
    // items, so item n maps to object(7 − n): item 3 to object 4, item 7 to object 0.
    EXPECT_EQ(cell(3)->localIdentifier, photos.object(4).localIdentifier);
    EXPECT_EQ(library->fileForAsset(photos.object(4).localIdentifier), root() / "A/sub/p3.jpg");
    EXPECT_EQ(cell(7)->localIdentifier, photos.object(0).localIdentifier);
    // Thumbnails arrive on the main queue for the cells still showing their asset.
    ASSERT_TRUE(runUntil([&] { return cell(3)->imageView->image() != nullptr; }));

    // The banner shows at the bottom, under the grid.
    ASSERT_NE(picker->adBannerView(), nullptr);
    EXPECT_FALSE(picker->adBannerView()->isHidden());
    EXPECT_EQ(picker->adBannerBottom()->constant(), 0);
    EXPECT_DOUBLE_EQ(picker->adBannerView()->frame().size.height, 50);
    // Equal edges mean the grid ends where the banner starts, so the banner takes its 50 points
    // from the grid's height instead of covering the bottom row.
    EXPECT_DOUBLE_EQ(grid().frame().maxY(), picker->adBannerView()->frame().minY());

    // Four columns: (390 − 6 − 6 − 12) × 0.25.
    EXPECT_EQ(grid().bounds().size.width, 390);
    EXPECT_DOUBLE_EQ(cell(1)->frame().size.width, 91.5);
    EXPECT_DOUBLE_EQ(cell(1)->frame().size.height, 91.5);
}

TEST_F(PickerTest, OnlyTheWholeLibraryShowsSamples) {
    start();
    EXPECT_EQ(picker->builtInImages().size(), 4u);
    auto albums = picker->albumView()->dataArray;
    // The album list is filled some time after the picker opens. The copy taken above may still be
    // empty, so it is read again once the wait succeeds.
    ASSERT_TRUE(runUntil([&] { return !picker->albumView()->dataArray.empty(); }));
    albums = picker->albumView()->dataArray;
    ASSERT_GE(albums.size(), 2u);
    EXPECT_TRUE(albums[0].isRecently);
    const Album albumA = albums[1];
    EXPECT_EQ(albumA.title, "A");

    picker->selectAlbum(albumA);
    // Selecting an album replaces the photos later, not within the call. The old result has five
    // photos, so a count of two shows that the new one has arrived.
    ASSERT_TRUE(runUntil([&] { return picker->allPhotos() && picker->allPhotos()->count() == 2; }));
    settle();
    EXPECT_TRUE(picker->builtInImages().empty());
    // The camera stays in an album while the samples go: 1 + 2 photos = 3.
    EXPECT_EQ(itemCount(), 3);
    EXPECT_EQ(picker->albumButton->currentTitle(), "A");

    picker->selectAlbum(albums[0]);
    ASSERT_TRUE(runUntil([&] { return picker->allPhotos() && picker->allPhotos()->count() == 5; }));
    settle();
    EXPECT_EQ(picker->builtInImages().size(), 4u);
    // Back on the whole library the four default samples return: 1 + 4 + 5 = 10.
    EXPECT_EQ(itemCount(), 10);
}

TEST_F(PickerTest, AccessDecidesTheOverlayAndTheGridTop) {
    // gridTop is the distance from the bottom of the top bar to the grid. The item counts are
    // written as camera + samples + photos.
    struct Case {
        Status answer;
        bool overlay;
        double gridTop;
        int items;
    };
    // Limited access pushes the grid 100 points further down than the other two answers. Denied
    // still lists the camera and the samples, just no photos.
    const Case cases[] = {
        {Status::Denied, true, 6, 1 + 4},
        {Status::Limited, false, 106, 1 + 4 + 1},
        {Status::Authorized, false, 6, 1 + 4 + 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        std::set<std::string> selection;
        // The limited case needs the identifier of a real asset. A second library over the same
        // folder, with an authorizer already answered as Authorized, supplies it; this works
        // because both libraries give the same file the same identifier. One selected photo gives
        // the single extra item expected above.
        if (c.answer == Status::Limited) {
            auto all = media::PhotoLibrary::create(root(), [] {
                auto open = std::make_shared<media::FakePhotoAuthorizer>();
                open->setAnswer(Status::Authorized);
                open->answer(Status::Authorized);
                return open;
            }());
            selection.insert(all->fetchAssets(media::FetchOptions{}).object(0).localIdentifier);
        }
        // The answer has to be in place before start(), since opening the picker is what acts on
        // it.
        authorizer->setAnswer(c.answer, selection);
        start();
        EXPECT_EQ(itemCount(), c.items);
        // The overlay counts as shown when it sits directly in the picker's view, so the check
        // looks at its superview and not at a hidden flag.
        const bool overlayShown = picker->photosAccessTipView()->superview() == picker->view().get();
        EXPECT_EQ(overlayShown, c.overlay);
        EXPECT_EQ(picker->titleView->isHidden(), c.overlay);
        EXPECT_EQ(picker->collectionTopConstraint->constant(), c.gridTop);
        EXPECT_DOUBLE_EQ(grid().frame().minY(), picker->topBarView->frame().maxY() + c.gridTop);
        if (c.overlay) {
            EXPECT_EQ(picker->photosAccessTipView()->frame(), grid().frame());
            EXPECT_EQ(picker->photosAccessTipView()->tipsLabel.lock()->text(),
                      LanguageUtil::stringWithKey("photo_access_tip"));
            // Without access there is no fetch result at all, which differs from a result with
            // zero photos. Code reading allPhotos() must test it before using it.
            EXPECT_FALSE(picker->allPhotos());
        }
        // Releases this case's screen and replaces it with an empty controller, so the next case
        // opens a new picker under its own access answer.
        picker.reset();
        navigation.reset();
        present(ui::make<ui::ViewController>());
        settle();
    }
}

TEST_F(PickerTest, TheAccessButtonsOpenSettingsAndWidenTheSelection) {
    std::vector<std::string> opened;
    // The application object is shared and the handler captures a local vector by reference, so
    // the handler is cleared again at the end of the test.
    ui::Application::shared().setSchemeHandler("app-settings", [&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // An empty selection still counts as limited access: the grid moves down to 106 and the button
    // for choosing more photos is there, even with no photo to list.
    authorizer->setAnswer(Status::Limited, {});
    start();
    EXPECT_EQ(picker->collectionTopConstraint->constant(), 106);
    EXPECT_EQ(picker->editSelectedPhotoButton->currentTitle(),
              LanguageUtil::stringWithKey("select_more_photo"));
    tap(*picker->editSelectedPhotoButton);
    EXPECT_EQ(authorizer->limitedPickerPresentations(), 1);
    tap(*picker->accessSettingButton);
    runTurns(2);
    EXPECT_EQ(opened, std::vector<std::string>{ui::Application::openSettingsURLString});
    ui::Application::shared().setSchemeHandler("app-settings", {});
}

TEST_F(PickerTest, TheAIAvatarGuideShowsOnceAndOnlyWhenItExists) {
    int guides = 0;
    bool cartoonGuideShows = false;
    // Captures the local by reference, so a step can change the answer without installing the hook
    // again.
    PhotoPickerViewController::hooks().offerCartoonGuide = [&](auto&, auto&) { return cartoonGuideShows; };
    struct Step {
        bool hook;
        bool cartoonGuide;
        bool expectGuide;
        bool flagAfter;
    };
    // The order of the steps matters, because they share one stored flag. The first two leave it
    // unset, so the third can still show the guide; the third sets it, which is why the fourth
    // shows nothing under the same inputs.
    const Step steps[] = {
        {false, false, false, false}, // no avatar area: no guide, the flag stays unset
        {true, true, false, false},   // the cartoon guide came first
        {true, false, true, true},
        {true, false, false, true}, // once only
    };
    for (const auto& step : steps) {
        // An empty hook stands for an app without the avatar area. The std::function type is
        // spelled out because a lambda and nullptr have no common type for the conditional
        // operator.
        PhotoPickerViewController::hooks().makeAIAvatarGuide =
            step.hook ? std::function<std::shared_ptr<ui::ViewController>()>([&] {
                ++guides;
                return ui::make<ui::ViewController>();
            })
                      : nullptr;
        cartoonGuideShows = step.cartoonGuide;
        const int before = guides;
        makePicker();
        picker->isAIAvatar = true;
        picker->cartoon = "comic";
        show();
        // The counter runs on across the steps, so the difference from its value before this step
        // is what counts.
        EXPECT_EQ(guides - before, step.expectGuide ? 1 : 0);
        if (step.expectGuide) {
            ASSERT_NE(navigation->presentedViewController(), nullptr);
            // The hook returns a plain controller without setting a style, so the Custom style has
            // to come from the picker.
            EXPECT_EQ(navigation->presentedViewController()->modalPresentationStyle(),
                      ui::ModalPresentationStyle::Custom);
        }
        // A missing key and a stored false are treated alike here.
        EXPECT_EQ(defaults.boolForKey("kHasShowAIAvatarGuide").value_or(false), step.flagAfter);
        picker.reset();
        navigation.reset();
        present(ui::make<ui::ViewController>());
        settle();
    }
}

// The thumb beside the grid would cover the corner of the top-right photo: hidden until the grid is
// dragged, shown while it is, faded two seconds after the finger lets go. Its frame stays beside the
// grid throughout.
TEST_F(PickerTest, TheScrollThumbShowsOnlyWhileTheGridIsDragged) {
    // Written before start() so that the first fetch finds them. With the camera, four samples and
    // five existing photos this makes 50 items, or 13 rows of four; at 91.5 points a row that is
    // over 1,189 points, enough to scroll.
    for (int i = 0; i < 40; ++i)
        testkit::writePhoto(root() / ("grid" + std::to_string(i) + ".jpg"),
                            {24, 18, std::nullopt, testkit::year(2030).addingTimeInterval(i * 60.0)});
    start();
    ASSERT_GT(grid().contentSize().height, grid().bounds().size.height) << "the grid must scroll";
    const auto& indicator = picker->scrollIndicatorView();
    const ui::View& thumb = *indicator->button();
    const gfx::Rect gridFrame = grid().frame();
    // A strip as wide as the thumb's button along the grid's right edge, over the grid's full
    // height. The same rectangle is expected before, during and after the drag: what changes is
    // the thumb's alpha, not the indicator's frame.
    const gfx::Rect beside{gridFrame.maxX() - ScrollIndicatorView::buttonWidth, gridFrame.minY(),
                           ScrollIndicatorView::buttonWidth, grid().bounds().size.height};
    EXPECT_EQ(thumb.alpha(), 0) << "after opening";
    EXPECT_EQ(indicator->frame(), beside);

    // A finger pulls the grid up, then holds still so that it lets go without a fling.
    const gfx::Point from = centerOf(grid());
    const gfx::Point to = from - gfx::Point{0, 200};
    // The same id goes with the began, moved and ended phases, which makes them one finger.
    const auto id = std::int64_t(9001);
    host().sendTouches({{id, ui::Touch::Phase::Began, from}});
    constexpr int kSteps = 10;
    // Ten moves of 20 points, one per frame at 60 frames a second: after the fifth the finger is
    // 100 points above its start.
    for (int i = 1; i <= kSteps; ++i) {
        advance(1.0 / 60);
        host().sendTouches({{id, ui::Touch::Phase::Moved, from + (to - from) * (double(i) / kSteps)}});
    }
    // Holds the finger at the end point for 6 × 0.05 = 0.3 seconds, so no speed is left at
    // release. A fling would keep the grid moving and upset the two-second timing checked below.
    for (int i = 0; i < 6; ++i) {
        advance(0.05);
        host().sendTouches({{id, ui::Touch::Phase::Moved, to}});
    }
    ASSERT_TRUE(grid().isDragging());
    EXPECT_EQ(thumb.alpha(), 1) << "while dragging";
    EXPECT_EQ(indicator->frame(), beside);

    host().sendTouches({{id, ui::Touch::Phase::Ended, to}});
    ASSERT_FALSE(grid().isDecelerating());
    // Brackets the delay: 1.99 seconds after release the thumb is still fully opaque, and at 2.01
    // it is gone.
    advance(1.99);
    EXPECT_EQ(thumb.alpha(), 1) << "just before two seconds";
    advance(0.02);
    EXPECT_EQ(thumb.alpha(), 0) << "two seconds after release";
    settle();
    EXPECT_EQ(indicator->frame(), beside);
}

// ---- The common end ------------------------------------------------------------------------------------

TEST_F(PickerTest, PickedImagesPassTheRatioAndNilChecks) {
    start();
    struct Case {
        std::optional<double> maxRatio;
        PhotoPickerViewController::Image image;
        const char* hud; // null: the image is handed on
    };
    // The ratio is the longer side over the shorter, in either orientation, and the limit itself
    // passes: 2500 / 1000 = 2.5 is accepted, 2501 / 1000 = 2.501 is not. Without a limit even 1 ×
    // 100 goes through, while a null image fails with a message of its own.
    const Case cases[] = {
        {2.5, solid(1000, 2500), nullptr},      {2.5, solid(2500, 1000), nullptr},
        {2.5, solid(1000, 2501), "tip_ratio"},  {2.5, solid(2501, 1000), "tip_ratio"},
        {std::nullopt, solid(1, 100), nullptr}, {std::nullopt, nullptr, "open_image_failed_hint"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hud ? c.hud : "passes");
        // Clears the message of the previous case, which could otherwise satisfy the HUD check of
        // this one.
        ui::ProgressHUD::dismiss();
        settle();
        picks.picks.clear();
        picker->maxRatio = c.maxRatio;
        picker->handlePickedImage(c.image, false);
        runTurns(2);
        if (c.hud) {
            EXPECT_TRUE(hudShows(LanguageUtil::stringWithKey(c.hud)));
            EXPECT_TRUE(picks.picks.empty());
            // A refused image does not count as sent, so the next pick is not blocked.
            EXPECT_FALSE(picker->hasSendImage());
        } else {
            ASSERT_EQ(picks.picks.size(), 1u);
            EXPECT_EQ(picks.picks[0].image, c.image);
            EXPECT_FALSE(picks.picks[0].cutout);
            // A later image (a late full-size result) is ignored until the next tap or appearance.
            picker->handlePickedImage(solid(10, 10), false);
            runTurns(2);
            EXPECT_EQ(picks.picks.size(), 1u);
            // The next case reuses this picker, so its image would be ignored if the flag were
            // still set.
            picker->didSelectItem(grid(), ui::IndexPath::forItem(0, 0)); // a tap clears the flag
            EXPECT_FALSE(picker->hasSendImage());
        }
    }
}

TEST_F(PickerTest, CartoonStylesGoToTheCartoonRouteUnlessBlank) {
    std::vector<std::string> cartoonCalls;
    PhotoPickerViewController::hooks().showCartoonProgress =
        [&](PhotoPickerViewController&, auto, const std::string& style) { cartoonCalls.push_back(style); };
    makePicker();
    // A style made of spaces, newlines and tabs counts as no style, so the image takes the
    // ordinary route to the completion.
    picker->cartoon = " \n\t";
    show();
    picker->handlePickedImage(solid(20, 20), false);
    runTurns(2);
    EXPECT_TRUE(cartoonCalls.empty());
    EXPECT_EQ(picks.picks.size(), 1u);

    // The first pick left the sent flag set; without this tap the cartoon pick would be ignored.
    picker->didSelectItem(grid(), ui::IndexPath::forItem(0, 0));
    picker->cartoon = "comic";
    picker->handlePickedImage(solid(20, 20), false);
    runTurns(2);
    EXPECT_EQ(cartoonCalls, std::vector<std::string>{"comic"});
    EXPECT_EQ(picks.picks.size(), 1u);
    // The cartoon route leaves the flag clear, so the drop checked next comes from the missing
    // hook and not from an earlier send.
    EXPECT_FALSE(picker->hasSendImage());

    // Without a cartoon area the pick is dropped.
    PhotoPickerViewController::hooks().showCartoonProgress = nullptr;
    picker->handlePickedImage(solid(20, 20), false);
    runTurns(2);
    EXPECT_EQ(picks.picks.size(), 1u);
}

TEST_F(PickerTest, AutomaticCutoutRunsTheSheetAsAChildAndHandsOnThePair) {
    std::function<void(PhotoPickerViewController::Image, PhotoPickerViewController::Image)> finish;
    std::shared_ptr<ui::ViewController> sheet;
    // Keeps the completion instead of calling it, so the test can look at the picker while the
    // sheet is still up and then finish it by hand.
    PhotoPickerViewController::hooks().makeQuickCutout = [&](auto image, auto complete) {
        EXPECT_NE(image, nullptr);
        finish = std::move(complete);
        sheet = ui::make<ui::ViewController>();
        return sheet;
    };
    makePicker();
    picker->aiCutout = true;
    show();
    auto photo = solid(30, 40);
    picker->handlePickedImage(photo, true);
    runTurns(2);
    ASSERT_NE(sheet, nullptr);
    // The sheet is contained in the picker, not presented over it: it needs the picker as parent,
    // its view inside the picker's view, and a frame that fills it.
    EXPECT_EQ(sheet->parent(), picker.get());
    EXPECT_EQ(sheet->view()->superview(), picker->view().get());
    EXPECT_EQ(sheet->view()->frame(), picker->view()->bounds());
    EXPECT_TRUE(picks.picks.empty());

    auto cut = solid(30, 40);
    auto mask = solid(30, 40);
    // The completion takes the cutout first and the mask second. The pick keeps that order in its
    // pair, and its main image stays the original photo.
    finish(cut, mask);
    runTurns(2);
    ASSERT_EQ(picks.picks.size(), 1u);
    EXPECT_EQ(picks.picks[0].image, photo);
    ASSERT_TRUE(picks.picks[0].cutout);
    EXPECT_EQ(picks.picks[0].cutout->first, cut);
    EXPECT_EQ(picks.picks[0].cutout->second, mask);
    EXPECT_TRUE(picks.picks[0].isSample);
}

// The image is not handed on uncut as a fallback, and hasSendImage stays false, so the attempt
// does not block a later pick.
TEST_F(PickerTest, WithoutTheQuickCutoutSheetAnAutomaticCutoutPickDoesNothing) {
    makePicker();
    picker->aiCutout = true;
    show();
    picker->handlePickedImage(solid(30, 40), false);
    runTurns(2);
    EXPECT_TRUE(picks.picks.empty());
    EXPECT_TRUE(picker->children().empty());
    EXPECT_FALSE(picker->hasSendImage());
}

TEST_F(PickerTest, TheAvatarCompletionChecksForAFace) {
    auto detector = std::make_shared<media::FakeFaceDetector>();
    // The detector is set for the whole process, so the test takes it out again at its end.
    cutout::CoreMLManager::setFaceDetector(detector);
    std::vector<std::optional<gfx::Rect>> faces;
    int avatarCalls = 0;
    makePicker();
    // pickerComplete wins when both completions are set, so the fixture's one has to go before the
    // avatar completion can be reached.
    picker->pickerComplete = nullptr;
    picker->needFace = true;
    picker->avatarPickerComplete = [&](PhotoPickerViewController&, auto image,
                                       std::optional<gfx::Rect> face) {
        ++avatarCalls;
        EXPECT_NE(image, nullptr);
        faces.push_back(face);
    };
    show();

    // The detector has been given no faces yet, so this pick ends in an alert instead of the
    // completion.
    picker->handlePickedImage(solid(40, 40), false);
    settle();
    EXPECT_EQ(avatarCalls, 0);
    auto* alert = dynamic_cast<foundation::AlertViewController*>(navigation->presentedViewController());
    ASSERT_NE(alert, nullptr);
    alert->dismiss(false);
    settle();

    detector->setFaces({gfx::Rect{5, 5, 10, 10}});
    // No turns are run before the check: with a face found, the avatar completion is called inside
    // handlePickedImage itself.
    picker->handlePickedImage(solid(40, 40), false);
    EXPECT_EQ(avatarCalls, 1); // at once
    ASSERT_EQ(faces.size(), 1u);
    ASSERT_TRUE(faces[0]);
    EXPECT_TRUE(picker->hasSendImage());

    // With both completions set, only pickerComplete is used.
    picker->didSelectItem(grid(), ui::IndexPath::forItem(0, 0));
    // Pushes an empty entry, since the count alone shows which completion ran.
    picker->pickerComplete = [&](PhotoPickerViewController&, auto, auto, bool) { picks.picks.push_back({}); };
    picker->handlePickedImage(solid(40, 40), false);
    runTurns(2);
    EXPECT_EQ(avatarCalls, 1);
    EXPECT_EQ(picks.picks.size(), 1u);
    cutout::CoreMLManager::setFaceDetector(nullptr);
}

TEST_F(PickerTest, BackSendsNilOnceAndPops) {
    start();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    tap(*picker->backButton);
    settle();
    ASSERT_EQ(picks.picks.size(), 1u);
    // Leaving through the back button reports a null image, so the receiver has to accept null as
    // "nothing chosen".
    EXPECT_EQ(picks.picks[0].image, nullptr);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // The null result already counts as the one completion, so an image that arrives after leaving
    // is ignored.
    picker->handlePickedImage(solid(10, 10), false);
    runTurns(2);
    EXPECT_EQ(picks.picks.size(), 1u);
}

TEST_F(PickerTest, TwoQuickSampleTapsGiveOneCompletion) {
    start();
    // Two taps handled in one turn, before the first completion is delivered.
    picker->didSelectItem(grid(), ui::IndexPath::forItem(1, 0));
    // A tap clears the sent flag, yet this second one must not lead to a second completion while
    // the first is still pending.
    picker->didSelectItem(grid(), ui::IndexPath::forItem(2, 0));
    settle();
    ASSERT_EQ(picks.picks.size(), 1u);
    EXPECT_TRUE(picks.picks[0].isSample);
    ASSERT_NE(picks.picks[0].image, nullptr);
    EXPECT_EQ(picker->loadingView(), nullptr);

    // Once delivered, a later tap picks again.
    tapItem(2);
    settle();
    EXPECT_EQ(picks.picks.size(), 2u);
}

// ---- Page views ------------------------------------------------------------------------------------------

TEST_F(PickerTest, PageViewsNameTheFeatureTheFlowStartedFrom) {
    using namespace foundation;
    struct Case {
        std::optional<OperationEntry> from;
        std::optional<std::string> cartoon;
        std::vector<std::string> events;
    };
    // The general PV event comes first, then the one for the entry point, then CartoonPV if a
    // style is set. Some entries share an event: aiBackgroundExpand and aiExpand both give
    // AI_ExpandPV, enhance and canvas both give EnhancePV. No entry point leaves PV alone.
    const Case cases[] = {
        {OperationEntry::template_, std::nullopt, {"PV", "TemplatePV"}},
        {OperationEntry::template_, "comic", {"PV", "TemplatePV", "CartoonPV"}},
        {OperationEntry::create, std::nullopt, {"PV", "CreatePV"}},
        {OperationEntry::remove, std::nullopt, {"PV", "RemovePV"}},
        {OperationEntry::avatar, std::nullopt, {"PV", "AvatarPV"}},
        {OperationEntry::hairstyle, std::nullopt, {"PV", "HairPV"}},
        {OperationEntry::aiBackground, std::nullopt, {"PV", "AI_BGPV"}},
        {OperationEntry::aiBackgroundExpand, std::nullopt, {"PV", "AI_ExpandPV"}},
        {OperationEntry::aiExpand, std::nullopt, {"PV", "AI_ExpandPV"}},
        {OperationEntry::enhance, std::nullopt, {"PV", "EnhancePV"}},
        {OperationEntry::canvas, std::nullopt, {"PV", "EnhancePV"}},
        {std::nullopt, std::nullopt, {"PV"}},
    };
    PhotoPickerViewController::hooks().offerCartoonGuide = [](auto&, auto&) { return false; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.events.back());
        // The page view state is static and several cases use the same event class, so it is reset
        // to keep a case independent of those before it.
        TemplatePV::resetPageViews();
        CartoonPV::resetPageViews();
        CreatePV::resetPageViews();
        RemovePV::resetPageViews();
        AvatarPV::resetPageViews();
        HairPV::resetPageViews();
        AIBGPV::resetPageViews();
        AIExpandPV::resetPageViews();
        EnhancePV::resetPageViews();
        // Created before the picker and destroyed with the iteration, so the events of one opening
        // are not mixed with those of another.
        testkit::RecordedAnalytics analytics;
        makePicker();
        picker->from = c.from;
        picker->cartoon = c.cartoon;
        show();
        std::vector<std::string> names;
        for (const auto& [name, content] : analytics.takeParameter("Content")) {
            names.push_back(name);
            EXPECT_EQ(content, "SelectPage") << name;
        }
        // Comparing whole vectors checks order and count too, so an extra or repeated event fails.
        EXPECT_EQ(names, c.events);
        // An empty entry point compares unequal to avatar and so falls under the 2048 size.
        EXPECT_EQ(picker->targetSize(),
                  (c.from == OperationEntry::avatar ? gfx::Size{1080, 1080} : gfx::Size{2048, 2048}));
        picker.reset();
        navigation.reset();
        present(ui::make<ui::ViewController>());
        settle();
    }
}

} // namespace
} // namespace photos::testing

namespace photos::testing {
namespace {

// The folder is relative to the working directory. Creating it again when it exists does nothing,
// while a real failure throws and so fails the test.
std::filesystem::path snapshotFile(std::string_view name) {
    std::filesystem::path folder = "snapshots";
    std::filesystem::create_directories(folder);
    return folder / (std::string(name) + ".png");
}

TEST_F(PickerTest, SnapshotsOfTheGridAndOfTheNoAccessState) {
    start();
    // Item 5 is the newest photo, after the camera and four samples. The cell may not exist yet,
    // so it is tested before its image is read.
    ASSERT_TRUE(runUntil([&] { return cell(5) && cell(5)->imageView->image() != nullptr; }));
    settle();
    ASSERT_TRUE(snapshot(snapshotFile("photo_picker")));
    // The camera cell's grey shows near its corner; the test photos' red left half in the newest one.
    const gfx::Rect camera = cell(0)->convert(cell(0)->bounds(), nullptr);
    EXPECT_TRUE(pixelNear({camera.minX() + 8, camera.minY() + 8}, {235, 235, 235, 255}, 6));
    const gfx::Rect newest = cell(5)->convert(cell(5)->bounds(), nullptr);
    // Six points in from the left edge at mid height lies well inside the photo's left half. The
    // tolerance is 40, against 6 for the flat camera cell, as a scaled photo does not keep its
    // colour exactly.
    EXPECT_TRUE(pixelNear({newest.minX() + 6, newest.midY()}, {230, 20, 20, 255}, 40));

    picker.reset();
    navigation.reset();
    // Set between the two pickers, so the second one opens without access.
    authorizer->setAnswer(media::PhotoAuthorizationStatus::Denied);
    start();
    ASSERT_TRUE(snapshot(snapshotFile("photo_picker_denied")));
    auto button = picker->photosAccessTipView()->actionButton.lock();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->currentTitle(), foundation::LanguageUtil::stringWithKey("photo_access_setting"));
    EXPECT_TRUE(
        button->convert(button->bounds(), nullptr).intersects(grid().convert(grid().bounds(), nullptr)));
    // The camera and the samples stay visible and take taps through the cover.
    EXPECT_EQ(itemCount(), 5);
    // The cover has the same frame as the grid, so a hit test at a cell's centre must return the
    // cell or something inside it, not the cover. Five items fill one row of four and start a
    // second, so both rows are probed.
    for (int item = 0; item < 5; ++item) {
        const gfx::Point centre = cell(item)->convert(cell(item)->bounds(), nullptr).center();
        auto* hit = window().hitTest(centre, nullptr);
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit == cell(item) || hit->isDescendant(*cell(item))) << item;
    }
}

} // namespace
} // namespace photos::testing
