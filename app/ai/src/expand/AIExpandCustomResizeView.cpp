/*
 * Lets the user shape a canvas border around an image by touch. One finger drags the border or one
 * of its handles, two fingers move the image, and a pinch scales it. Border drags are clamped
 * against the image and the view, image gestures against the border. The results are kept in
 * borderResizeFrame and imageResizeFrame, which layout applies again on each pass; while they are
 * unset, a centred default frame takes their place. Gesture changes are reported through
 * expandSizeChanged once the new frame is applied.
 */
#include <ai/expand/AIExpandCustomResizeView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/Grid3X3.h>

#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/ShapeLayer.h>

#include <gfx/Image.h>
#include <gfx/Path.h>

#include <core/Bundle.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace ai {

namespace {

// A handle catches touches closer than this on both axes.
constexpr double kHandleReach = 30;
constexpr double kCornerArm = 20;
constexpr double kSideBar = 30;
// How far an edge drag may grow the canvas, in images on that axis.
constexpr double kMaxGrowth = 3;
// The smallest image a pinch leaves, as a part of the border.
constexpr double kMinImagePart = 3;
// Stays in use until a default frame can be computed or a border frame is set, because
// updateBorderFrame otherwise leaves the frame alone.
constexpr gfx::Rect kInitialBorder{100, 100, 200, 200};

// Names the border edges a handle moves: two for a corner, one for a side. Edges left false keep
// their place.
struct Edges {
    bool left{false}, top{false}, right{false}, bottom{false};
};

Edges edgesOf(FrameChangeType type) {
    using T = FrameChangeType;
    switch (type) {
    case T::topLeft:
        return {true, true, false, false};
    case T::topCenter:
        return {false, true, false, false};
    case T::topRight:
        return {false, true, true, false};
    case T::middleLeft:
        return {true, false, false, false};
    case T::middleRight:
        return {false, false, true, false};
    case T::bottomLeft:
        return {true, false, false, true};
    case T::bottomCenter:
        return {false, false, false, true};
    case T::bottomRight:
        return {false, false, true, true};
    // The inner area moves no single edge; applyChange slides the whole border for it and does not
    // ask for edges.
    case T::inner:
        break;
    }
    return {};
}

// Builds the corner angles and side bars in the coordinates of the given box. For a box from 0 to
// 200 on both axes the top left angle runs from (0, 20) through (0, 0) to (20, 0), and the top bar
// from x 85 to 115.
gfx::Path handleMarks(const gfx::Rect& box) {
    const double minX = box.minX(), minY = box.minY(), maxX = box.maxX(), maxY = box.maxY();
    const double midX = box.midX(), midY = box.midY();
    gfx::Path path;
    // Each call starts with a move, so the marks stay separate strokes. The list must not be
    // empty, since its first point is read unchecked.
    auto stroke = [&](std::initializer_list<gfx::Point> points) {
        auto it = points.begin();
        path.moveTo(*it);
        for (++it; it != points.end(); ++it)
            path.lineTo(*it);
    };
    stroke({{minX, minY + kCornerArm}, {minX, minY}, {minX + kCornerArm, minY}});
    stroke({{maxX - kCornerArm, minY}, {maxX, minY}, {maxX, minY + kCornerArm}});
    stroke({{minX, maxY - kCornerArm}, {minX, maxY}, {minX + kCornerArm, maxY}});
    stroke({{maxX - kCornerArm, maxY}, {maxX, maxY}, {maxX, maxY - kCornerArm}});
    stroke({{midX - kSideBar / 2, minY}, {midX + kSideBar / 2, minY}});
    stroke({{midX - kSideBar / 2, maxY}, {midX + kSideBar / 2, maxY}});
    stroke({{minX, midY - kSideBar / 2}, {minX, midY + kSideBar / 2}});
    stroke({{maxX, midY - kSideBar / 2}, {maxX, midY + kSideBar / 2}});
    return path;
}

} // namespace

