/*
 * Draws the selection frame over the chosen layer and turns pinch, pan, rotation and corner handle
 * drags into its transform. That transform is held as three factors, scale, turn and move, read
 * from the target on selection and joined again by applyTransform after a change. layoutFrame then
 * redraws the frame and measures the box that alignToEdges needs, so it has to follow a change
 * before edges are checked. The transforming gestures enter their recognizer in a list, and when
 * the last one has finished endTransform removes the guides, shows the buttons and tells the
 * delegate.
 */
#include <editor/EditOperationView.h>

#include <editor/EditRenderView.h>

#include <media/Haptics.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/RotationGestureRecognizer.h>
#include <ui/ShapeLayer.h>
#include <ui/TapGestureRecognizer.h>
#include <ui/Touch.h>
#include <ui/Transaction.h>

#include <core/DispatchQueue.h>

#include <gfx/Path.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace editor {

namespace {

using State = ui::GestureRecognizer::State;

constexpr double kBoardCornerRadius = 4;
constexpr double kCornerOffset = 14;
constexpr double kZoomButtonSide = 60;
constexpr double kZoomImageInset = 20;
constexpr double kPulseDuration = 0.2;
constexpr double kPulseScale = 1.02;

std::shared_ptr<ui::ShapeLayer> makeLineLayer(double lineWidth) {
    auto layer = ui::make<ui::ShapeLayer>();
    layer->setFillColor(gfx::Color::clear());
    layer->setLineWidth(lineWidth);
    return layer;
}

// The layer's turn as the factors hold it: computed in single precision.
double turnOf(const gfx::AffineTransform& t) {
    return static_cast<double>(std::atan2(static_cast<float>(t.b), static_cast<float>(t.a)));
}

void addSegment(gfx::Path& path, gfx::Point from, gfx::Point to) {
    path.moveTo(from);
    path.lineTo(to);
}

bool isFinished(State state) {
    return state == State::Ended || state == State::Cancelled || state == State::Failed;
}

} // namespace

void EditOperationView::initialize() {
    View::initialize();
    setupFrame();
}

// One button serves all targets, so the pan recognizer added in setupFrame stays with it.
const std::shared_ptr<ui::Button>& EditOperationView::zoomButton() {
    if (!m_zoomButton) {
        m_zoomButton = ui::make<ui::Button>(ui::Button::Type::Custom);
        m_zoomButton->setAdjustsImageWhenHighlighted(false);
        m_zoomButton->setImage(ui::ImageAssets::named("edit_handle_zoom"), ui::ControlState::Normal);
        m_zoomButton->setImageEdgeInsets(
            {kZoomImageInset, kZoomImageInset, kZoomImageInset, kZoomImageInset});
        m_zoomButton->setBounds({0, 0, kZoomButtonSide, kZoomButtonSide});
        m_zoomButton->setAccessibilityIdentifier("edit_handle_zoom");
    }
    return m_zoomButton;
}

const std::shared_ptr<ui::ShapeLayer>& EditOperationView::boardLayer() {
    if (!m_boardLayer) {
        m_boardLayer = makeLineLayer(2);
        m_boardLayer->setShadowColor(gfx::Color::black());
        m_boardLayer->setShadowRadius(2);
        m_boardLayer->setShadowOffset({0, 2});
        m_boardLayer->setShadowOpacity(0.1);
    }
    return m_boardLayer;
}

const std::shared_ptr<ui::ShapeLayer>& EditOperationView::referenceLineLayer() {
    if (!m_referenceLineLayer)
        m_referenceLineLayer = makeLineLayer(1);
    return m_referenceLineLayer;
}

const std::shared_ptr<ui::ShapeLayer>& EditOperationView::angleLineLayer() {
    if (!m_angleLineLayer) {
        m_angleLineLayer = makeLineLayer(2);
        m_angleLineLayer->setLineDashPattern({2, 2});
    }
    return m_angleLineLayer;
}

