// The crop screen pushed headless on the manual clock: the crop area, the aspect choices, marquee drags,
// zoom limits and the crop handed back.
#include <photos/CropMarqueeView.h>
#include <photos/CustomAspectViewController.h>
#include <photos/ImageCropContentView.h>
#include <photos/ImageCropViewController.h>
#include <photos/Interfaces.h>

#include <foundation/AspectOptionsView.h>
#include <foundation/AspectSettingItemView.h>
#include <foundation/CanvasSetting.h>
#include <foundation/CropImage.h>
#include <foundation/ImageNameAssociation.h>

#include <testkit/ScreenTest.h>

#include <core/ManualClock.h>

#include <ui/Button.h>
#include <ui/ImageView.h>
#include <ui/NavigationController.h>
#include <ui/ScrollView.h>
#include <ui/TextField.h>
#include <ui/Touch.h>
#include <ui/View.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace photos {
namespace {

using foundation::CanvasSetting;
using foundation::CanvasSettingType;

// A photo whose every pixel tells where it is: red = x mod 256, green = y mod 256, blue = the 256-blocks.
std::shared_ptr<gfx::Image> positionPhoto(int width, int height, double scale = 1) {
    // Four bytes go to each pixel, in the order red, green, blue, alpha. The product is taken in
    // size_t so that large photos do not overflow int.
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &bytes[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(x & 255);
            p[1] = std::uint8_t(y & 255);
            // The two block numbers share one byte, x in the high four bits and y in the low four,
            // so positions stay unique while both sides are at most 4096 pixels. Pixel (700, 300)
            // gets red 188, green 44 and blue 2 * 16 + 1 = 33.
            p[2] = std::uint8_t((x >> 8) * 16 + (y >> 8));
            p[3] = 255;
        }
    auto image = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(bytes), true);
    // A scaled photo keeps its pixels and changes only its size in points: 900 × 600 pixels at
    // scale 3 count as 300 × 200 points.
    return scale == 1 ? image : image->withScale(scale, gfx::Image::Orientation::Up);
}

// One call of the screen's completion, kept so that a test can count the calls as well as read
// what was handed over.
struct Crop {
    std::shared_ptr<gfx::Image> image;
    std::optional<CanvasSetting> setting;
};

// Hosts the crop screen in a 390 × 844 window. A test calls open() first, since the helpers below
// read the screen it creates, then drives it with touches or direct zooms and reads the result
// from the views or from crops.
class ImageCropScreenTest : public testkit::ScreenTest {
protected:
    ImageCropScreenTest() : ScreenTest({390, 844}, 1.0) { registerInterfaces(); }

    // Sets the photo, the aspects and the callback before the push, so the screen already has them
    // when its view is laid out. It returns after settling, with the layout finished and the crop
    // area ready to measure.
    void open(std::shared_ptr<gfx::Image> photo, std::optional<CanvasSetting> setting) {
        screen = ui::make<ImageCropViewController>();
        screen->image = std::move(photo);
        // Deliberately different from the 3:2 test photos: the free choice must give 1.5 from the
        // photo itself, and a value of 0.75 would show that this field had been used instead.
        screen->originalAspect = 0.75;
        screen->selectedAspectSetting = std::move(setting);
        screen->complete = [this](std::shared_ptr<gfx::Image> image, std::optional<CanvasSetting> setting) {
            crops.push_back({std::move(image), std::move(setting)});
        };
        // A plain root lies under the crop screen, so the back button has something to return to
        // and one controller is left after the pop.
        auto root = ui::make<ui::ViewController>();
        navigation = ui::make<ui::NavigationController>(root);
        navigation->setNavigationBarHidden(true, false);
        present(navigation);
        navigation->pushViewController(screen, false);
        settle();
    }

    // The fixed choice most tests start from. It is of type value, so the marquee is locked to its
    // shape rather than free.
    static CanvasSetting square() {
        return {1.0, "1:1", "1:1", nullptr, CanvasSettingType::value, std::nullopt};
    }

