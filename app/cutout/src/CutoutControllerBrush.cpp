// The cutout screen's brush settings (sizes, softness, touch offsets, the auto threshold), kept in the
// user defaults, and the two touch cursors: the dot under the finger and the brush drawn where the
// tools act, `offsetSize` × 2 above it.
#include <cutout/CutoutController.h>

#include <cutout/CutoutMenuView.h>
#include <cutout/EraserMenuView.h>
#include <cutout/MagicMenuView.h>

#include <foundation/ColorUtilities.h>

#include <core/PropertyValue.h>
#include <core/UserDefaults.h>

#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Transaction.h>

#include <gfx/Path.h>

namespace cutout {

namespace {

// The offset key of a brush tool; none for the others.
const char* offsetKeyFor(CutoutMenuType type) {
    // Eraser and repair share one key, so an offset set for one also holds for the other. The null
    // answer does double duty: updateCursorStyle takes it to mean that the tool has no brush
    // cursor, and offsetChanged takes it to mean that there is nothing to save.
    switch (type) {
    case CutoutMenuType::eraser:
    case CutoutMenuType::repair:
        return CutoutController::offsetKey;
    case CutoutMenuType::magic:
        return CutoutController::magicOffsetKey;
    case CutoutMenuType::auto_:
        return CutoutController::autoThresholdOffsetKey;
    default:
        return nullptr;
    }
}

// Keeps the view's centre while giving it a square size and round corners.
void resizeAroundCentre(ui::View& view, double side) {
    // The centre is read before the bounds change and put back after it, so a new size grows or
    // shrinks the brush evenly around the same spot. Half the side as the corner radius turns the
    // square into a circle.
    const gfx::Point centre = view.center();
    view.setBounds({0, 0, side, side});
    view.setCenter(centre);
    view.layer()->setCornerRadius(side / 2);
}

} // namespace

CutoutMenuType CutoutController::selectedTool() {
    return mainMenuView().selectType();
}

// Registers the fallback values before any key is read, then copies the settings into the fields
// and pushes them into the three menus, so that sliders and cursors start from the same numbers.
void CutoutController::registerBrushDefaults() {
    auto& defaults = *m_defaults;
    defaults.registerDefaults({
        {offsetKey, core::PropertyValue(std::int64_t{25})},
        {magicOffsetKey, core::PropertyValue(std::int64_t{25})},
        {autoThresholdOffsetKey, core::PropertyValue(std::int64_t{25})},
        {strokeKey, core::PropertyValue(std::int64_t{25})},
        {degreeKey, core::PropertyValue(std::int64_t{1})},
        {magicKey, core::PropertyValue(std::int64_t{40})},
        {autoThresholdKey, core::PropertyValue(std::int64_t{25})},
    });
    const auto integer = [&defaults](const char* key) { return defaults.integerForKey(key).value_or(0); };
    // This is the eraser's offset. The field holds one tool's offset at a time, and
    // updateCursorStyle loads it again from the tool's own key when a brush tool is chosen.
    m_offsetSize = double(integer(offsetKey));
    m_strokeSize = double(integer(strokeKey));
    m_degreeSize = double(integer(degreeKey));
    m_magicSize = double(integer(magicKey));
    m_autoThreshold = int(integer(autoThresholdKey));

    // True picks the size column, so the stroke size goes with it. The softness stays in
    // m_degreeSize until changeSizeType switches the column.
    eraserMenuView().updateSize(true, m_strokeSize);
    eraserMenuView().updateOffset(m_offsetSize);
    // The magic and auto offsets go straight to their menus and into no field, because
    // m_offsetSize has room for one tool only.
    magicMenu().updateOffset(double(integer(magicOffsetKey)));
    magicMenu().updateSize(m_magicSize);
    autoMenu().updateOffset(double(integer(autoThresholdOffsetKey)));
    autoMenu().updateSize(m_autoThreshold);
}

// Shows both cursors for a finger at the given point, with the brush as wide as the chosen tool's
// size. A tool without a brush hides both and leaves their positions alone.
void CutoutController::moveTouchCursors(gfx::Point point) {
    double diameter = 0;
    switch (selectedTool()) {
    case CutoutMenuType::eraser:
    case CutoutMenuType::repair:
        diameter = m_strokeSize;
        break;
    case CutoutMenuType::magic:
        diameter = m_magicSize;
        break;
    case CutoutMenuType::auto_:
        diameter = m_autoSize;
        break;
    default:
        touchIndicatorView().setHidden(true);
        touchOffsetIndicatorView().setHidden(true);
        return;
    }
    auto& dot = touchIndicatorView();
    auto& brush = touchOffsetIndicatorView();
    dot.setHidden(false);
    brush.setHidden(false);
    // The frame sets the size and also throws the brush to the origin, so it has to come before
    // the centre is set below; the other way round, the brush would end up in the corner.
    brush.setFrame({0, 0, diameter, diameter});
    brush.layer()->setCornerRadius(diameter / 2);
    dot.setCenter(point);
    // Subtracting moves the brush up the screen, clear of the finger. With an offset of 25, a
    // touch at (100, 200) puts the brush centre at (100, 150).
    brush.setCenter({point.x, point.y - 2 * m_offsetSize});
}

// Dresses and places the cursors for a newly chosen tool. Brush tools show them with their own
// saved offset; the others hide them, apart from the two that leave everything as it was.
void CutoutController::updateCursorStyle(CutoutMenuType type) {
    const char* key = offsetKeyFor(type);
    if (!key) {
        // These two types leave the cursors untouched, whether they are showing or hidden.
        if (type == CutoutMenuType::unknown || type == CutoutMenuType::shape)
            return;
        touchIndicatorView().setHidden(true);
        touchOffsetIndicatorView().setHidden(true);
        // The hidden cursors go back to their resting place, so the next brush tool starts from
        // there and not from the last touch.
        resetCursorPosition();
        return;
    }
    auto& brush = touchOffsetIndicatorView();
    // Colours, visibility and position change in one step without implicit animation, so the brush
    // does not glide or fade from the previous tool's look.
    ui::Transaction::withoutActions([&] {
        applyCursorColors(type);
        auto& dot = touchIndicatorView();
        dot.setHidden(false);
        brush.setHidden(false);
        // The offset must be loaded before the centre is worked out, or the brush would stand at
        // the previous tool's distance. A key without a number gives 0, which puts the brush right
        // on the dot.
        m_offsetSize = double(m_defaults->integerForKey(key).value_or(0));
        brush.setCenter({dot.center().x, dot.center().y - 2 * m_offsetSize});
    });
}

void CutoutController::applyCursorColors(CutoutMenuType type) {
    // The colour is fixed for the interface style in force now, so the layer colours set from it
    // follow a later change of style only when this runs again.
    const gfx::Color main =
        foundation::ColorUtilities::mainColor().resolved(traitCollection().userInterfaceStyle);
    auto& brush = touchOffsetIndicatorView();
    auto& layer = touchOffsetIndicatorLayer();
    // Each branch sets the same three colours, clearing those it does not use. Leaving one out
    // would let the previous tool's fill or lines show through.
    if (type == CutoutMenuType::magic) {
        // A ring with a dot in the middle.
        layer.setBackgroundColor(main);
        brush.setBackgroundColor(gfx::Color::clear());
        layer.setStrokeColor(gfx::Color::clear());
    } else if (type == CutoutMenuType::auto_) {
        // A ring with a cross-hair.
        layer.setBackgroundColor(gfx::Color::clear());
        brush.setBackgroundColor(gfx::Color::clear());
        layer.setStrokeColor(main);
    } else {
        // A filled disc.
        layer.setStrokeColor(gfx::Color::clear());
        layer.setBackgroundColor(gfx::Color::clear());
        brush.setBackgroundColor(foundation::ColorUtilities::mainColor().withAlphaComponent(0.4));
    }
}

// One slider serves two values, and the menu's current column decides which one it changes. With
// refreshOnly the value is ignored and the brush is only redrawn at the stored stroke size.
void CutoutController::eraserSizeChanged(int value, bool refreshOnly) {
    if (eraserMenuView().isSize()) {
        if (!refreshOnly) {
            m_strokeSize = value;
            m_defaults->setDouble(strokeKey, m_strokeSize);
        }
        resizeAroundCentre(touchOffsetIndicatorView(), m_strokeSize);
        return;
    }
    // Softness does not alter the cursor's size, so a mere refresh has nothing to do here.
    if (refreshOnly)
        return;
    m_degreeSize = value;
    m_defaults->setDouble(degreeKey, m_degreeSize);
}

void CutoutController::magicSizeChanged(int value, bool refreshOnly) {
    if (!refreshOnly) {
        m_magicSize = value;
        m_defaults->setDouble(magicKey, m_magicSize);
    }
    auto& brush = touchOffsetIndicatorView();
    // The brush is resized first because the layer is then centred in its new bounds. At size 40
    // that centre is (20, 20), and the 8-point dot covers 16 to 24 on both axes.
    resizeAroundCentre(brush, m_magicSize);
    ui::Transaction::withoutActions([&] {
        auto& layer = touchOffsetIndicatorLayer();
        layer.setPosition(brush.bounds().center());
        // The layer is shared with the auto tool's cross-hair, so it shrinks to a dot only while
        // the magic tool is chosen.
        if (selectedTool() == CutoutMenuType::magic) {
            layer.setBounds({0, 0, 8, 8});
            layer.setCornerRadius(4);
        }
    });
}

void CutoutController::setupAutoCursor() {
    auto& brush = touchOffsetIndicatorView();
    // The brush gets its size first, since the layer's frame and the cross-hair are both taken
    // from its bounds.
    resizeAroundCentre(brush, m_autoSize);
    ui::Transaction::withoutActions([&] {
        auto& layer = touchOffsetIndicatorLayer();
        const gfx::Rect bounds = brush.bounds();
        layer.setFrame(bounds);
        layer.setCornerRadius(bounds.size.width / 2);
        const double w = bounds.size.width;
        const double h = bounds.size.height;
        gfx::Path crossHair;
        // Two separate lines, one down and one across. For a side of 60 they run from (30, 0) to
        // (30, 60) and from (0, 30) to (60, 30); the second moveTo keeps them from being joined by
        // a slanting line.
        crossHair.moveTo({w / 2, 0});
        crossHair.lineTo({w / 2, h});
        crossHair.moveTo({0, h / 2});
        crossHair.lineTo({w, h / 2});
        layer.setPath(crossHair);
    });
}

// The field and the brush follow the slider whatever the tool, but the value is saved only under a
// brush tool's key. The dot stays put and the brush moves relative to it.
void CutoutController::offsetChanged(int value) {
    m_offsetSize = value;
    if (const char* key = offsetKeyFor(selectedTool()))
        m_defaults->setInteger(key, value);
    const gfx::Point dot = touchIndicatorView().center();
    touchOffsetIndicatorView().setCenter({dot.x, dot.y - 2 * m_offsetSize});
}

void CutoutController::resetCursorPosition() {
    // The resting place is two thirds across and one third down the part of the bitmap view left
    // above a menu. If that part is 390 by 450, the dot goes to (260, 150), and an offset of 25
    // puts the brush at (260, 100).
    const gfx::Size size = bitmapView().bounds().size;
    const double x = 2 * size.width / 3;
    const double y = (size.height - menuHeight) / 3;
    touchIndicatorView().setCenter({x, y});
    touchOffsetIndicatorView().setCenter({x, y - 2 * m_offsetSize});
}

} // namespace cutout
