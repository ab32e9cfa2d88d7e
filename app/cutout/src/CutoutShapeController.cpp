/*
 * Lets a user place a shape over a photo and confirm the cut. setData seeds the preview and the
 * menu; the menu answers a choice with a document, which updateShapeMask turns into a mask on
 * m_doneQueue; three gestures change m_transform, and the preview is redrawn from its composed
 * form. A confirm copies that state on the main thread, renders on the same queue and returns to
 * the main thread to call doneHandle. The counter m_masksAsked tells whether a finished mask still
 * belongs to the current choice, and m_pendingMask lets a confirm use a mask the preview has not
 * received yet.
 */
#include <cutout/CutoutShapeController.h>

#include <cutout/CutoutShapeView.h>
#include <cutout/GestureTouchView.h>
#include <cutout/ShapeGeometry.h>
#include <cutout/ShapeMenuView.h>
#include <cutout/ShapeRender.h>

#include <help/CutoutDoneLoadingView.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/ImageUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>
#include <foundation/ads/GADManager.h>

#include <ui/GradientLayer.h>
#include <ui/Layer.h>
#include <ui/NavigationController.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/RotationGestureRecognizer.h>
#include <ui/TraitCollection.h>

#include <gfx/Font.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/TextAttributes.h>

namespace cutout {

namespace {

// The bar under the preview: buttons and title, then the shape menu.
constexpr double barHeight = 178;

using foundation::ColorUtilities::dynamic;

gfx::Color barColor() {
    return dynamic(gfx::Color::grey(0.16), gfx::Color::white());
}

// Builds a recognizer that calls a member function of the screen. The screen keeps the recognizer
// in a member, so the closure holds the screen weakly; a strong pointer there would make a cycle
// and neither would be freed.
template <class Recognizer>
std::shared_ptr<Recognizer> makeRecognizer(CutoutShapeController& screen,
                                           void (CutoutShapeController::*action)()) {
    std::weak_ptr<CutoutShapeController> weak = screen.weakAs<CutoutShapeController>();
    auto recognizer = ui::make<Recognizer>([weak, action](ui::GestureRecognizer&) {
        if (auto self = weak.lock())
            ((*self).*action)();
    });
    recognizer->setDelegate(
        std::weak_ptr<ui::GestureRecognizerDelegate>(screen.sharedAs<CutoutShapeController>()));
    return recognizer;
}

} // namespace

// The banner keeps a 320 by 50 proportion at the screen's width: a width of 384 gives a height of
// 60. It is worked out once here, and the layout takes it from m_adsHeight.
CutoutShapeController::CutoutShapeController()
    : m_adsBannerView(ui::make<ui::View>()), m_adsHeight(foundation::screenWidth() * 50 / 320) {
    // The shape menu's icons are drawn in a drawing process: it starts while the screen opens.
    gfx::ImageDecoder::prepareSvgDrawing();
}

void CutoutShapeController::setData(std::optional<CutoutShapeStyleModel> data) {
    if (!data)
        return;
    m_data = std::move(data);
    m_image = m_data->image;
    auto& preview = shapeView();
    preview.setOriginalImage(m_image);
    preview.setMaskImage(nullptr);
    preview.setTrans(gfx::AffineTransform::identity());
    // The stored shape first (its choice resets the transform), then the stored transform over it. The
    // shape's document comes later: its arrival keeps the stored transform when no other choice came first.
    m_restored.reset();
    // A mask still being drawn for an earlier photo is not shown.
    ++m_masksAsked;
    // Without this, a confirm made before the next choice would take the earlier photo's mask from
    // the pending slot.
    m_pendingMask.reset();
    if (!m_data->id.empty())
        menuView().selectItem(m_data->id, true);
    if (!m_data->trans.isIdentity()) {
        m_transform = ShapeTransform::decompose(m_data->trans);
        preview.setTrans(m_transform.composed());
        // choices() is read after selectItem, so the stored value is the one left by that
        // selection; updateShapeMask compares it to tell this arrival from a later choice.
        m_restored = Restored{menuView().choices(), m_transform};
    }
}

// Handles the menu's answer to a choice in three ways: without a document the mask goes away;
// without a photo there is no size to draw at, so nothing is drawn; otherwise a mask is queued.
// Each way ends in confirmIfAsked, because a waiting confirm would otherwise leave its loading
// view up.
void CutoutShapeController::updateShapeMask(const std::optional<SVGDocument>& document) {
    auto& preview = shapeView();
    // Raising the counter makes a mask still on its way out of date. If a draw was asked as number
    // 3 and this makes it 4, the result of 3 is dropped when it reaches the main thread.
    ++m_masksAsked;
    m_pendingMask.reset();
    std::optional<ShapeTransform> restored;
    // The stored transform applies to one arrival: it is used if no other choice came in between,
    // and forgotten either way just below.
    if (m_restored && m_restored->choice == menuView().choices())
        restored = m_restored->transform;
    m_restored.reset();
    if (!document) {
        preview.setMaskImage(nullptr);
        if (restored) {
            m_transform = *restored;
            preview.setTrans(m_transform.composed());
        } else {
            preview.setTrans(gfx::AffineTransform::identity());
        }
        confirmIfAsked();
        return;
    }
    if (!m_image) {
        confirmIfAsked();
        return;
    }
    m_transform = restored.value_or(ShapeTransform{});
    // The old mask is taken off at once, so the photo shows without a veil until the new one is
    // ready.
    preview.setMaskImage(nullptr);
    preview.setTrans(m_transform.composed());
    // The mask is drawn at the photo's size, which may take up to a second: on the screen's queue, which
    // a confirm that follows waits behind and reads it from.
    auto pending = std::make_shared<PendingMask>();
    m_pendingMask = pending;
    const std::uint64_t asked = m_masksAsked;
    std::weak_ptr<CutoutShapeController> weak = weakAs<CutoutShapeController>();
    m_doneQueue.async(
        [weak = std::move(weak), pending, document = *document, size = m_image->size(), asked]() mutable {
            // The slot is written on the queue and read by the confirm's block on that same queue.
            // The preview gets its own copy of the pointer, so the main thread does not read the
            // slot's mask.
            pending->mask = ShapeGeometry::shapeMask(document, size);
            core::DispatchQueue::main().async([weak = std::move(weak), mask = pending->mask, asked] {
                auto self = weak.lock();
                if (!self || self->m_masksAsked != asked)
                    return;
                self->m_pendingMask.reset();
                self->shapeView().setMaskImage(mask);
            });
        });
    // This comes after m_pendingMask is set, since confirm picks the slot up from there; called
    // earlier, it would render with the mask that was just cleared.
    confirmIfAsked();
}

void CutoutShapeController::applyTransform() {
    shapeView().setTrans(m_transform.composed());
}

// Adds the distance moved since the last call and sets the recognizer back to zero. A drag that
// reports 10 and then 5 more adds up to 15; without the reset the second call would read 15 and
// the total would be 25.
void CutoutShapeController::moveAction() {
    auto& move = moveGes();
    const gfx::Point t = move.translation(&gestureView());
    m_transform.moveTrans = m_transform.moveTrans.translatedBy(t.x, t.y);
    move.setTranslation({0, 0}, &gestureView());
    applyTransform();
}

// scale() is relative to the last reset, so factors multiply: 1.2 followed by 1.1 gives 1.32. The
// reset goes to 1 and not to 0, as 1 is the factor that changes nothing.
void CutoutShapeController::pinchAction() {
    auto& pinch = scaleGes();
    const double s = pinch.scale();
    m_transform.scaleTrans = m_transform.scaleTrans.scaledBy(s, s);
    pinch.setScale(1);
    applyTransform();
}

void CutoutShapeController::rotateAction() {
    auto& rotation = rotateGes();
    m_transform.rotateTrans = m_transform.rotateTrans.rotatedBy(rotation.rotation());
    rotation.setRotation(0);
    applyTransform();
}

// Compares addresses with the members rather than the getters, so asking does not create a
// recognizer.
bool CutoutShapeController::isCombinable(const ui::GestureRecognizer& recognizer) const {
    return &recognizer == m_moveGes.get() || &recognizer == m_scaleGes.get() ||
           &recognizer == m_rotateGes.get();
}

bool CutoutShapeController::gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& first,
                                                                           ui::GestureRecognizer& second) {
    return isCombinable(first) && isCombinable(second);
}