void EditOperationView::setupFrame() {
    setClipsToBounds(true);
    layer()->addSublayer(boardLayer());
    layer()->addSublayer(referenceLineLayer());
    layer()->addSublayer(angleLineLayer());
    tintColorDidChange();
    addGestures();
    setActionViewOptions(ActionViewOptions{nullptr, nullptr, nullptr, zoomButton()});
    // The recognizer belongs to a button this view holds, so a strong capture would keep the view
    // alive for good.
    auto zoomPan = ui::make<ui::PanGestureRecognizer>([weak = weakAs<EditOperationView>()](auto& recognizer) {
        if (auto self = weak.lock())
            self->handleZoomPan(recognizer);
    });
    zoomPan->setDelegate(weakAs<EditOperationView>());
    zoomButton()->addGestureRecognizer(std::move(zoomPan));
    zoomButton()->setHidden(true);
    boardLayer()->setHidden(true);
}

void EditOperationView::addGestures() {
    auto weak = weakAs<EditOperationView>();
    // Builds a handler from a member function; the weak pointer keeps the recognizers from holding
    // the view that owns them.
    auto action = [weak](void (EditOperationView::*method)(ui::GestureRecognizer&)) {
        return [weak, method](ui::GestureRecognizer& recognizer) {
            if (auto self = weak.lock())
                (self.get()->*method)(recognizer);
        };
    };
    auto pinch = ui::make<ui::PinchGestureRecognizer>(action(&EditOperationView::transformViewHandlePin));
    pinch->setDelegate(weak);
    auto pan = ui::make<ui::PanGestureRecognizer>(action(&EditOperationView::transformViewHandleMove));
    pan->setDelegate(weak);
    pan->setMinimumNumberOfTouches(1);
    // Two fingers still count as a pan, so a layer can be moved while it is pinched or turned.
    pan->setMaximumNumberOfTouches(2);
    auto rotation =
        ui::make<ui::RotationGestureRecognizer>(action(&EditOperationView::transformViewHandleRotation));
    rotation->setDelegate(weak);
    auto tap = ui::make<ui::TapGestureRecognizer>(action(&EditOperationView::handleTap));
    // Otherwise a drag could end as a selection tap as well.
    tap->requireToFail(pan);
    tap->setDelegate(weak);
    m_tapRecognizer = tap.get();
    addGestureRecognizer(std::move(pinch));
    addGestureRecognizer(std::move(pan));
    addGestureRecognizer(std::move(rotation));
    addGestureRecognizer(std::move(tap));
}

void EditOperationView::tintColorDidChange() {
    const gfx::Color stroke = tintColor().resolved(traitCollection().userInterfaceStyle);
    boardLayer()->setStrokeColor(stroke);
    referenceLineLayer()->setStrokeColor(stroke);
    angleLineLayer()->setStrokeColor(stroke);
}

void EditOperationView::forEachCorner(
    const std::function<void(const std::shared_ptr<ui::View>&)>& body) const {
    if (!m_actionViewOptions)
        return;
    for (const auto* corner : {&m_actionViewOptions->topLeft, &m_actionViewOptions->topRight,
                               &m_actionViewOptions->bottomLeft, &m_actionViewOptions->bottomRight})
        if (*corner)
            body(*corner);
}

void EditOperationView::setActionViewOptions(std::optional<ActionViewOptions> options) {
    // The old corners go before the options are replaced, since forEachCorner reads the stored
    // ones. A button present in both sets is removed and added again.
    forEachCorner([](const auto& view) { view->removeFromSuperview(); });
    m_actionViewOptions = std::move(options);
    forEachCorner([this](const auto& view) { addSubview(view); });
}

void EditOperationView::hideButtons() {
    forEachCorner([](const auto& view) { view->setHidden(true); });
}

void EditOperationView::showButtons() {
    forEachCorner([this](const auto& view) { view->setHidden(shouldHideButtons); });
}