    // Finds the first item whose setting has the given type, skipping items without a setting. If
    // several items share a type, as fixed ratios may, the leftmost in list order is returned.
    foundation::AspectSettingItemView& item(CanvasSettingType type) {
        for (auto& view : screen->aspectOptionsView->itemViews())
            if (view->setting() && view->setting()->type == type)
                return *view;
        // This failure does not stop the test, and a reference must still be returned, so the
        // first item stands in. The strip must therefore hold at least one item.
        ADD_FAILURE() << "no such item";
        return *screen->aspectOptionsView->itemViews().front();
    }
    // Taps a choice of the strip, scrolled back to its start first (the strip centres its selection, which
    // may push the first choices off screen, as a user would scroll back).
    void choose(CanvasSettingType type) {
        // With a left inset the resting start of the strip is at minus that inset, not at zero.
        // The settle after it lets the items reach their final place before the tap is aimed.
        auto& strip = *screen->aspectOptionsView->scrollView();
        strip.setContentOffset({-strip.contentInset().left, 0}, false);
        settle();
        tap(item(type));
        settle();
    }
    // The crop area in the content view, and the photo region it shows in the photo's unzoomed points.
    gfx::Rect cropArea() { return screen->scrollView()->frame(); }
    // Converting into the image view undoes both scroll offset and zoom. With a 342-point area at
    // zoom 2 the region is 171 points wide, while the image view's own bounds keep their unzoomed
    // size.
    gfx::Rect visibleRegion() { return screen->contentView->convert(cropArea(), screen->imageView().get()); }
    // Where a marquee point is in the window.
    gfx::Point onScreen(gfx::Point marqueePoint) {
        // A null target view means window coordinates, which is what sent touches and drags use.
        return screen->cropView()->convert(marqueePoint, nullptr);
    }

    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<ImageCropViewController> screen;
    std::vector<Crop> crops;
};

// Compares the four numbers separately, so a failure names the side that is off; the label tells
// which of a test's rectangles it was.
void expectNear(const gfx::Rect& got, const gfx::Rect& want, double tolerance, const char* what) {
    EXPECT_NEAR(got.x(), want.x(), tolerance) << what;
    EXPECT_NEAR(got.y(), want.y(), tolerance) << what;
    EXPECT_NEAR(got.width(), want.width(), tolerance) << what;
    EXPECT_NEAR(got.height(), want.height(), tolerance) << what;
}

TEST_F(ImageCropScreenTest, TheCropAreaIsTheMarqueeRectangleAndThePhotoFillsItCentredAtZoomOne) {
    open(positionPhoto(300, 200), square());
    const gfx::Size area = screen->contentView->bounds().size;
    // Enough height for the square and its margins (342 + 48 = 390), so the width alone sets its
    // size.
    ASSERT_GT(area.height, 400);
    const gfx::Rect expected = fullSizeRect(area, 24, 1);
    EXPECT_EQ(cropArea(), expected);
    EXPECT_EQ(screen->cropView()->cropRect(), expected);
    // The marquee view covers the whole container, not just the rectangle, so its frame equals the
    // container's bounds. Touches it does not want have to fall through to the scroll view, as
    // checked below.
    EXPECT_EQ(screen->cropView()->frame(), screen->contentView->bounds());
    EXPECT_EQ(screen->scrollView()->zoomScale(), 1);
    // A 3:2 photo in a square: as high as the area, centred across.
    EXPECT_NEAR(screen->scrollView()->contentSize().height, expected.height(), 1e-9);
    EXPECT_NEAR(screen->scrollView()->contentSize().width, expected.height() * 1.5, 1e-9);
    EXPECT_NEAR(screen->scrollView()->contentOffset().x, expected.height() * 0.25, 1e-9);
    EXPECT_NEAR(screen->scrollView()->contentOffset().y, 0, 1e-9);
    EXPECT_FALSE(screen->cropView()->isFree);

    // A stray touch on the area around the rectangle, away from the marquee's edge lines, drives the
    // zoomable area; a point beside the container is not its business.
    ASSERT_GT(expected.minY(), 60);
    // The point is above the rectangle and 36 points to the right of its left edge at x = 24, too
    // far from both lines for the marquee to claim it.
    EXPECT_EQ(screen->contentView->hitTest({60, 10}, nullptr), screen->scrollView().get());
    EXPECT_EQ(screen->contentView->hitTest({60, -10}, nullptr), nullptr);
    // Near an edge line the marquee takes the touch.
    EXPECT_EQ(screen->contentView->hitTest({expected.minX() + 5, 10}, nullptr), screen->cropView().get());
    // The scroll view zooms whatever view this returns. It must be the image view, because
    // visibleRegion() and the crop sums rely on the zoom being in that view's transform.
    EXPECT_EQ(screen->viewForZooming(*screen->scrollView()), screen->imageView().get());
}