void CutoutShapeController::closeAction() {
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

// The loading view goes up before anything else, so it is there for the whole wait, be it for the
// shape's document or for the render. It is removed in the last block of confirm.
void CutoutShapeController::ensureAction() {
    auto root = view();
    auto loading = ui::make<help::CutoutDoneLoadingView>(root->bounds());
    root->addSubview(loading);
    // A shape just chosen is still being opened: the confirm follows its arrival.
    if (menuView().opening()) {
        m_confirmAfterChoice = loading;
        return;
    }
    confirm(loading);
}

// The request is taken out and cleared before confirm runs, so one tap leads to one render however
// many documents arrive afterwards.
void CutoutShapeController::confirmIfAsked() {
    if (!m_confirmAfterChoice)
        return;
    auto loading = std::move(*m_confirmAfterChoice);
    m_confirmAfterChoice.reset();
    confirm(std::move(loading));
}

// Renders the cut in three steps: copy the state here, draw on m_doneQueue, deliver on the main
// thread. The loading view is passed weakly, as its parent view owns it.
void CutoutShapeController::confirm(std::weak_ptr<ui::View> weakLoading) {
    // Everything the render reads is taken here, on the main thread; the queue works on these copies.
    const gfx::Size area = bitmapView().bounds().size;
    const ShapeRender shown{m_image, shapeView().maskImage(), m_transform.composed(), area};
    // A mask still being drawn is drawn before this runs, on the same queue.
    const std::shared_ptr<const PendingMask> pending = m_pendingMask;
    // With no shape selected the id is empty, and setData selects nothing for an empty id if the
    // result is given back to it.
    const auto selected = menuView().selectShape();
    const std::string id = selected ? selected->packageID : std::string();
    const gfx::AffineTransform trans = m_transform.composed();
    const std::shared_ptr<gfx::Image> photo = m_data ? m_data->image : nullptr;
    std::weak_ptr<CutoutShapeController> weak = weakAs<CutoutShapeController>();
    m_doneQueue.async([weak, weakLoading, shown, pending, id, trans, photo] {
        // Only looked at here: the screen is never owned (and so never released) off the main thread.
        if (weak.expired())
            return;
        ShapeRender render = shown;
        if (pending)
            render.mask = pending->mask;
        auto [cut, mask] = render.render();
        if (mask && photo)
            mask = ShapeGeometry::normalizedMask(mask, *photo);
        // result stays empty when the render gives no cut; the loading view is still removed, but
        // doneHandle is not called.
        std::optional<CutoutShapeStyleModel> result;
        if (cut)
            result = CutoutShapeStyleModel{id, trans, foundation::ImageUtilities::trimmedToAlpha(cut), mask};
        core::DispatchQueue::main().async([weak, weakLoading, result = std::move(result)] {
            if (auto shown = weakLoading.lock())
                shown->removeFromSuperview();
            auto self = weak.lock();
            if (!self || !result || !self->doneHandle)
                return;
            self->doneHandle(*result);
        });
    });
}

// The order here is the stacking order, back to front: the preview comes after the bars, and the
// banner comes last.
void CutoutShapeController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(foundation::ColorUtilities::background2());
    for (ui::View* child : {&backgroundView(), &bottomView(), &barView(), &bitmapView(), &adsBannerView()})
        root->addSubview(child->sharedAs<ui::View>());
}