void AIExpandCustomResizeView::initialize() {
    ui::View::initialize();
    setClipsToBounds(true);
    m_backgroundView = ui::make<ui::View>();
    m_imageView = ui::make<ui::ImageView>();
    m_gridView = ui::make<foundation::Grid3X3>();
    m_borderView = ui::make<ui::View>();
    // The order of adding is the stacking order: pattern, image, grid, then the border with its
    // handles on top.
    addSubview(m_backgroundView);
    addSubview(m_imageView);
    addSubview(m_gridView);
    addSubview(m_borderView);

    const auto accent = foundation::ColorUtilities::mainColor();
    m_borderLayer = ui::make<ui::ShapeLayer>();
    m_borderLayer->setLineWidth(6);
    m_borderLayer->setLineCap(gfx::LineCap::Round);
    m_borderLayer->setLineJoin(gfx::LineJoin::Round);
    m_borderLayer->setStrokeColor(accent);
    // A shape layer fills with black by default, which would turn the open corner angles into
    // solid triangles.
    m_borderLayer->setFillColor(gfx::Color::clear());
    m_borderView->layer()->addSublayer(m_borderLayer);
    m_borderView->layer()->setBorderColor(accent);
    m_borderView->layer()->setBorderWidth(2);
    m_borderView->setFrame(kInitialBorder);

    auto weak = weakAs<AIExpandCustomResizeView>();
    auto pan = ui::make<ui::PanGestureRecognizer>([weak](auto& recognizer) {
        if (auto self = weak.lock())
            self->handleGesture(recognizer);
    });
    // Limits border dragging to a single finger and leaves two-finger movement to the image pan.
    pan->setMaximumNumberOfTouches(1);
    addGestureRecognizer(pan);

    m_backgroundMask = ui::make<ui::Layer>();
    // A mask works by opacity and not by colour, so any opaque colour would do. The pattern shows
    // only where this layer lies, which updateBorderFrame keeps equal to the border.
    m_backgroundMask->setBackgroundColor(gfx::Color::white());
    m_backgroundView->layer()->setMask(m_backgroundMask);
    updatePattern();

    auto imagePan = ui::make<ui::PanGestureRecognizer>([weak](auto& recognizer) {
        if (auto self = weak.lock())
            self->handleImagePanGesture(recognizer);
    });
    imagePan->setMinimumNumberOfTouches(2);
    imagePan->setDelegate(weak);
    // The image pan may begin only after the border pan has failed, so that one movement does not
    // drag both.
    imagePan->requireToFail(pan);
    addGestureRecognizer(imagePan);

    auto pinch = ui::make<ui::PinchGestureRecognizer>([weak](auto& recognizer) {
        if (auto self = weak.lock())
            self->handleImagePinchGesture(recognizer);
    });
    pinch->setDelegate(weak);
    addGestureRecognizer(pinch);
}

void AIExpandCustomResizeView::updatePattern() {
    const auto traits = traitCollection();
    const bool dark = traits.userInterfaceStyle == gfx::UserInterfaceStyle::Dark;
    // The tile is picked for the current light or dark style, so it has to be fetched again when
    // the traits change. If the image cannot be found, the background is clear.
    auto tile =
        ui::ImageAssets::named(dark ? "bg_alpha_black" : "bg_alpha_white", core::Bundle::main(), traits);
    m_backgroundView->setBackgroundColor(tile ? gfx::Color::pattern(std::move(tile)) : gfx::Color::clear());
}

void AIExpandCustomResizeView::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::View::traitCollectionDidChange(previous);
    updatePattern();
}

// Fits the image at its own aspect into half of the view and centres it. There is no result
// without an image or while a size is zero, which also keeps the divisions below valid. An image
// of 400 by 300 in a view of 300 by 400 has aspect 1.33 against 0.75, so the width decides: 150 by
// 112.5, placed at (75, 143.75).
std::optional<gfx::Rect> AIExpandCustomResizeView::defaultImageFrame() const {
    const auto& image = m_imageView->image();
    if (!image)
        return std::nullopt;
    const auto size = image->size();
    const auto box = bounds();
    if (size.width <= 0 || size.height <= 0 || box.width() <= 0 || box.height() <= 0)
        return std::nullopt;
    const double aspect = size.width / size.height;
    const gfx::Size fitted = aspect > box.width() / box.height()
                                 ? gfx::Size{box.width() / 2, box.width() / 2 / aspect}
                                 : gfx::Size{aspect * box.height() / 2, box.height() / 2};
    return gfx::Rect{box.midX() - fitted.width / 2, box.midY() - fitted.height / 2, fitted.width,
                     fitted.height};
}

// Without a frame and without a default the image view keeps the frame it has.
void AIExpandCustomResizeView::updateImageFrame(std::optional<gfx::Rect> frame) {
    if (!frame)
        frame = defaultImageFrame();
    if (frame)
        m_imageView->setFrame(*frame);
}

// Moves the border and brings everything that follows it into line: mask, handle marks and grid.
// Changing the border's frame elsewhere would leave those behind.
void AIExpandCustomResizeView::updateBorderFrame(std::optional<gfx::Rect> frame) {
    if (!frame)
        frame = defaultImageFrame();
    if (frame)
        m_borderView->setFrame(*frame);
    const auto border = m_borderView->frame();
    m_backgroundView->setFrame(bounds());
    // The mask is placed in the coordinates of the background view. That view fills the bounds, so
    // the border's frame can be used unchanged.
    m_backgroundMask->setFrame(border);
    // The layer's border line is 2 wide and drawn inside its bounds; the inset of 1 puts the marks
    // on the middle of that line.
    m_borderLayer->setPath(handleMarks(m_borderView->bounds().insetBy(1, 1)));
    m_gridView->setFrame(border);
}

