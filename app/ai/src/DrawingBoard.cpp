/*
 * Lets the user paint a mask over a photo with one finger, and move or zoom the photo with two. A
 * pan starts a new bitmap at the zoomed size, stamps its touches into it and shows the result as a
 * coloured trace. When the finger lifts, the mask is resized to the photo's pixels and handed to
 * the delegate, and the bitmap is wiped. m_scale and m_offset hold the view state: layoutImage
 * turns them into the container's transform, and handlePan uses the scale to map touches to bitmap
 * pixels. The views are built in initialize, so it has to run before the other methods.
 */
#include <ai/DrawingBoard.h>

#include <ai/DrawingBoardMagnifyView.h>
#include <ai/Flash.h>
#include <ai/MagnifyView.h>

#include "StrokeMaskImages.h"

#include <cutout/EraserUtil.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ImageUtilities.h>

#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/TapGestureRecognizer.h>

#include <core/Logger.h>

#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <string_view>

namespace ai {

namespace {

constexpr std::string_view kTraceColor = "#FD436B";
constexpr double kTraceAlpha = 0.6;

bool isDrawing(ui::GestureRecognizer::State state) {
    return state == ui::GestureRecognizer::State::Began || state == ui::GestureRecognizer::State::Changed;
}

// Cancelled and Failed count as an end too, so an interrupted stroke is closed like a lifted one
// and the loupe does not stay on screen.
bool isOver(ui::GestureRecognizer::State state) {
    return state == ui::GestureRecognizer::State::Ended || state == ui::GestureRecognizer::State::Cancelled ||
           state == ui::GestureRecognizer::State::Failed;
}

} // namespace

DrawingBoard::DrawingBoard() = default;
DrawingBoard::DrawingBoard(const gfx::Rect& frame) : ui::View(frame) {}
DrawingBoard::~DrawingBoard() = default;

void DrawingBoard::initialize() {
    ui::View::initialize();
    setupViews();
}

// Builds the view tree. Photo, trace and touch indicator share the container and so zoom together,
// while the loupe is added to the board itself and keeps its size.
void DrawingBoard::setupViews() {
    setClipsToBounds(true);
    m_containerView = ui::make<ui::View>();
    addSubview(m_containerView);
    m_imageView = ui::make<ui::ImageView>();
    m_containerView->addSubview(m_imageView);

    m_maskImageView = ui::make<ui::ImageView>();
    m_maskContainerView = ui::make<ui::View>();
    m_maskContainerView->setBackgroundColor(foundation::ColorUtilities::fromHex(kTraceColor));
    m_maskContainerView->setAlpha(kTraceAlpha);
    // The mask image view is not added as a subview; only its layer is used, as a mask. The flat
    // trace colour therefore shows just where the stroke image is opaque, and changing that image
    // is enough to redraw the trace.
    m_maskContainerView->layer()->setMask(m_maskImageView->layer());
    m_containerView->addSubview(m_maskContainerView);

    m_magnifyView = ui::make<DrawingBoardMagnifyView>(gfx::Rect{0, 0, loupeSide, loupeSide});
    // The loupe's target is the container, not the board, because the loupe is itself a child of
    // the board and would otherwise be part of what it magnifies.
    m_magnifyView->magnifyView()->setTargetView(m_containerView);
    m_magnifyView->setHidden(true);
    addSubview(m_magnifyView);

    m_touchIndicatorView = ui::make<ui::View>(gfx::Rect{0, 0, m_strokeSize, m_strokeSize});
    m_touchIndicatorView->setHidden(true);
    m_touchIndicatorView->layer()->setBorderWidth(1);
    m_touchIndicatorView->layer()->setBorderColor(gfx::Color::white());
    m_touchIndicatorView->setBackgroundColor(
        foundation::ColorUtilities::fromHexWithAlpha(kTraceColor, kTraceAlpha));
    m_touchIndicatorView->layer()->setCornerRadius(m_strokeSize / 2);
    m_containerView->addSubview(m_touchIndicatorView);

    m_maskImages = std::make_unique<StrokeMaskImages>();
    m_eraserModel.isRepair = true;
    setupGestures();
}

void DrawingBoard::setupGestures() {
    // The board owns the recognizers, so their handlers hold it weakly; a strong pointer would
    // form a cycle that keeps the board alive.
    auto weak = weakAs<DrawingBoard>();
    m_pan = ui::make<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->handlePan(static_cast<ui::PanGestureRecognizer&>(recognizer));
    });
    m_pan->setMinimumNumberOfTouches(1);
    // Exactly one finger draws, while the move below takes exactly two, so the touch count
    // separates painting from moving the photo.
    m_pan->setMaximumNumberOfTouches(1);
    addGestureRecognizer(m_pan);

    auto doubleTap = ui::make<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->handleDoubleTap(static_cast<ui::TapGestureRecognizer&>(recognizer));
    });
    doubleTap->setNumberOfTapsRequired(2);
    doubleTap->setDelegate(weak);
    addGestureRecognizer(doubleTap);

    auto move = ui::make<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->transformViewHandleMove(static_cast<ui::PanGestureRecognizer&>(recognizer));
    });
    move->setMinimumNumberOfTouches(2);
    move->setMaximumNumberOfTouches(2);
    move->setDelegate(weak);
    addGestureRecognizer(move);

    auto pinch = ui::make<ui::PinchGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->transformViewHandlePinch(static_cast<ui::PinchGestureRecognizer&>(recognizer));
    });
    pinch->setDelegate(weak);
    addGestureRecognizer(pinch);
}