// Sets the frames again at each appearance, now with the banner's height, which the first frames
// of the bar and the preview leave out. On a 320 by 568 screen with a top inset of 20 and no
// bottom inset, the banner is 50 high, c is 228, the bar starts at 340, and the preview runs from
// 40 for 300, ending where the bar begins.
void CutoutShapeController::viewWillAppear(bool animated) {
    foundation::BaseController::viewWillAppear(animated);
    const double w = foundation::screenWidth();
    const double h = foundation::screenHeight();
    const double top = foundation::safeAreaTop();
    const double bottom = foundation::safeAreaBottom();
    const double a = m_adsHeight;
    const double c = bottom + barHeight + a;
    bottomView().setFrame({0, h - c, w, c});
    barView().setFrame({0, h - bottom - barHeight - a, w, barHeight});
    bitmapView().setFrame({0, top + 20, w, h - top - 20 - bottom - barHeight - a});
    shapeView().setFrame(bitmapView().bounds());
    gestureView().setFrame(bitmapView().bounds());

    auto& banner = adsBannerView();
    banner.setHidden(false);
    foundation::GADManager::addBanner(banner.sharedAs<ui::View>(), sharedAs<ui::ViewController>());
    banner.setBounds({0, 0, w, a});
    banner.setCenter({w / 2, h - bottom - a / 2});
    view()->bringSubviewToFront(banner);
}