void EditOperationView::setTargetView(const std::shared_ptr<EditRenderView>& view,
                                      std::optional<ActionViewOptions> options, bool animated) {
    // Going from no target to none returns early, and the delegate hears nothing.
    if (!view && !targetView())
        return;
    // Options without a bottom right corner get the zoom handle; no options at all mean no corner
    // buttons.
    if (options && !options->bottomRight)
        options->bottomRight = zoomButton();
    setActionViewOptions(std::move(options));
    // A target changed in mid gesture would otherwise leave the old layer in its live state.
    if (view != targetView())
        endLiveTransform();
    if (view) {
        takeFactors(view->trans());
        const double inset = view->editOperationInsert();
        m_boarderInsert = {inset, inset, inset, inset};
    }
    m_targetView = view;
    if (view)
        showButtons();
    else
        hideButtons();
    boardLayer()->setHidden(!view);
    // Layout waits for a later turn of the main queue, so the view or the target may be gone by
    // then; the delegate below is told without waiting for it.
    core::DispatchQueue::main().async([weak = weakAs<EditOperationView>(), animated] {
        auto self = weak.lock();
        if (!self)
            return;
        self->layoutFrame();
        if (animated && self->targetView())
            self->playSelectAnimation();
    });
    if (auto listener = delegate.lock())
        listener->didChangeTarget(view.get());
}

void EditOperationView::updateTransform() {
    auto target = targetView();
    // Read again because the layer may have been changed elsewhere; with old factors the next
    // gesture would undo that change.
    if (target)
        takeFactors(target->trans());
    if (target)
        showButtons();
    else
        hideButtons();
    boardLayer()->setHidden(!target);
    if (auto listener = delegate.lock())
        listener->didChangeTarget(target.get());
    layoutFrame();
}

// Splits a matrix into move, scale and turn: {0, 2, -2, 0, 30, 40} gives a move of (30, 40), a
// scale of 2 and 90 degrees. The split is exact for an even scale without mirroring or skew.
void EditOperationView::takeFactors(const gfx::AffineTransform& trans) {
    m_moveTrans = gfx::AffineTransform::translation(trans.tx, trans.ty);
    m_scaleTrans = gfx::AffineTransform::scale(std::hypot(trans.a, trans.c), std::hypot(trans.b, trans.d));
    m_rotateTrans = gfx::AffineTransform::rotation(turnOf(trans));
}

// Scale and turn act about the layer's centre and the move comes last, so it is neither scaled nor
// turned.
void EditOperationView::applyTransform() {
    if (auto target = targetView())
        target->setTrans(m_scaleTrans.concatenating(m_rotateTrans).concatenating(m_moveTrans));
}

gfx::Point EditOperationView::renderCenter(const EditRenderView& target) {
    const gfx::Rect& frame = target.renderFrame();
    return {frame.x() + frame.width() / 2, frame.y() + frame.height() / 2};
}

void EditOperationView::layoutSubviews() {
    View::layoutSubviews();
    layoutFrame();
}

void EditOperationView::layoutFrame() {
    auto target = targetView();
    if (!target)
        return;
    // The board comes first: updateBounds converts points through it.
    drawBoard(*target);
    if (target->superview())
        updateBounds(*target);
}