// Lets move, pinch and double tap run together, so one two-finger gesture can shift and zoom at
// once. It refuses when the other recognizer is the drawing pan, which keeps a stroke from running
// alongside them on this delegate's word.
bool DrawingBoard::gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer&,
                                                                  ui::GestureRecognizer& other) {
    return !m_pan || &other != m_pan.get();
}

void DrawingBoard::updateStrokeSize(double size) {
    m_strokeSize = size;
    // Bounds and centre are set rather than the frame, because the indicator carries a 1 / m_scale
    // transform after a zoom. A radius of half the size keeps it round.
    m_touchIndicatorView->setBounds({0, 0, size, size});
    m_touchIndicatorView->layer()->setCornerRadius(size / 2);
    m_touchIndicatorView->setHidden(false);
    const gfx::Rect b = bounds();
    // Shows the new size in the middle of the visible board. The point is converted because the
    // indicator lives in the container, whose coordinates are zoomed and shifted.
    m_touchIndicatorView->setCenter(convert(gfx::Point{b.midX(), b.midY()}, m_containerView.get()));
}

void DrawingBoard::layoutSubviews() {
    ui::View::layoutSubviews();
    layoutImage();
}

// Fits the photo into the board and then applies zoom and offset. The gesture handlers change only
// m_scale and m_offset and request a layout, so this is where their changes reach the screen.
// Without a photo of positive size the container keeps its former bounds.
void DrawingBoard::layoutImage() {
    const gfx::Rect b = bounds();
    if (auto photo = m_imageView->image()) {
        const gfx::Size size = photo->size();
        if (size.width > 0 && size.height > 0) {
            // The smaller ratio wins, so the whole photo fits. With a 400 × 600 board and a margin
            // of, say, 40, a 1000 × 1000 photo gets min(0.6, 0.36) = 0.36 and is laid out at 360 ×
            // 360.
            const double f = std::min(b.height() / size.height, (b.width() - horizontalMargin) / size.width);
            m_containerView->setBounds({0, 0, size.width * f, size.height * f});
        }
    }
    m_containerView->setCenter({b.midX(), b.midY()});
    m_imageView->setFrame(m_containerView->bounds());
    m_containerView->setTransform(
        gfx::AffineTransform::scale(m_scale, m_scale)
            .concatenating(gfx::AffineTransform::translation(m_offset.x, m_offset.y)));
}

void DrawingBoard::handleDoubleTap(ui::TapGestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureRecognizer::State::Ended)
        return;
    m_scale = 1;
    m_offset = {};
    setNeedsLayout();
    m_touchIndicatorView->setTransform(gfx::AffineTransform::scale(1 / m_scale, 1 / m_scale));
}

void DrawingBoard::transformViewHandleMove(ui::PanGestureRecognizer& recognizer) {
    if (!isDrawing(recognizer.state()))
        return;
    const gfx::Point moved = recognizer.translation(this);
    m_offset = m_offset + moved;
    // The translation is zeroed after it is added, so the next event brings only the new movement.
    // Without this, moves of 5 and then 8 points in total would add up to 13.
    recognizer.setTranslation({}, this);
    setNeedsLayout();
}