void CutoutShapeController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    foundation::BaseController::traitCollectionDidChange(previous);
    applyGradientColors();
}

// Does nothing until backgroundView has made the layer; that getter calls this itself once the
// layer is in place.
void CutoutShapeController::applyGradientColors() {
    if (!m_bgLayer)
        return;
    const auto style = view()->traitCollection().userInterfaceStyle;
    m_bgLayer->setColors({dynamic(gfx::Color::grey(0.07), gfx::Color::rgb(1, 0.95, 0.98)).resolved(style),
                          dynamic(gfx::Color::grey(0.07), gfx::Color::grey(0.98)).resolved(style)});
}

ui::View& CutoutShapeController::backgroundView() {
    if (!m_backgroundView) {
        const gfx::Rect screen{0, 0, foundation::screenWidth(), foundation::screenHeight()};
        m_backgroundView = ui::make<ui::View>(screen);
        m_bgLayer = ui::make<ui::GradientLayer>();
        m_bgLayer->setFrame(m_backgroundView->bounds());
        m_bgLayer->setLocations({0, 1});
        m_bgLayer->setStartPoint({0.5, 0});
        m_bgLayer->setEndPoint({0.5, 1});
        m_backgroundView->layer()->addSublayer(m_bgLayer);
        applyGradientColors();
    }
    return *m_backgroundView;
}

ui::View& CutoutShapeController::bottomView() {
    if (!m_bottomView) {
        const double w = foundation::screenWidth();
        const double c = foundation::safeAreaBottom() + barHeight + m_adsHeight;
        m_bottomView = ui::make<ui::View>(gfx::Rect{0, foundation::screenHeight() - c, w, c});
        m_bottomView->setBackgroundColor(barColor());
        auto line = ui::make<ui::View>(gfx::Rect{0, 0, w, 1});
        line->setBackgroundColor(dynamic(foundation::ColorUtilities::black1(), gfx::Color::grey(0.92)));
        m_bottomView->addSubview(line);
    }
    return *m_bottomView;
}

ui::View& CutoutShapeController::barView() {
    if (!m_barView) {
        const double w = foundation::screenWidth();
        m_barView = ui::make<ui::View>(gfx::Rect{
            0, foundation::screenHeight() - foundation::safeAreaBottom() - barHeight, w, barHeight});
        m_barView->setBackgroundColor(barColor());
        for (ui::View* child :
             {static_cast<ui::View*>(&menuView()), static_cast<ui::View*>(&closeButton()),
              static_cast<ui::View*>(&ensureButton()), static_cast<ui::View*>(&titleLabel())})
            m_barView->addSubview(child->sharedAs<ui::View>());
    }
    return *m_barView;
}

// The handler is set before the menu is returned, so a selection made by setData already reaches
// updateShapeMask. The menu belongs to the screen, hence the weak pointer.
ShapeMenuView& CutoutShapeController::menuView() {
    if (!m_menuView) {
        m_menuView = ui::make<ShapeMenuView>(gfx::Rect{0, 44, foundation::screenWidth(), 136});
        std::weak_ptr<CutoutShapeController> weak = weakAs<CutoutShapeController>();
        m_menuView->selectShapeHandle = [weak](std::optional<SVGDocument> document) {
            if (auto self = weak.lock())
                self->updateShapeMask(document);
        };
    }
    return *m_menuView;
}