// Follows a single held touch on the right edge. The photo in the free shape is 342 × 228 and
// fills the area exactly at zoom one, so the rectangle's starting right edge is also the photo's
// edge.
TEST_F(ImageCropScreenTest, FreeTakesThePhotosAspectAndADragStaysInsideThePhoto) {
    open(positionPhoto(300, 200), square());
    choose(CanvasSettingType::free);
    EXPECT_TRUE(screen->cropView()->isFree);
    EXPECT_NEAR(screen->aspect(), 1.5, 1e-12);
    ASSERT_TRUE(screen->selectedAspectSetting);
    EXPECT_EQ(screen->selectedAspectSetting->type, CanvasSettingType::free);
    EXPECT_NEAR(*screen->selectedAspectSetting->customValue, 1.5, 1e-12);
    EXPECT_TRUE(item(CanvasSettingType::free).isSelected());
    const gfx::Rect rect = screen->cropView()->cropRect();
    EXPECT_NEAR(rect.width() / rect.height(), 1.5, 1e-9);

    // The right edge pulled in, then past the photo's edge while still held: it stops at the photo.
    using Phase = ui::Touch::Phase;
    const double midY = rect.midY();
    // Each step moves the clock by 20 ms, so the recogniser sees distinct moments, and reuses
    // touch id 3, so that all steps belong to one finger. The height stays at the middle of the
    // edge, away from the corners.
    auto move = [&](Phase phase, double x) {
        clock().advance(0.02);
        host().sendTouches({{3, phase, onScreen({x, midY})}});
    };
    move(Phase::Began, rect.maxX());
    move(Phase::Moved, rect.maxX() - 16); // past the pan's start distance, still on the edge
    move(Phase::Moved, rect.maxX() - 80);
    EXPECT_NEAR(screen->cropView()->cropRect().maxX(), rect.maxX() - 80, 1e-9);
    // The finger goes 15 points beyond the photo while the rectangle stays at the limit.
    move(Phase::Moved, rect.maxX() + 15);
    EXPECT_NEAR(screen->cropView()->cropRect().maxX(), rect.maxX(), 1e-6);
    // Coming back from beyond the limit, the edge is again where the finger is. The overshoot must
    // not remain as an offset, or the final width would not be 342 - 60.
    move(Phase::Moved, rect.maxX() - 60);
    move(Phase::Ended, rect.maxX() - 60);
    // The dragged shape became the aspect in force and the free choice carries it.
    const double dragged = (rect.width() - 60) / rect.height();
    // For this layout the shape is 282 / 228, about 1.237. The aspect is checked after the
    // release, when the drag is committed.
    EXPECT_NEAR(screen->aspect(), dragged, 1e-9);
    EXPECT_NEAR(*screen->selectedAspectSetting->customValue, dragged, 1e-9);
}