void DrawingBoard::transformViewHandlePinch(ui::PinchGestureRecognizer& recognizer) {
    if (isDrawing(recognizer.state())) {
        // The zoom follows the fingers freely; the bounds apply when they lift.
        m_scale *= recognizer.scale();
        // The recognizer's scale is reset so that each event multiplies by the change alone: 1.2
        // and then 1.1 give 1.32.
        recognizer.setScale(1);
        setNeedsLayout();
        return;
    }
    if (!isOver(recognizer.state()))
        return;
    // This has to be tested before the clamp, after which the scale is no longer below the
    // minimum. A photo pinched too small returns to the centre as well as to the minimum zoom.
    if (m_scale < m_minimumZoomScale)
        m_offset = {};
    m_scale = std::clamp(m_scale, m_minimumZoomScale, m_maximumZoomScale);
    // The indicator keeps its size on screen at any zoom.
    m_touchIndicatorView->setTransform(gfx::AffineTransform::scale(1 / m_scale, 1 / m_scale));
    setNeedsLayout();
}

// Replaces the bitmap for a new stroke and loads the brush into the model. On failure it leaves no
// bitmap and sets m_strokeFailed, so the rest of the pan draws nothing and finishStroke reports
// nothing.
bool DrawingBoard::beginStrokeBitmap() {
    const gfx::Rect frame = m_imageView->frame();
    // The pixel count grows with the square of the zoom: a 300 × 400 frame needs 600 × 800 =
    // 480,000 pixels at zoom 2, four times as many as at zoom 1.
    const double width = std::floor(frame.width() * m_scale);
    const double height = std::floor(frame.height() * m_scale);
    m_strokeFailed = false;
    try {
        m_startData.reset();
        // The old bytes are copied before their bitmap is released, because finishStroke compares
        // the finished stroke with them. After a completed stroke clearBitmap has wiped that
        // bitmap, so the copy is then blank.
        if (m_eraserUtil) {
            auto bytes = m_eraserUtil->bitmapData();
            m_startData.emplace(bytes.begin(), bytes.end());
        }
        m_eraserUtil.reset();
        // At high zoom the bitmap can outgrow what an image may hold; such a stroke is dropped
        // rather than made at a lower resolution than the brush needs.
        if (width * height > double(gfx::ImageDecoder::defaultMaxPixelCount)) {
            core::Logger::error("The stroke bitmap of " + std::to_string(long(width)) + " × " +
                                std::to_string(long(height)) + " pixels is too large");
        } else {
            // Logs its own line when it fails.
            m_eraserUtil = cutout::EraserUtil::create(gfx::Color::clear(), width, height);
        }
    } catch (const std::bad_alloc&) {
        m_eraserUtil.reset();
        core::Logger::error("No memory for the stroke bitmap of " + std::to_string(long(width)) + " × " +
                            std::to_string(long(height)) + " pixels");
    }
    // Mask images made from the previous bitmap must not be carried into this stroke, so they are
    // dropped even when no new bitmap could be made.
    m_maskImages->reset();
    if (!m_eraserUtil) {
        m_strokeFailed = true;
        return false;
    }
    m_eraserModel.eraserSize = frame.size;
    m_eraserModel.strokeSize = m_strokeSize;
    m_eraserModel.strokeImage =
        foundation::ImageUtilities::fromColor(gfx::Color::white(), true, {m_strokeSize, m_strokeSize}, 0);
    return true;
}

