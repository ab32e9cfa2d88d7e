/*
 * Lets the user choose the part of a photo to keep, by zooming and panning it under a marquee, and
 * cuts that part from the full pixels. The scroll view's frame is the crop window: layoutCropArea
 * gives it the same rectangle as the marquee, using the shared m_aspect. Changes of ratio come
 * from the options view, the custom dialog or a marquee drag, and each updates m_aspect before the
 * relayout. confirmCrop reads the region back from the scroll view, not from the marquee, so the
 * two have to stay aligned.
 */
#include <photos/ImageCropViewController.h>

#include <photos/CustomAspectViewController.h>
#include <photos/ImageCropContentView.h>

#include <foundation/AspectOptionsView.h>
#include <foundation/CropImage.h>
#include <foundation/ImageNameAssociation.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/NavigationController.h>
#include <ui/ScrollView.h>

#include <core/Logger.h>

#include <gfx/Image.h>

#include <cmath>

namespace photos {

namespace {

using foundation::CanvasSetting;
using foundation::CanvasSettingType;

// The ratio a choice stands for: a fixed ratio's own, else the value it carries.
double aspectOf(const CanvasSetting& setting) {
    if (setting.type == CanvasSettingType::value)
        return setting.layoutAspect;
    return setting.customValue.value_or(setting.layoutAspect);
}

} // namespace

// Created on first use and then kept, as are the marquee and the scroll view, so callers may ask
// in any order and get the same object.
const std::shared_ptr<ui::ImageView>& ImageCropViewController::imageView() {
    if (!m_imageView)
        m_imageView = ui::make<ui::ImageView>();
    return m_imageView;
}

const std::shared_ptr<CropMarqueeView>& ImageCropViewController::cropView() {
    if (!m_cropView)
        m_cropView = ui::make<CropMarqueeView>();
    return m_cropView;
}

const std::shared_ptr<ui::ScrollView>& ImageCropViewController::scrollView() {
    if (!m_scrollView)
        m_scrollView = ui::make<ui::ScrollView>();
    return m_scrollView;
}

void ImageCropViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    auto self = weakAs<ImageCropViewController>();

    // The marquee, added last and so on top, refuses touches away from its handles. This sends
    // touches beside the scroll view's frame to it as well, so the photo can be dragged from the
    // dimmed area.
    contentView->responderView = scrollView();
    contentView->addSubview(scrollView());

    imageView()->setImage(image);
    imageView()->layer()->setAnchorPoint({0.5, 0.5});
    scrollView()->setDelegate(self);
    scrollView()->setMinimumZoomScale(kMinimumZoom);
    scrollView()->setMaximumZoomScale(kMaximumZoom);
    scrollView()->addSubview(imageView());
    // The photo stays visible under the dimming around the crop area.
    scrollView()->setClipsToBounds(false);
    scrollView()->setShowsHorizontalScrollIndicator(false);
    scrollView()->setShowsVerticalScrollIndicator(false);

    aspectOptionsView->setDefaultSetting(selectedAspectSetting);
    aspectOptionsView->updateSelection();
    aspectOptionsView->setOriginalAspect(originalAspect);
    aspectOptionsView->updateOriginalAspect();
    // The result tells the options view whether the choice was applied at once; a screen that is
    // gone answers false.
    aspectOptionsView->aspectChanged = [self](const CanvasSetting& setting) {
        auto screen = self.lock();
        return screen && screen->aspectChanged(setting);
    };

    // With no earlier choice the crop starts square and, by the next lines, locked.
    m_aspect = selectedAspectSetting ? aspectOf(*selectedAspectSetting) : 1.0;

    cropView()->isFree = selectedAspectSetting && selectedAspectSetting->type == CanvasSettingType::free;
    cropView()->setAspect(m_aspect);
    cropView()->delegate = self;
    // The screen owns the marquee, so a strong capture in its callback would form a cycle.
    cropView()->cropSizeHasChanged = [self](CropMarqueeView& marquee, const gfx::Rect& rect) {
        if (auto screen = self.lock())
            screen->applyCropRect(marquee, rect);
    };
    contentView->addSubview(cropView());

    if (auto button = backButton.lock())
        button->addTarget(*this, &ImageCropViewController::back, ui::ControlEvent::TouchUpInside);
    if (auto button = confirmButton.lock())
        button->addTarget(*this, &ImageCropViewController::confirm, ui::ControlEvent::TouchUpInside);
}