void EditOperationView::drawBoard(EditRenderView& target) {
    const gfx::AffineTransform& t = target.trans();
    const double angle = std::atan2(t.b, t.a);
    // renderBounds is already scaled and the insets are not: 400 wide with 10 on both sides at
    // scale 2 makes 400 + 20 * 2 = 440.
    const double width =
        target.renderBounds().width() + (m_boarderInsert.left + m_boarderInsert.right) * std::hypot(t.a, t.c);
    const double height = target.renderBounds().height() +
                          (m_boarderInsert.top + m_boarderInsert.bottom) * std::hypot(t.b, t.d);
    // NaN sizes would reach the layer's geometry and path, so the last frame drawn stays.
    if (std::isnan(width) || std::isnan(height))
        return;
    const auto turn = gfx::AffineTransform::rotation(angle);
    auto& board = boardLayer();
    // Keeps out the layer's implicit animations, which would let the frame trail behind the
    // finger.
    ui::Transaction::withoutActions([&] {
        board->setPosition(target.convert(renderCenter(target), this));
        board->setBounds({0, 0, width, height});
        board->setPath(gfx::Path::roundedRect({0, 0, width, height}, kBoardCornerRadius));
        board->setLineCap(gfx::LineCap::Round);
        board->setLineJoin(gfx::LineJoin::Round);
        board->setTransform(turn);
    });
    if (!m_actionViewOptions)
        return;
    // Points are given in the board's own space and converted after it is placed, so the buttons
    // follow its turn. kCornerOffset puts them 14 above or below the frame, not to its sides.
    const auto place = [&](const std::shared_ptr<ui::View>& corner, gfx::Point point) {
        if (!corner)
            return;
        corner->setCenter(board->convert(point, layer().get()));
        corner->setTransform(turn);
    };
    place(m_actionViewOptions->topLeft, {0, -kCornerOffset});
    place(m_actionViewOptions->topRight, {width, -kCornerOffset});
    place(m_actionViewOptions->bottomRight, {width, height + kCornerOffset});
    place(m_actionViewOptions->bottomLeft, {0, height + kCornerOffset});
}

void EditOperationView::updateBounds(EditRenderView& target) {
    constexpr double largest = std::numeric_limits<float>::max();
    // The starting values are the wrong way round so that the first corner replaces all four. The
    // result is the upright box around the turned corners, in canvas coordinates.
    m_minX = m_minY = largest;
    m_maxX = m_maxY = -largest;
    const gfx::Size size = target.renderBounds().size;
    const auto* canvas = target.superview()->layer().get();
    for (gfx::Point corner : {gfx::Point{0, 0}, gfx::Point{size.width, 0},
                              gfx::Point{size.width, size.height}, gfx::Point{0, size.height}}) {
        const gfx::Point point = boardLayer()->convert(corner, canvas);
        m_minX = std::min(m_minX, point.x);
        m_minY = std::min(m_minY, point.y);
        m_maxX = std::max(m_maxX, point.x);
        m_maxY = std::max(m_maxY, point.y);
    }
}

void EditOperationView::setRotation(double angle) {
    auto target = targetView();
    if (!target)
        return;
    const gfx::Rect& frame = target->renderFrame();
    if (!(frame.width() > 0) || !(frame.height() > 0))
        return;
    constexpr double quarter = std::numbers::pi / 2;
    // trunc goes toward zero, so an angle is compared with the quarter turn it has passed: 91
    // degrees with 90, 89 degrees with 0, -91 with -90.
    const double snapped = std::trunc(angle / quarter) * quarter;
    const bool snaps = std::abs(angle - snapped) < angleSnap;
    m_rotateTrans = gfx::AffineTransform::rotation(snaps ? snapped : angle);
    applyTransform();
    gfx::Path cross;
    if (snaps) {
        // Sized from the layer as it stands after the snap, so the cross keeps one size while it shows.
        const gfx::Rect& box = target->renderFrame();
        const gfx::Point center = target->convert(renderCenter(*target), this);
        // This is 0.375 of the shorter side: a 200 by 300 box gives arms of 75 and a cross of 150.
        const double half = std::min(box.width(), box.height()) * 0.25 * 3 * 0.5;
        addSegment(cross, {center.x, center.y - half}, {center.x, center.y + half});
        addSegment(cross, {center.x - half, center.y}, {center.x + half, center.y});
    }
    angleLineLayer()->setPath(std::move(cross));
}