// Handles every event of a stroke, the last one included: it stamps, refreshes the trace, finishes
// the stroke if it is over and then places the loupe.
void DrawingBoard::handlePan(ui::PanGestureRecognizer& recognizer) {
    const auto state = recognizer.state();
    const gfx::Point touch = recognizer.location(m_containerView.get());
    m_touchIndicatorView->setCenter(touch);
    m_touchIndicatorView->setHidden(!isDrawing(state));

    // Bitmap pixels: one per zoomed screen point.
    const gfx::Point inImage = recognizer.location(m_imageView.get());
    const gfx::Point point{inImage.x * m_scale, inImage.y * m_scale};
    if (state == ui::GestureRecognizer::State::Began && m_imageView->frame().width() > 0)
        beginStrokeBitmap();

    // A stroke's first event starts and ends at the same point, so it is not joined to the
    // previous stroke. Later events continue from the last one: touches at 10 and then 14 give the
    // segments 10 to 10 and 10 to 14.
    m_eraserModel.lastPoint =
        state == ui::GestureRecognizer::State::Began ? point : m_eraserModel.currentPoint;
    m_eraserModel.currentPoint = point;

    std::shared_ptr<gfx::Image> mask;
    if (m_eraserUtil) {
        const gfx::Rect changed = m_eraserUtil->stamp(m_eraserModel);
        mask = m_maskImages->next(m_eraserUtil->bitmapData(), m_eraserUtil->pixelsWide(),
                                  m_eraserUtil->pixelsHigh(), changed);
        // Dropping the bitmap makes the remaining events of this pan skip stamping, and the flag
        // keeps a half-drawn mask from reaching the delegate.
        if (!mask) {
            core::Logger::error("No memory for the stroke's mask image");
            m_eraserUtil.reset();
            m_strokeFailed = true;
        }
    }
    m_maskContainerView->setFrame(m_imageView->frame());
    m_maskImageView->setImage(mask);
    const gfx::Rect maskFrame = m_maskContainerView->frame();
    m_maskImageView->setFrame({0, 0, maskFrame.width(), maskFrame.height()});

    // This comes after the mask is set, because finishStroke reads the finished mask back from
    // m_maskImageView.
    if (isOver(state))
        finishStroke();

    const gfx::Point inBoard = recognizer.location(this);
    // The loupe goes to the side away from the finger. On a board 400 wide, a touch at 250 puts it
    // at loupeCenter.x, and a touch at 150 puts it at 400 - loupeCenter.x.
    const double side = inBoard.x > bounds().width() / 2 ? loupeCenter.x : bounds().width() - loupeCenter.x;
    m_magnifyView->setCenter({side, loupeCenter.y});
    m_magnifyView->setHidden(!isDrawing(state));
    auto& loupe = *m_magnifyView->magnifyView();
    loupe.setTargetPoint(touch);
    loupe.setScale(m_scale);
    loupe.setNeedsDisplay();
}

// Decides what a finished pan amounts to. A failed stroke only clears its flag, an unchanged
// bitmap removes the trace without telling the delegate, and a real change is delivered. The trace
// stays visible after delivery until playMaskAnimation or a later stroke replaces it.
void DrawingBoard::finishStroke() {
    if (m_strokeFailed) {
        m_strokeFailed = false;
        return;
    }
    bool unchanged = !m_startData && !m_eraserUtil;
    if (m_startData && m_eraserUtil) {
        const auto now = m_eraserUtil->bitmapData();
        // Passing both end iterators compares the lengths too, so a bitmap of another size, after
        // a zoom between strokes, counts as changed and is not read past its end.
        unchanged = std::equal(now.begin(), now.end(), m_startData->begin(), m_startData->end());
    }
    if (unchanged) {
        m_maskImageView->setImage(nullptr);
    } else if (m_image) {
        std::shared_ptr<gfx::Image> full;
        if (auto mask = m_maskImageView->image()) {
            const gfx::Size size = m_image->size();
            // The stroke was drawn at screen zoom, so it is resized to the photo's real pixels. A
            // photo of 1000 × 800 points at scale 2 yields a 2000 × 1600 mask at scale 1.
            full = foundation::ImageUtilities::resized(
                *mask, {size.width * m_image->scale(), size.height * m_image->scale()}, 1);
        }
        if (auto delegate = m_delegate.lock())
            delegate->didFinishDrawing(std::move(full));
    }
    clearBitmap();
}

// Wipes the bitmap but keeps it allocated, since the next stroke copies it as its starting state.
void DrawingBoard::clearBitmap() {
    if (!m_eraserUtil)
        return;
    m_eraserUtil->context().clearRect(
        {0, 0, double(m_eraserUtil->pixelsWide()), double(m_eraserUtil->pixelsHigh())});
    // The images on hand no longer match the bitmap.
    m_maskImages->reset();
}

// Blinks the trace and then removes it. The caller's completion runs after the removal, and it
// still runs if the board has gone by then.
void DrawingBoard::playMaskAnimation(std::function<void()> completion) {
    auto weak = weakAs<DrawingBoard>();
    flash(*m_maskImageView, 2, 0.5, [weak, completion = std::move(completion)] {
        if (auto self = weak.lock())
            self->m_maskImageView->setImage(nullptr);
        if (completion)
            completion();
    });
}

} // namespace ai