void ImageCropViewController::viewDidLayoutSubviews() {
    BaseController::viewDidLayoutSubviews();
    // Layout passes also come from unrelated changes (a button's highlight); only a new size of the area
    // starts the crop afresh, so the region the user zoomed to survives until the crop is confirmed.
    const gfx::Size area = contentView->bounds().size;
    if (m_laidOutArea == area)
        return;
    m_laidOutArea = area;
    cropView()->setFrame(contentView->bounds());
    layoutCropArea();
}

void ImageCropViewController::layoutCropArea() {
    // The zoom is reset first because the sizes below describe the unzoomed photo.
    scrollView()->setZoomScale(1);
    const gfx::Size area = contentView->bounds().size;
    // An empty area would make the ratio inside fullSizeRect meaningless.
    if (area.width <= 0 || area.height <= 0)
        return;
    // The same rectangle the marquee takes for itself.
    const gfx::Rect crop = fullSizeRect(area, contentInset, m_aspect);
    scrollView()->setFrame(crop);
    if (!image || image->size().height <= 0)
        return;
    const double imageAspect = image->size().width / image->size().height;
    gfx::Size content;
    // The photo fills the window and overflows on one axis. A 360 x 360 window with a 3:2 photo
    // gives 540 x 360; a 360 x 180 window gives 360 x 240.
    if (m_aspect > imageAspect)
        content = {crop.width(), crop.width() / imageAspect};
    else
        content = {imageAspect * crop.height(), crop.height()};
    scrollView()->setContentSize(content);
    imageView()->setFrame({{0, 0}, content});
    // Half the overflow is scrolled away on each axis to centre the photo: 540 in a window of 360
    // gives an offset of 90.
    scrollView()->setContentOffset(
        {(content.width - crop.width()) / 2, (content.height - crop.height()) / 2});
}

bool ImageCropViewController::aspectChanged(const CanvasSetting& setting) {
    // The custom choice changes nothing yet; the dialog's callback applies it later, if a ratio is
    // entered.
    if (setting.type == CanvasSettingType::custom) {
        presentCustomAspect(setting);
        return false;
    }
    selectedAspectSetting = setting;
    cropView()->isFree = setting.type == CanvasSettingType::free;
    // Free mode starts from the photo's own ratio, which is also stored in the setting so that
    // confirmCrop reports it. Without a usable image the previous ratio stays.
    if (setting.type == CanvasSettingType::free) {
        if (image && image->size().height > 0) {
            m_aspect = image->size().width / image->size().height;
            selectedAspectSetting->customValue = m_aspect;
            cropView()->setAspect(m_aspect);
        }
    } else {
        m_aspect = aspectOf(setting);
        cropView()->setAspect(m_aspect);
    }
    // Needed after each change of m_aspect, or the scroll view's frame would no longer match the
    // marquee.
    layoutCropArea();
    return true;
}

void ImageCropViewController::presentCustomAspect(const CanvasSetting& setting) {
    auto self = weakAs<ImageCropViewController>();
    // The setting is copied because the dialog answers later, and the lambda is mutable because
    // the typed ratio is written into that copy.
    CustomAspectViewController::present(*this, [self, kept = setting](std::optional<double> ratio) mutable {
        auto screen = self.lock();
        // A cancelled dialog leaves the ratio, the marquee and the selection as they were.
        if (!screen || !ratio)
            return;
        screen->m_aspect = *ratio;
        if (screen->selectedAspectSetting && screen->selectedAspectSetting->type == CanvasSettingType::custom)
            screen->selectedAspectSetting->customValue = *ratio;
        kept.customValue = *ratio;
        screen->aspectOptionsView->setDefaultSetting(kept);
        screen->aspectOptionsView->updateSelection();
        // A typed ratio is a locked one, whatever mode the marquee was in.
        screen->cropView()->isFree = false;
        screen->cropView()->setAspect(*ratio);
        screen->layoutCropArea();
        screen->selectedAspectSetting = kept;
    });
}