void EditOperationView::alignToCenter() {
    auto target = targetView();
    if (!target)
        return;
    // A layer with no translation sits in the middle, so tx and ty are its distances from the
    // centre lines.
    const double tx = target->trans().tx;
    const double ty = target->trans().ty;
    const bool alignedX = std::abs(tx) < alignmentOffset;
    const bool alignedY = std::abs(ty) < alignmentOffset;
    if (!alignedX && !alignedY) {
        // The flags make the haptic play once on reaching a line: they are cleared on alignment
        // and set again when the layer leaves.
        m_canPlayX = m_canPlayY = true;
        drawReferenceLines(false, false);
        return;
    }
    bool due = false;
    if (alignedX && !alignedY) {
        due = m_canPlayX;
        m_canPlayX = false;
        m_canPlayY = true;
    } else if (alignedX && alignedY) {
        due = m_canPlayX || m_canPlayY;
        m_canPlayX = m_canPlayY = false;
    } else {
        due = m_canPlayY;
        m_canPlayX = true;
        m_canPlayY = false;
    }
    drawReferenceLines(alignedX, alignedY);
    // An aligned axis goes to zero and the other keeps its place: (3, 80) becomes (0, 80) if just
    // the 3 is within alignmentOffset.
    m_moveTrans = gfx::AffineTransform::translation(alignedX ? 0 : tx, alignedY ? 0 : ty);
    applyTransform();
    layoutFrame();
    if (due)
        playHaptic();
}

void EditOperationView::drawReferenceLines(bool vertical, bool horizontal) {
    auto target = targetView();
    if (!target || !target->superview())
        return;
    const ui::View& canvas = *target->superview();
    const gfx::Size size = canvas.bounds().size;
    const gfx::Size own = bounds().size;
    // Guides are short strokes at the borders of this view, on the canvas's middle lines. With
    // both flags false the path is empty, which clears them.
    gfx::Path path;
    if (vertical) {
        const double x1 = canvas.convert(gfx::Point{size.width / 2, 0}, this).x;
        const double x2 = canvas.convert(gfx::Point{size.width / 2, size.height}, this).x;
        addSegment(path, {x1, 0}, {x1, referenceLineLength});
        addSegment(path, {x2, own.height - referenceLineLength}, {x2, own.height});
    }
    if (horizontal) {
        const double y1 = canvas.convert(gfx::Point{0, size.height / 2}, this).y;
        const double y2 = canvas.convert(gfx::Point{size.width, size.height / 2}, this).y;
        addSegment(path, {0, y1}, {referenceLineLength, y1});
        addSegment(path, {own.width - referenceLineLength, y2}, {own.width, y2});
    }
    referenceLineLayer()->setPath(std::move(path));
}

void EditOperationView::alignToEdges() {
    auto target = targetView();
    if (!target || !target->superview())
        return;
    const gfx::Size canvas = target->superview()->bounds().size;
    const gfx::Point center = target->center();
    double xTarget = center.x;
    double yTarget = center.y;
    bool aligned = false;
    bool due = false;
    // distance is how far an edge of the box lies past the canvas edge. A left edge at 3 with the
    // centre at 150 gives 147, so the layer shifts by -3; a right edge 4 short of the width gives
    // -4 and a shift of 4. The flag belongs to one edge and limits its haptic to the moment of
    // contact.
    const auto check = [&](double distance, double& coordinate, double from, bool& canPlay) {
        if (std::abs(distance) < alignmentOffset) {
            coordinate = from - distance;
            due = due || canPlay;
            canPlay = false;
            aligned = true;
        } else {
            canPlay = true;
        }
    };
    // Right after left and bottom after top: the far edge wins when both align.
    check(m_minX, xTarget, center.x, m_canPlayMinX);
    check(m_maxX - canvas.width, xTarget, center.x, m_canPlayMaxX);
    check(m_minY, yTarget, center.y, m_canPlayMinY);
    check(m_maxY - canvas.height, yTarget, center.y, m_canPlayMaxY);
    if (!aligned)
        return;
    const gfx::AffineTransform& t = target->trans();
    // The centre cancels out, leaving the old translation plus the shift; an axis with no edge
    // near keeps its value.
    m_moveTrans = gfx::AffineTransform::translation(xTarget + t.tx - center.x, yTarget + t.ty - center.y);
    applyTransform();
    layoutFrame();
    if (due)
        playHaptic();
}