void AIExpandCustomResizeView::layoutSubviews() {
    ui::View::layoutSubviews();
    // Applying the kept frames again stops a layout pass from undoing the user's changes. With
    // neither kept, both calls use the same default, and the border encloses the image exactly.
    updateImageFrame(imageResizeFrame);
    updateBorderFrame(borderResizeFrame);
}

// Returns the first handle in list order that is within reach, not the nearest. On a border 50
// wide starting at x 100, a touch on the top edge at x 120 is nearer to the top centre at 125 but
// still takes the top left corner. Touches away from the handles count as inner, even outside the
// border.
FrameChangeType AIExpandCustomResizeView::changeTypeAt(gfx::Point point) const {
    const auto b = m_borderView->frame();
    const std::array<std::pair<FrameChangeType, gfx::Point>, 8> handles{{
        {FrameChangeType::topLeft, {b.minX(), b.minY()}},
        {FrameChangeType::topCenter, {b.midX(), b.minY()}},
        {FrameChangeType::topRight, {b.maxX(), b.minY()}},
        {FrameChangeType::middleLeft, {b.minX(), b.midY()}},
        {FrameChangeType::middleRight, {b.maxX(), b.midY()}},
        {FrameChangeType::bottomLeft, {b.minX(), b.maxY()}},
        {FrameChangeType::bottomCenter, {b.midX(), b.maxY()}},
        {FrameChangeType::bottomRight, {b.maxX(), b.maxY()}},
    }};
    for (const auto& [type, handle] : handles) {
        if (std::fabs(point.x - handle.x) < kHandleReach && std::fabs(point.y - handle.y) < kHandleReach)
            return type;
    }
    return FrameChangeType::inner;
}

void AIExpandCustomResizeView::handleGesture(ui::GestureRecognizer& recognizer) {
    using State = ui::GestureRecognizer::State;
    auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
    switch (recognizer.state()) {
    case State::Began:
        // Chosen once and kept for the whole drag, so passing near another handle does not switch
        // to it.
        m_changeType = changeTypeAt(recognizer.location(this));
        break;
    case State::Changed:
        applyChange(m_changeType, pan.translation(this));
        break;
    default:
        // Reached when the drag ends and also when it is cancelled. Of the three gestures only
        // this one reports an end.
        if (resizeFinished)
            resizeFinished();
        break;
    }
    // Each change works on the movement since the last one.
    pan.setTranslation({0, 0}, this);
}

void AIExpandCustomResizeView::applyChange(FrameChangeType type, gfx::Point delta) {
    const auto b = m_borderView->frame();
    const auto image = m_imageView->frame();
    const auto imageSize = m_imageView->bounds().size;
    const auto view = bounds().size;
    double minX = b.minX(), minY = b.minY(), maxX = b.maxX(), maxY = b.maxY();
    // Take a view 400 wide, a border from 100 to 300 and an image from 150 to 250. The border's
    // left edge may then lie between 50, where its right edge meets the image, and 150, where its
    // left edge does. A drag by -80 asks for 20 and gets 50.
    if (type == FrameChangeType::inner) {
        // The border slides only as far as it still holds the image and stays inside the view.
        minX = std::min({view.width - b.width(), image.minX(),
                         std::max({image.maxX() - b.width(), 0.0, b.minX() + delta.x})});
        minY = std::min({view.height - b.height(), image.minY(),
                         std::max({image.maxY() - b.height(), 0.0, b.minY() + delta.y})});
        maxX = minX + b.width();
        maxY = minY + b.height();
    } else {
        // An edge never cuts into the image nor leaves the view, and grows the canvas to at most three
        // images on its axis; holding the image wins over that limit.
        const auto edges = edgesOf(type);
        // With the same border and image in a view 400 wide, a drag by +80 asks for 180 and stops
        // at the image's edge, 150; a drag by -150 asks for -50 and stops at 0.
        if (edges.left)
            minX = std::min(image.minX(),
                            std::max({b.maxX() - kMaxGrowth * imageSize.width, 0.0, b.minX() + delta.x}));
        if (edges.top)
            minY = std::min(image.minY(),
                            std::max({b.maxY() - kMaxGrowth * imageSize.height, 0.0, b.minY() + delta.y}));
        // Right and bottom are computed as a size from the fixed opposite edge. With the border
        // from 100 to 300 and the image 100 wide, a drag by 150 asks for a width of 350, is held
        // at 300 and puts the edge at 400.
        if (edges.right)
            maxX = b.minX() +
                   std::max(image.maxX() - b.minX(), std::min({b.width() + delta.x, view.width - b.minX(),
                                                               kMaxGrowth * imageSize.width}));
        if (edges.bottom)
            maxY = b.minY() +
                   std::max(image.maxY() - b.minY(), std::min({b.height() + delta.y, view.height - b.minY(),
                                                               kMaxGrowth * imageSize.height}));
    }
    // Kept before it is applied, so that the next layout pass reproduces the same border.
    borderResizeFrame = gfx::Rect{minX, minY, maxX - minX, maxY - minY};
    updateBorderFrame(borderResizeFrame);
    notifyChanged();
}