// Opens the dialog twice, once to cancel and once to confirm, so that the second part also shows
// the choice still works after a cancel.
TEST_F(ImageCropScreenTest, CustomWaitsForTheDialogAndACancelChangesNothing) {
    open(positionPhoto(300, 200), square());
    // The address is kept rather than the value: after the cancel the selection must be the very
    // same setting object, not an equal one put in its place.
    auto* selectedBefore = screen->aspectOptionsView->selectedSetting().get();
    ASSERT_NE(selectedBefore, nullptr);
    const gfx::Rect areaBefore = cropArea();

    choose(CanvasSettingType::custom);
    auto* dialog = dynamic_cast<CustomAspectViewController*>(navigation->presentedViewController());
    ASSERT_NE(dialog, nullptr);
    // While the dialog is up the strip still marks the old choice; the selection moves only on
    // confirmation.
    EXPECT_EQ(screen->aspectOptionsView->selectedSetting().get(), selectedBefore);
    tap(*dialog->cancelButton.lock());
    settle();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_EQ(screen->aspectOptionsView->selectedSetting().get(), selectedBefore);
    EXPECT_EQ(screen->aspect(), 1);
    EXPECT_EQ(screen->selectedAspectSetting->type, CanvasSettingType::value);
    // Exact equality is meant here. A cancel must not lay the area out again, not even to nearly
    // the same rectangle.
    EXPECT_EQ(cropArea(), areaBefore);

    choose(CanvasSettingType::custom);
    dialog = dynamic_cast<CustomAspectViewController*>(navigation->presentedViewController());
    ASSERT_NE(dialog, nullptr);
    // Only the left field is changed, and the expected result of 2 relies on the other side of the
    // ratio counting as 1.
    dialog->leftTextField->setText("2");
    tap(*dialog->confirmButton.lock());
    settle();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_EQ(screen->aspect(), 2);
    ASSERT_TRUE(screen->selectedAspectSetting);
    EXPECT_EQ(screen->selectedAspectSetting->type, CanvasSettingType::custom);
    EXPECT_EQ(screen->selectedAspectSetting->customValue, 2.0);
    EXPECT_TRUE(item(CanvasSettingType::custom).isSelected());
    // The new aspect has to reach the marquee as well as the screen, or later drags would be
    // locked to the old square while the area is 2:1.
    EXPECT_EQ(*screen->cropView()->aspect(), 2);
    EXPECT_NEAR(cropArea().width() / cropArea().height(), 2, 1e-9);
    EXPECT_EQ(cropArea(), screen->cropView()->cropRect());
}

// Contrasts the two ways a finished drag is applied. When the aspect is unchanged the marked part
// is zoomed into the same area; when it changes, the area and the unzoomed photo get new sizes
// first, and the marked part must be scaled to the new photo size before zooming.
TEST_F(ImageCropScreenTest, ALockedDragOnlyZoomsAndAFreeDragThatChangesTheAspectRelaysOutFirst) {
    open(positionPhoto(300, 200), square());
    const gfx::Rect area = cropArea();
    const gfx::Rect rect = screen->cropView()->cropRect();
    // The bottom-right corner in by 100: the top-left 242-point square.
    const gfx::Rect marked = screen->cropView()->convert(
        gfx::Rect{rect.origin, {rect.width() - 100, rect.height() - 100}}, screen->imageView().get());
    drag(onScreen({rect.maxX(), rect.maxY()}), onScreen({rect.maxX() - 100, rect.maxY() - 100}));
    EXPECT_EQ(cropArea(), area); // no relayout
    // The zoom was one, so the new zoom is the ratio of the sides: 342 / 242, about 1.413.
    EXPECT_NEAR(screen->scrollView()->zoomScale(), rect.width() / (rect.width() - 100), 1e-9);
    expectNear(visibleRegion(), marked, 1e-6, "the marked square fills the area");

    // Free, zoomed: a narrower shape relays out and still shows what was marked.
    choose(CanvasSettingType::free);
    const gfx::Rect freeRect = screen->cropView()->cropRect();
    // The region has the area's 3:2 shape, so it fits exactly: 342 / 150 = 2.28. Starting zoomed
    // makes sure the relayout keeps an existing zoom and offset in account, not only the zoom-one
    // case.
    screen->scrollView()->zoom({30, 20, 150, 100}, false);
    const double widthBefore = screen->imageView()->bounds().width();
    // Only the right edge moves, so the marked shape is 222 × 228 and its aspect drops from 1.5 to
    // about 0.974.
    const gfx::Rect freeMarked = screen->cropView()->convert(
        gfx::Rect{freeRect.origin, {freeRect.width() - 120, freeRect.height()}}, screen->imageView().get());
    drag(onScreen({freeRect.maxX(), freeRect.midY()}), onScreen({freeRect.maxX() - 120, freeRect.midY()}));
    // How much the unzoomed photo grew. The narrower area is about 342 × 351, so the photo's
    // height goes from 228 to 351 and k is about 1.54. Points taken before the drag must be
    // multiplied by k to name the same place afterwards.
    const double k = screen->imageView()->bounds().width() / widthBefore;
    EXPECT_NE(k, 1); // the unzoomed photo changed size with the layout
    EXPECT_NEAR(cropArea().width() / cropArea().height(), (freeRect.width() - 120) / freeRect.height(), 1e-9);
    expectNear(visibleRegion(),
               {freeMarked.x() * k, freeMarked.y() * k, freeMarked.width() * k, freeMarked.height() * k},
               1e-6, "the marked region after the relayout");
}