void EditOperationView::transformViewHandlePin(ui::GestureRecognizer& recognizer) {
    auto& pinch = static_cast<ui::PinchGestureRecognizer&>(recognizer);
    // Entered on each callback, so one recognizer may stand in the list several times;
    // gestureDidFinish erases all its entries.
    m_responseGestureRecognizers.push_back(&recognizer);
    const State state = recognizer.state();
    if (state == State::Began || state == State::Changed) {
        if (auto target = targetView()) {
            if (state == State::Began) {
                target->beginLiveTransform();
                // Remembered apart from the target, so that the same layer is released even if the
                // target changes first.
                m_liveTarget = target;
            }
            m_scaleTrans = m_scaleTrans.scaledBy(pinch.scale(), pinch.scale());
            applyTransform();
            layoutFrame();
        }
        hideButtons();
    }
    // scale() counts from its last reset; without this, readings of 1.1 and then 1.21 would
    // multiply to 1.331 instead of 1.21.
    pinch.setScale(1);
    gestureDidFinish(recognizer);
}

void EditOperationView::transformViewHandleMove(ui::GestureRecognizer& recognizer) {
    auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
    m_responseGestureRecognizers.push_back(&recognizer);
    const State state = recognizer.state();
    if (state == State::Began && !targetView())
        if (auto listener = delegate.lock())
            listener->selectRenderView(recognizer.location(this));
    // Asked again, since the delegate may have set a target just above.
    if (auto target = targetView()) {
        const gfx::Point d = pan.translation(this);
        if (state == State::Began) {
            m_startPoint = {target->trans().tx, target->trans().ty};
        } else if (state == State::Changed) {
            // The translation counts from the start of the pan and is added to the start point,
            // not to the snapped position, so a layer held on a line comes free once the finger
            // has gone far enough.
            m_moveTrans = gfx::AffineTransform::translation(m_startPoint.x + d.x, m_startPoint.y + d.y);
            applyTransform();
            layoutFrame();
            alignToCenter();
            // Edges come after the centre and start from its result, so where both apply on an
            // axis the edge wins.
            alignToEdges();
            hideButtons();
        }
        if (auto listener = delegate.lock())
            listener->didChangeTransformState(target.get(), state);
    }
    gestureDidFinish(recognizer);
}

void EditOperationView::transformViewHandleRotation(ui::GestureRecognizer& recognizer) {
    auto& rotation = static_cast<ui::RotationGestureRecognizer&>(recognizer);
    m_responseGestureRecognizers.push_back(&recognizer);
    const State state = recognizer.state();
    if (auto target = targetView(); target && state == State::Began)
        m_startAngle = std::atan2(target->trans().b, target->trans().a);
    if (state == State::Began || state == State::Changed) {
        // rotation() is the whole turn since the start, so it is added to the angle kept from then
        // and a snap does not build up.
        setRotation(m_startAngle + rotation.rotation());
        layoutFrame();
        hideButtons();
    }
    gestureDidFinish(recognizer);
}

void EditOperationView::handleZoomPan(ui::GestureRecognizer& recognizer) {
    m_responseGestureRecognizers.push_back(&recognizer);
    if (auto target = targetView()) {
        const gfx::Point c = renderCenter(*target);
        const gfx::Point p = recognizer.location(target.get());
        const gfx::Point v{c.x - p.x, c.y - p.y};
        const double angle = std::atan2(v.y, v.x);
        if (recognizer.state() == State::Began) {
            m_startAngle = std::atan2(target->trans().b, target->trans().a);
            m_lastDistance.reset();
            m_lastAngle = angle;
        }
        // m_lastAngle is set at the start, so the difference is the whole turn of the finger about
        // the centre. A handle dragged from 40 degrees to 70 turns the layer by 30.
        setRotation(m_startAngle + angle - m_lastAngle);
        const double distance = std::hypot(v.x, v.y);
        // Scale, unlike the turn, goes step by step: the first call just stores the distance, then
        // going from 100 to 120 gives a factor of 1.2.
        if (m_lastDistance) {
            const double factor = distance / *m_lastDistance;
            m_scaleTrans = m_scaleTrans.scaledBy(factor, factor);
            applyTransform();
            layoutFrame();
        }
        m_lastDistance = distance;
        if (recognizer.state() == State::Changed)
            hideButtons();
    }
    gestureDidFinish(recognizer);
}