void AIExpandCustomResizeView::handleImagePanGesture(ui::GestureRecognizer& recognizer) {
    using State = ui::GestureRecognizer::State;
    auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
    const auto state = recognizer.state();
    if (state == State::Began || state == State::Changed) {
        const auto delta = pan.translation(this);
        const auto b = m_borderView->frame();
        const auto image = m_imageView->frame();
        const auto size = m_imageView->bounds().size;
        // Keeps the size and limits the position. In a border from 100 to 300 an image 100 wide
        // can start anywhere between 100 and 200.
        const double x = std::min(b.maxX() - size.width, std::max(b.minX(), image.minX() + delta.x));
        const double y = std::min(b.maxY() - size.height, std::max(b.minY(), image.minY() + delta.y));
        setImageFrame({x, y, size.width, size.height});
    }
    // Reset after each event, because the next one adds its movement to the frame already moved.
    pan.setTranslation({0, 0}, this);
}

void AIExpandCustomResizeView::handleImagePinchGesture(ui::GestureRecognizer& recognizer) {
    using State = ui::GestureRecognizer::State;
    auto& pinch = static_cast<ui::PinchGestureRecognizer&>(recognizer);
    const auto state = recognizer.state();
    if (state != State::Began && state != State::Changed)
        return;
    const auto& image = m_imageView->image();
    if (!image || image->size().width <= 0 || image->size().height <= 0)
        return;
    const double s = pinch.scale();
    const auto size = m_imageView->bounds().size;
    const gfx::Size scaled{size.width * s, size.height * s};
    const auto b = m_borderView->frame();
    // Written as a negated condition so that a NaN from the scale is turned away too, as
    // comparisons with NaN are false.
    if (!(scaled.width > 0 && scaled.height > 0 && b.width() > 0 && b.height() > 0))
        return;
    // Growth is measured from the centre: twice the distance to the nearer border edge is the
    // largest size that still fits without moving the image.
    const auto c = m_imageView->center();
    const double aspect = image->size().width / image->size().height;
    double width = 0, height = 0;
    if (aspect > b.width() / b.height()) {
        // Relatively wider than the border: the width meets the border first.
        const double limit =
            std::min(2 * std::min(std::fabs(c.x - b.minX()), std::fabs(c.x - b.maxX())), b.width());
        // The lower bound is a third of the border's height turned into a width, and it wins over
        // the limit. In a border of 300 by 200 at the origin, an image of aspect 2 centred at
        // (100, 100) has a limit of 200 and a minimum of 133.3, so a scaled width of 240 becomes
        // 200 and the height 100.
        width = std::max(aspect * b.height() / kMinImagePart, std::min(scaled.width, limit));
        height = width / aspect;
    } else {
        const double limit =
            std::min(2 * std::min(std::fabs(c.y - b.minY()), std::fabs(c.y - b.maxY())), b.height());
        // Here the width must keep a third of the border's width. With a border of 300 by 200 and
        // aspect 1 the minimum height is 100, so a pinch down to 80 stops there.
        height = std::max(b.width() / kMinImagePart / aspect, std::min(scaled.height, limit));
        width = aspect * height;
    }
    // Needed when the minimum size has overridden the limit, as the image then sticks out around
    // its old centre. With the centre at x 40, a width of 133.3 and a border starting at 0, the
    // left edge would be at -26.7 and is moved to 0.
    const double x = std::min(std::max(b.minX(), c.x - width / 2), b.maxX() - width);
    const double y = std::min(std::max(b.minY(), c.y - height / 2), b.maxY() - height);
    setImageFrame({x, y, width, height});
    // The next change scales the new size.
    pinch.setScale(width / m_imageView->frame().width());
}

// Common last step of the image pan and the pinch. The frame is kept as well as applied, because
// layout would otherwise bring back the previous one.
void AIExpandCustomResizeView::setImageFrame(gfx::Rect frame) {
    imageResizeFrame = frame;
    m_imageView->setFrame(frame);
    notifyChanged();
}

// Called after the frames are stored and applied, so a listener reads the new values. Layout does
// not come through here, so default frames are not reported.
void AIExpandCustomResizeView::notifyChanged() {
    if (expandSizeChanged)
        expandSizeChanged();
}

} // namespace ai