TEST_F(ImageCropScreenTest, ZoomStaysBetweenOneAndTen) {
    open(positionPhoto(300, 200), square());
    const gfx::Point middle = centerOf(*screen->scrollView());
    pinch(middle, 30);
    settle();
    EXPECT_LE(screen->scrollView()->zoomScale(), 10 + 1e-9);
    // The lower bound proves the pinch did zoom in; the gesture itself need not land exactly on
    // ten.
    EXPECT_GT(screen->scrollView()->zoomScale(), 5);
    pinch(middle, 0.01);
    settle();
    EXPECT_GE(screen->scrollView()->zoomScale(), 1 - 1e-9);
    // One point across the whole area would need a zoom of several hundred, so this call lands
    // exactly on the upper limit, without a gesture's rounding.
    screen->scrollView()->zoom({0, 0, 1, 1}, false);
    EXPECT_EQ(screen->scrollView()->zoomScale(), 10);
}

// Checks the crop twice: its rectangle against sums made from the views, then its pixels against
// the position colours. The second check would catch a correct rectangle attached to the wrong
// pixels.
TEST_F(ImageCropScreenTest, ConfirmHandsBackTheVisibleRegionInSourcePixels) {
    auto photo = positionPhoto(3000, 2000);
    // The name is tied to the image object, so it is set before the screen opens and must be
    // carried over to the new image that confirming produces.
    foundation::imageNameAssociation().set(photo, std::string("bg_photo_7"));
    open(photo, square());
    // The photo is laid out at 513 × 342 points, so this square gives a zoom of 342 / 200 = 1.71.
    screen->scrollView()->zoom({120, 40, 200, 200}, false);
    const gfx::Rect region = visibleRegion();
    // Source pixels for each unzoomed point: 3000 / 513, about 5.85. The region's x of 120 thus
    // becomes about 702, and its width of 200 about 1170.
    const double k = 3000 / screen->imageView()->bounds().width();
    tap(*screen->confirmButton.lock());
    ASSERT_EQ(crops.size(), 1U);
    // The callback's type is a plain image, so the cast is needed to reach the rectangle and the
    // source that the crop carries with it.
    auto crop = std::dynamic_pointer_cast<foundation::CropImage>(crops[0].image);
    ASSERT_TRUE(crop);
    ASSERT_TRUE(crop->cropRect);
    // One pixel of tolerance, because the rectangle is brought to whole pixels while the expected
    // values have fractions.
    expectNear(*crop->cropRect, {region.x() * k, region.y() * k, region.width() * k, region.height() * k}, 1,
               "crop rectangle");
    EXPECT_EQ(crop->orignalImage, photo);
    EXPECT_EQ(foundation::imageNameAssociation().get(crop), "bg_photo_7");
    ASSERT_TRUE(crops[0].setting);
    EXPECT_EQ(crops[0].setting->layoutAspect, 1);

    // Its pixels are those of the region.
    auto rgba = crop->converted(gfx::Image::Format::RGBA8);
    const int x0 = int(crop->cropRect->x()), y0 = int(crop->cropRect->y());
    // Exact equality holds only if the rectangle has whole-number sides, which also makes the int
    // conversion of its origin above lossless.
    EXPECT_EQ(rgba->pixelWidth(), crop->cropRect->width());
    EXPECT_EQ(rgba->pixelHeight(), crop->cropRect->height());
    // The steps of 97 and 89 sample the bitmap sparsely but share no factor with the 256-pixel
    // colour blocks, so the samples fall at varying places within them.
    for (int y = 0; y < rgba->pixelHeight(); y += 97)
        for (int x = 0; x < rgba->pixelWidth(); x += 89) {
            const std::uint8_t* p = rgba->row(y) + x * 4;
            const int sx = x0 + x, sy = y0 + y;
            ASSERT_EQ(p[0], sx & 255) << x << "," << y;
            ASSERT_EQ(p[1], sy & 255) << x << "," << y;
            ASSERT_EQ(p[2], (sx >> 8) * 16 + (sy >> 8)) << x << "," << y;
        }
    // The screen stays; the opener closes it.
    EXPECT_EQ(navigation->topViewController(), screen.get());
}