void EditOperationView::handleTap(ui::GestureRecognizer& recognizer) {
    if (auto listener = delegate.lock())
        listener->selectRenderView(recognizer.location(this));
}

bool EditOperationView::gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& recognizer,
                                                                       ui::GestureRecognizer& other) {
    const ui::View* zoom = m_zoomButton.get();
    // The zoom handle works alone, or a drag on it would also move the layer; the other gestures
    // may run together.
    return recognizer.view() != zoom && other.view() != zoom;
}

bool EditOperationView::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                                            const ui::Touch& touch) {
    // A tap that starts on a control is left to that control; the other recognizers take touches
    // there too.
    return &recognizer != m_tapRecognizer || !dynamic_cast<const ui::Control*>(touch.view());
}

void EditOperationView::gestureDidFinish(ui::GestureRecognizer& recognizer) {
    if (!isFinished(recognizer.state()))
        return;
    std::erase(m_responseGestureRecognizers, &recognizer);
    // With two fingers one gesture may finish before another, so the clean-up waits for the last.
    if (m_responseGestureRecognizers.empty())
        endTransform();
}

void EditOperationView::endLiveTransform() {
    if (auto live = m_liveTarget.lock())
        live->endLiveTransform();
    m_liveTarget.reset();
}

void EditOperationView::endTransform() {
    // The live state ends first, so the delegate finds the layer settled.
    endLiveTransform();
    auto target = targetView();
    referenceLineLayer()->setPath({});
    showButtons();
    angleLineLayer()->setPath({});
    if (auto listener = delegate.lock())
        listener->didEndTransform(target.get());
}

void EditOperationView::playHaptic() {
    media::Haptics::shared()->playSystemSound(media::Haptics::tapSoundID);
}

void EditOperationView::playSelectAnimation() {
    playHaptic();
    auto target = targetView();
    if (!target)
        return;
    // Taken before the pulse, as the completion has to bring the layer back to exactly this.
    const gfx::AffineTransform original = target->transform();
    const double tx = target->trans().tx;
    const double ty = target->trans().ty;
    const double sx = std::hypot(original.a, original.c);
    const double sy = std::hypot(original.b, original.d);
    // Grows about the layer's centre: (tx, ty) is moved to the origin, scaled and moved back, so
    // that point stays where it is.
    const auto grown = [&](double scaleX, double scaleY) {
        return gfx::AffineTransform::translation(-tx, -ty)
            .concatenating(gfx::AffineTransform::scale(scaleX, scaleY))
            .concatenating(gfx::AffineTransform::translation(tx, ty));
    };
    const gfx::AffineTransform frameGrown = grown(kPulseScale * sx, kPulseScale * sy);
    const gfx::AffineTransform layerGrown = grown(kPulseScale, kPulseScale).concatenating(original);
    // The completion runs after this call has returned, so it holds weak pointers and its own copy
    // of the transform.
    std::weak_ptr<EditOperationView> weakSelf = weakAs<EditOperationView>();
    std::weak_ptr<EditRenderView> weakTarget = target;
    View::animate(
        kPulseDuration, 0, {ui::View::AnimationCurve::EaseIn},
        [&] {
            setTransform(frameGrown);
            target->setTransform(layerGrown);
        },
        [weakSelf, weakTarget, original](bool) {
            View::animate(kPulseDuration, 0, {ui::View::AnimationCurve::EaseOut}, [&] {
                if (auto self = weakSelf.lock())
                    self->setTransform(gfx::AffineTransform::identity());
                if (auto layerView = weakTarget.lock())
                    layerView->setTransform(original);
            });
        });
}

} // namespace editor
