/*
 * Connects the tool menus, the stored brush settings and the two on-screen cursors: a dot at the
 * touch point and a brush outline above it. Menu changes write to the settings first, and the
 * cursors are then sized and placed from the values read back. The settings hold one current
 * offset, so a tool switch has to load that tool's offset before the brush is placed.
 */
#include <cutout/BrushControls.h>

#include <cutout/BrushSettings.h>
#include <cutout/CutoutMenuView.h>
#include <cutout/CutoutViews.h>
#include <cutout/EraserMenuView.h>
#include <cutout/MagicMenuView.h>

#include <foundation/BaseButton.h>
#include <foundation/ColorUtilities.h>

#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Transaction.h>
#include <ui/ViewController.h>

#include <gfx/Path.h>

namespace cutout {

namespace {

// Keeps the view's centre while giving it a square size and round corners.
void resizeAroundCentre(ui::View& view, double side) {
    const gfx::Point centre = view.center();
    view.setBounds({0, 0, side, side});
    view.setCenter(centre);
    // A radius of half the side turns the square into a circle: side 40 gets radius 20.
    view.layer()->setCornerRadius(side / 2);
}

} // namespace

BrushControls::BrushControls(const ui::ViewController& owner, CutoutViews& views, BrushSettings& settings)
    : m_owner(&owner), m_views(&views), m_settings(&settings) {}

CutoutMenuType BrushControls::selectedTool() {
    return m_views->mainMenuView().selectType();
}

// Loads the settings before touching the menus, since the size getters return fields that load()
// fills. The magic and auto offsets are read from storage by tool, because after loading the
// current offset is the eraser's.
void BrushControls::registerBrushDefaults() {
    auto& settings = *m_settings;
    settings.load();
    m_views->eraserMenuView().updateSize(true, settings.strokeSize());
    m_views->eraserMenuView().updateOffset(settings.offsetSize());
    m_views->magicMenu().updateOffset(double(settings.storedOffset(CutoutMenuType::magic)));
    m_views->magicMenu().updateSize(settings.magicSize());
    m_views->autoMenu().updateOffset(double(settings.storedOffset(CutoutMenuType::auto_)));
    m_views->autoMenu().updateSize(settings.autoThreshold());
}

// Passes refreshOnly, so the 0 is ignored and no setting is overwritten. Size and shape come
// first; updateCursorStyle then sets the colours and moves the brush to the new tool's offset.
void BrushControls::toolChanged(CutoutMenuType tool) {
    using T = CutoutMenuType;
    if (tool == T::eraser || tool == T::repair)
        eraserSizeChanged(0, true);
    else if (tool == T::magic)
        magicSizeChanged(0, true);
    else if (tool == T::auto_)
        setupAutoCursor();
    updateCursorStyle(tool);
}

// Takes a point in the cursors' parent view. Tools without a brush size hide both cursors and
// leave their positions alone.
void BrushControls::moveTouchCursors(gfx::Point point) {
    double diameter = 0;
    switch (selectedTool()) {
    case CutoutMenuType::eraser:
    case CutoutMenuType::repair:
        diameter = m_settings->strokeSize();
        break;
    case CutoutMenuType::magic:
        diameter = m_settings->magicSize();
        break;
    case CutoutMenuType::auto_:
        diameter = m_settings->autoSize();
        break;
    default:
        m_views->touchIndicatorView().setHidden(true);
        m_views->touchOffsetIndicatorView().setHidden(true);
        return;
    }
    auto& dot = m_views->touchIndicatorView();
    auto& brush = m_views->touchOffsetIndicatorView();
    dot.setHidden(false);
    brush.setHidden(false);
    // The frame sets the size at the origin, so the centre has to be set after it or the brush
    // would stay in the corner.
    brush.setFrame({0, 0, diameter, diameter});
    brush.layer()->setCornerRadius(diameter / 2);
    dot.setCenter(point);
    // The brush sits twice the offset above the dot: with the dot at y 300 and an offset of 25,
    // its centre is at y 250.
    brush.setCenter({point.x, point.y - 2 * m_settings->offsetSize()});
}

// A tool without an offset key has no cursor. For unknown and shape the cursors stay as they are;
// for the others they are hidden and moved back to their starting place.
void BrushControls::updateCursorStyle(CutoutMenuType type) {
    if (!BrushSettings::offsetKeyFor(type)) {
        if (type == CutoutMenuType::unknown || type == CutoutMenuType::shape)
            return;
        m_views->touchIndicatorView().setHidden(true);
        m_views->touchOffsetIndicatorView().setHidden(true);
        resetCursorPosition();
        return;
    }
    auto& brush = m_views->touchOffsetIndicatorView();
    ui::Transaction::withoutActions([&] {
        applyCursorColors(type);
        auto& dot = m_views->touchIndicatorView();
        dot.setHidden(false);
        brush.setHidden(false);
        // offsetSize() still holds the previous tool's value until this call, so it must come
        // before the brush is placed.
        m_settings->loadOffset(type);
        brush.setCenter({dot.center().x, dot.center().y - 2 * m_settings->offsetSize()});
    });
}

// Every branch sets the view background, the layer background and the layer stroke, so no colour
// of the previous tool is left behind. A new branch must do the same. The layer colour is resolved
// for the owner's current interface style.
void BrushControls::applyCursorColors(CutoutMenuType type) {
    const gfx::Color main =
        foundation::ColorUtilities::mainColor().resolved(m_owner->traitCollection().userInterfaceStyle);
    auto& brush = m_views->touchOffsetIndicatorView();
    auto& layer = m_views->touchOffsetIndicatorLayer();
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

// The eraser menu edits two values through one callback, and isSize() decides which one is meant.
// Only the stroke size changes the cursor's diameter, so a new degree is stored without a resize.
void BrushControls::eraserSizeChanged(int value, bool refreshOnly) {
    if (m_views->eraserMenuView().isSize()) {
        if (!refreshOnly)
            m_settings->setStrokeSize(value);
        resizeAroundCentre(m_views->touchOffsetIndicatorView(), m_settings->strokeSize());
        return;
    }
    if (refreshOnly)
        return;
    m_settings->setDegreeSize(value);
}

void BrushControls::magicSizeChanged(int value, bool refreshOnly) {
    if (!refreshOnly)
        m_settings->setMagicSize(value);
    auto& brush = m_views->touchOffsetIndicatorView();
    resizeAroundCentre(brush, m_settings->magicSize());
    ui::Transaction::withoutActions([&] {
        auto& layer = m_views->touchOffsetIndicatorLayer();
        // The position is in the brush's own coordinates, hence the centre of its bounds and not
        // its center(). It has to follow the resize to use the new bounds.
        layer.setPosition(brush.bounds().center());
        // The 8 by 8 dot with radius 4 belongs to the magic tool; for another selected tool the
        // layer keeps its size.
        if (selectedTool() == CutoutMenuType::magic) {
            layer.setBounds({0, 0, 8, 8});
            layer.setCornerRadius(4);
        }
    });
}

// Makes the layer cover the resized brush and draws two lines through its middle. With an auto
// size of 60 they run from (30, 0) to (30, 60) and from (0, 30) to (60, 30).
void BrushControls::setupAutoCursor() {
    auto& brush = m_views->touchOffsetIndicatorView();
    resizeAroundCentre(brush, m_settings->autoSize());
    ui::Transaction::withoutActions([&] {
        auto& layer = m_views->touchOffsetIndicatorLayer();
        const gfx::Rect bounds = brush.bounds();
        layer.setFrame(bounds);
        layer.setCornerRadius(bounds.size.width / 2);
        const double w = bounds.size.width;
        const double h = bounds.size.height;
        gfx::Path crossHair;
        crossHair.moveTo({w / 2, 0});
        crossHair.lineTo({w / 2, h});
        crossHair.moveTo({0, h / 2});
        crossHair.lineTo({w, h / 2});
        layer.setPath(crossHair);
    });
}

// Stores the offset for the selected tool, then moves just the brush; the dot stays where the last
// touch left it.
void BrushControls::offsetChanged(int value) {
    m_settings->setOffset(value, selectedTool());
    const gfx::Point dot = m_views->touchIndicatorView().center();
    m_views->touchOffsetIndicatorView().setCenter({dot.x, dot.y - 2 * m_settings->offsetSize()});
}

// Flips the eraser menu between size and degree. The mode is read before the update, and the value
// passed belongs to the mode being entered: leaving size mode hands over the degree.
void BrushControls::changeSizeType() {
    m_views->sizeTypeButton().setHidden(true);
    auto& menu = m_views->eraserMenuView();
    const bool isSize = menu.isSize();
    menu.updateSize(!isSize, isSize ? m_settings->degreeSize() : m_settings->strokeSize());
}

// Puts the dot two thirds across and one third down the area above the menu. If that area is 300
// by 600, the dot lands at (200, 200), and an offset of 25 puts the brush at (200, 150).
void BrushControls::resetCursorPosition() {
    const gfx::Size size = m_views->bitmapView().bounds().size;
    const double x = 2 * size.width / 3;
    const double y = (size.height - CutoutViews::menuHeight) / 3;
    m_views->touchIndicatorView().setCenter({x, y});
    m_views->touchOffsetIndicatorView().setCenter({x, y - 2 * m_settings->offsetSize()});
}

} // namespace cutout