// At zoom one the square shows {50, 0, 200, 200} of the photo's 300 × 200 points, so the crop is
// {150, 0, 600, 600} in pixels. The crop keeps scale 3 and therefore still measures 200 points.
TEST_F(ImageCropScreenTest, APhotoAtScaleThreeGivesThreeTimesItsPointRectangleAndAnUntaggedOneNoTag) {
    auto photo = positionPhoto(900, 600, 3);
    open(photo, square());
    const gfx::Rect region = visibleRegion();
    // From layout points to photo points, 300 / 513; the further factor of 3 in the expected
    // rectangle leads to pixels.
    const double toPhotoPoints = 300 / screen->imageView()->bounds().width();
    tap(*screen->confirmButton.lock());
    ASSERT_EQ(crops.size(), 1U);
    auto crop = std::dynamic_pointer_cast<foundation::CropImage>(crops[0].image);
    ASSERT_TRUE(crop && crop->cropRect);
    expectNear(*crop->cropRect,
               {region.x() * toPhotoPoints * 3, region.y() * toPhotoPoints * 3,
                region.width() * toPhotoPoints * 3, region.height() * toPhotoPoints * 3},
               1, "three times the point rectangle");
    EXPECT_EQ(crop->scale(), 3);
    // No name was set on this photo, and the lookup must say so with an empty optional rather than
    // an empty string.
    EXPECT_EQ(foundation::imageNameAssociation().get(crop), std::nullopt);
}

// Guards against cutting the stored bitmap with a rectangle measured on the turned one. For this
// region the crop is about {23, 18, 53, 53} in the 300 × 200 upright picture, which covers other
// content in the stored 200 × 300 one.
TEST_F(ImageCropScreenTest, ATurnedPhotoIsCutFromTheUprightPixelsTheUserSaw) {
    // Stored 200 × 300 and turned a quarter clockwise for display: 300 × 200 on screen.
    auto photo = positionPhoto(200, 300)->withScale(1, gfx::Image::Orientation::Right);
    open(photo, square());
    screen->scrollView()->zoom({40, 30, 90, 90}, false);
    const gfx::Rect region = visibleRegion();
    // The divisor matches the displayed width of 300, not the stored width of 200.
    const double k = 300 / screen->imageView()->bounds().width();
    tap(*screen->confirmButton.lock());
    ASSERT_EQ(crops.size(), 1U);
    auto crop = std::dynamic_pointer_cast<foundation::CropImage>(crops[0].image);
    ASSERT_TRUE(crop && crop->cropRect && crop->orignalImage);
    expectNear(*crop->cropRect, {region.x() * k, region.y() * k, region.width() * k, region.height() * k}, 1,
               "crop rectangle in upright pixels");
    // The source it names is the upright bitmap, and the crop is that bitmap's region.
    ASSERT_EQ(crop->orignalImage->pixelWidth(), 300);
    ASSERT_EQ(crop->orignalImage->orientation(), gfx::Image::Orientation::Up);
    // The test turns the photo upright itself and compares raw bytes with the crop, since after
    // the turn the position colours no longer match the pixel's own x and y.
    auto upright = photo->normalizedOrientation()->converted(gfx::Image::Format::RGBA8);
    auto cut = crop->converted(gfx::Image::Format::RGBA8);
    ASSERT_EQ(cut->pixelWidth(), crop->cropRect->width());
    const int x0 = int(crop->cropRect->x()), y0 = int(crop->cropRect->y());
    for (int y = 0; y < cut->pixelHeight(); y += 7)
        for (int x = 0; x < cut->pixelWidth(); x += 5)
            ASSERT_EQ(std::memcmp(cut->row(y) + x * 4, upright->row(y0 + y) + (x0 + x) * 4, 4), 0)
                << x << "," << y;
}