// Runs at the end of a marquee drag, before the marquee returns to full size, and zooms the photo
// so that the framed region fills the crop window.
void ImageCropViewController::applyCropRect(CropMarqueeView& marquee, const gfx::Rect& rect) {
    if (rect.height() <= 0)
        return;
    const double old = m_aspect;
    m_aspect = rect.width() / rect.height();
    if (selectedAspectSetting && selectedAspectSetting->type == CanvasSettingType::free)
        selectedAspectSetting->customValue = m_aspect;
    // Converted before the relayout, which resets zoom and offset and would make the same marquee
    // rectangle point to another part of the photo.
    gfx::Rect region = marquee.convert(rect, imageView().get());
    // A locked drag keeps the ratio, so the window already fits and only the zoom changes. A step
    // from 1.0 to 1.005 also skips the relayout.
    if (std::abs(m_aspect - old) > 0.01) {
        // The relayout gives the photo a new unzoomed size; the region follows it, whatever the zoom was.
        const double oldWidth = imageView()->bounds().width();
        layoutCropArea();
        const double newWidth = imageView()->bounds().width();
        if (oldWidth > 0) {
            // For a 3:2 photo whose window goes from 360 x 360 to 360 x 180, the width drops from
            // 540 to 360, so k = 2/3 and a region at (90, 45) of 180 x 90 becomes (60, 30) of 120
            // x 60.
            const double k = newWidth / oldWidth;
            region = {region.x() * k, region.y() * k, region.width() * k, region.height() * k};
        }
    }
    scrollView()->zoom(region, false);
}

// Keeps a free drag within the photo. The work is done in the scroll view's coordinates, where the
// image view's frame includes the current zoom, and the result is converted back for the marquee.
gfx::Rect ImageCropViewController::clipRectToImage(CropMarqueeView& marquee, const gfx::Rect& rect) {
    gfx::Rect r = marquee.convert(rect, scrollView().get());
    const gfx::Rect photo = imageView()->frame();
    // The small tolerances leave edges alone that differ only by rounding in the conversion.
    if (photo.minX() - r.minX() > 0.001)
        r.origin.x = photo.minX();
    if (photo.minY() - r.minY() > 0.001)
        r.origin.y = photo.minY();
    // The far edges come after the origin because maxX and maxY depend on it: x = -10 and width
    // 400 on a photo of 360 first become 0 and 400, then 0 and 360.
    if (r.maxX() - photo.maxX() > 0.001)
        r.size.width = photo.maxX() - r.minX();
    if (r.maxY() - photo.maxY() > 0.01)
        r.size.height = photo.maxY() - r.minY();
    return scrollView()->convert(r, &marquee);
}

void ImageCropViewController::confirmCrop() {
    if (!image || !complete)
        return;
    // Photos are shown upright, so the cut is taken from upright pixels: the region the user saw.
    std::shared_ptr<gfx::Image> upright =
        image->orientation() == gfx::Image::Orientation::Up ? image : image->normalizedOrientation();
    // Zero until the first layout with an image, and k divides by it.
    const double shownWidth = imageView()->bounds().width();
    if (!upright || shownWidth <= 0)
        return;
    // The crop window in image view coordinates; the conversion accounts for both zoom and scroll
    // offset.
    const gfx::Rect visible = contentView->convert(scrollView()->frame(), imageView().get());
    // Pixels per shown point. One factor serves both axes because the view has the photo's
    // proportions: 3000 pixels shown 540 wide turn 90 to 450 into 500 to 2500.
    const double k = upright->pixelWidth() / shownWidth;
    // Whole pixels, to the nearest edge: the rectangle reported is exactly the one cut.
    const double minX = std::round(visible.minX() * k), minY = std::round(visible.minY() * k);
    const double maxX = std::round(visible.maxX() * k), maxY = std::round(visible.maxY() * k);
    const gfx::Rect bitmap{0, 0, double(upright->pixelWidth()), double(upright->pixelHeight())};
    // Rounding or a photo pulled past its edge can put the window partly outside the bitmap, so
    // the overlap is taken; with no overlap nothing is reported.
    const gfx::Rect pixelRect = gfx::Rect{minX, minY, maxX - minX, maxY - minY}.intersection(bitmap);
    if (pixelRect.isEmpty())
        return;
    auto cut = upright->cropped(pixelRect);
    if (!cut) {
        core::Logger::error("crop: the rectangle gave no pixels");
        return;
    }
    auto crop =
        std::make_shared<foundation::CropImage>(*cut->withScale(image->scale(), gfx::Image::Orientation::Up));
    // The upright copy is stored rather than the source, since cropRect counts in its pixels.
    crop->orignalImage = upright;
    crop->cropRect = pixelRect;
    auto& names = foundation::imageNameAssociation();
    // The name is looked up by the source image, because the upright copy can be a different
    // object.
    names.set(crop, names.get(image));
    // The screen does not pop itself here; leaving it is up to the receiver of the result.
    complete(crop, selectedAspectSetting);
}

// Leaves without calling complete, so the caller gets no crop.
void ImageCropViewController::back() {
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

// The scroll view scales this view, which is why its frame reflects the zoom in clipRectToImage.
ui::View* ImageCropViewController::viewForZooming(ui::ScrollView&) {
    return imageView().get();
}

} // namespace photos