foundation::BaseButton& CutoutShapeController::closeButton() {
    if (!m_closeButton) {
        m_closeButton = ui::make<foundation::BaseButton>(ui::Button::Type::Custom);
        m_closeButton->setFrame({16, 10, 24, 24});
        foundation::ExitMark::apply(*m_closeButton, "cutout_shape_close");
        m_closeButton->addTarget(*this, &CutoutShapeController::closeAction, ui::ControlEvent::TouchUpInside);
    }
    return *m_closeButton;
}

foundation::BaseButton& CutoutShapeController::ensureButton() {
    if (!m_ensureButton) {
        m_ensureButton = ui::make<foundation::BaseButton>(ui::Button::Type::Custom);
        m_ensureButton->setFrame({foundation::screenWidth() - 40, 10, 24, 24});
        foundation::ExitMark::apply(*m_ensureButton, "cutout_shape_ensure");
        m_ensureButton->addTarget(*this, &CutoutShapeController::ensureAction,
                                  ui::ControlEvent::TouchUpInside);
    }
    return *m_ensureButton;
}

foundation::BaseLabel& CutoutShapeController::titleLabel() {
    if (!m_titleLabel) {
        m_titleLabel = ui::make<foundation::BaseLabel>(gfx::Rect{50, 0, foundation::screenWidth() - 100, 44});
        m_titleLabel->setText(foundation::LanguageUtil::stringWithKey("text_shape"));
        m_titleLabel->setTextColor(foundation::ColorUtilities::text1());
        m_titleLabel->setFont(gfx::Font::namedOrSystem("SFUIText-Semibold", 16));
        m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    }
    return *m_titleLabel;
}

// The gesture view is added last and covers the whole area, so it lies above the shape view it
// controls.
ui::View& CutoutShapeController::bitmapView() {
    if (!m_bitmapView) {
        const double top = foundation::safeAreaTop();
        m_bitmapView = ui::make<ui::View>(
            gfx::Rect{0, top + 20, foundation::screenWidth(),
                      foundation::screenHeight() - top - 20 - foundation::safeAreaBottom() - barHeight});
        m_bitmapView->addSubview(shapeView().sharedAs<ui::View>());
        m_bitmapView->addSubview(gestureView().sharedAs<ui::View>());
        shapeView().setFrame(m_bitmapView->bounds());
        gestureView().setFrame(m_bitmapView->bounds());
        gestureView().setTouchView(m_bitmapView);
    }
    return *m_bitmapView;
}

CutoutShapeView& CutoutShapeController::shapeView() {
    if (!m_shapeView) {
        m_shapeView = ui::make<CutoutShapeView>();
        m_shapeView->setBackgroundColor(gfx::Color::clear());
    }
    return *m_shapeView;
}

GestureTouchView& CutoutShapeController::gestureView() {
    if (!m_gestureView) {
        m_gestureView = ui::make<GestureTouchView>();
        m_gestureView->addGestureRecognizer(moveGes().sharedAs<ui::GestureRecognizer>());
        m_gestureView->addGestureRecognizer(scaleGes().sharedAs<ui::GestureRecognizer>());
        m_gestureView->addGestureRecognizer(rotateGes().sharedAs<ui::GestureRecognizer>());
    }
    return *m_gestureView;
}

ui::View& CutoutShapeController::adsBannerView() {
    return *m_adsBannerView;
}

ui::PanGestureRecognizer& CutoutShapeController::moveGes() {
    if (!m_moveGes) {
        m_moveGes = makeRecognizer<ui::PanGestureRecognizer>(*this, &CutoutShapeController::moveAction);
        // Two fingers are allowed so that the shape can be moved during a pinch or a rotation.
        m_moveGes->setMinimumNumberOfTouches(1);
        m_moveGes->setMaximumNumberOfTouches(2);
    }
    return *m_moveGes;
}

ui::PinchGestureRecognizer& CutoutShapeController::scaleGes() {
    if (!m_scaleGes)
        m_scaleGes = makeRecognizer<ui::PinchGestureRecognizer>(*this, &CutoutShapeController::pinchAction);
    return *m_scaleGes;
}

ui::RotationGestureRecognizer& CutoutShapeController::rotateGes() {
    if (!m_rotateGes)
        m_rotateGes =
            makeRecognizer<ui::RotationGestureRecognizer>(*this, &CutoutShapeController::rotateAction);
    return *m_rotateGes;
}

} // namespace cutout