// With neither photo nor setting the screen must still open, with the aspect falling back to 1,
// and leave by its back button. Confirming must not call the completion with a null image.
TEST_F(ImageCropScreenTest, WithoutAPhotoConfirmDoesNothing) {
    open(nullptr, std::nullopt);
    EXPECT_EQ(screen->aspect(), 1);
    tap(*screen->confirmButton.lock());
    EXPECT_TRUE(crops.empty());
    tap(*screen->backButton.lock());
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1U);
}

TEST_F(ImageCropScreenTest, SnapshotsOfTheScreenAndOfTheDialogOverIt) {
    open(positionPhoto(600, 400), square());
    ASSERT_TRUE(snapshot("photos_image_crop.png"));
    // What the photo has under a window point, from its position colours.
    auto photoAt = [&](gfx::Point windowPoint) {
        // The conversion takes out scroll and zoom; k, here 600 / 513, then turns points into
        // photo pixels, whose colour follows from the same formula as in positionPhoto().
        const gfx::Point p = window().convert(windowPoint, screen->imageView().get());
        const double k = 600 / screen->imageView()->bounds().width();
        const int x = int(p.x * k), y = int(p.y * k);
        return testkit::Pixel{x & 255, y & 255, (x >> 8) * 16 + (y >> 8), 255};
    };
    // The colour under a black layer of 40 percent, rounded to the nearest whole number: 200
    // becomes 120.
    auto dimmed = [](testkit::Pixel pixel) {
        return testkit::Pixel{int(pixel.r * 0.6 + 0.5), int(pixel.g * 0.6 + 0.5), int(pixel.b * 0.6 + 0.5),
                              255};
    };
    const gfx::Rect crop = screen->cropView()->convert(screen->cropView()->cropRect(), nullptr);
    auto image = snapshot();
    // Inside the rectangle the photo as it is; beside it (the photo reaches past the area) dimmed.
    const gfx::Point inside{crop.minX() + 60, crop.midY() + 40};
    // Twelve points to the left is the middle of the 24-point margin, clear of both the border and
    // the window's edge.
    const gfx::Point outside{crop.minX() - 12, crop.midY() + 40};
    EXPECT_TRUE(pixelNear(*image, inside.x, inside.y, photoAt(inside), 10));
    EXPECT_TRUE(pixelNear(*image, outside.x, outside.y, dimmed(photoAt(outside)), 10));
    // The border in the main colour, away from the corner dots.
    EXPECT_TRUE(pixelNear(*image, crop.minX(), crop.midY() - 50, {252, 66, 107, 255}, 12));

    choose(CanvasSettingType::custom);
    auto* dialog = dynamic_cast<CustomAspectViewController*>(navigation->presentedViewController());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(snapshot("photos_image_crop_custom_ratio.png"));
    // The white box over the dimmed screen.
    const gfx::Rect box = dialog->contentView->convert(dialog->contentView->bounds(), nullptr);
    image = snapshot();
    EXPECT_TRUE(pixelNear(*image, box.minX() + 12, box.minY() + 8, testkit::white, 6));
    // Sampled below the box. Only the sum of the channels is compared, because the point may lie
    // inside or outside the crop rectangle and so be darkened once or twice.
    const testkit::Pixel under = pixelAt(*image, inside.x, box.maxY() + 20);
    EXPECT_LT(under.r + under.g + under.b, photoAt({inside.x, box.maxY() + 20}).r +
                                               photoAt({inside.x, box.maxY() + 20}).g +
                                               photoAt({inside.x, box.maxY() + 20}).b);
}

} // namespace
} // namespace photos
