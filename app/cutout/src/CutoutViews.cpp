/*
 * Makes, stacks and lays out the views of the cut-out editor for a view controller that owns the
 * screen. The getters create a view on first use, wire it to its handlers and bring in its
 * children, so addToScreen builds the screen's tree by asking for the top views. layoutBottomBars
 * places the bars and the container, and from there calls layoutCanvas for the photo. showTool,
 * styleChanged and bgAction then switch menus, backdrops and colours on the same views;
 * m_lockBGType keeps a backdrop chosen by hand from following the style.
 */
#include <cutout/CutoutViews.h>

#include <cutout/CutoutMenuView.h>
#include <cutout/EraserMenuView.h>
#include <cutout/GestureTouchView.h>
#include <cutout/MagicMenuView.h>
#include <cutout/MangifyView.h>
#include <cutout/ReferenceLineView.h>
#include <cutout/SmoothMenu.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EditSlider.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/ExitMark.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>
#include <foundation/ads/GADManager.h>

#include <ui/GradientLayer.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Transaction.h>
#include <ui/ViewController.h>

#include <gfx/AttributedString.h>
#include <gfx/Font.h>
#include <gfx/Image.h>
#include <gfx/LineStyle.h>
#include <gfx/TextLayout.h>

#include <cmath>

namespace cutout {

namespace {

using foundation::safeAreaBottom;
using foundation::safeAreaTop;
using foundation::screenHeight;
using foundation::screenWidth;
namespace colors = foundation::ColorUtilities;

// Height of the strip, the banner and the bottom safe area together.
double bottomBarsHeight() {
    return safeAreaBottom() + CutoutViews::stripHeight + CutoutViews::adsHeight;
}

// The tool menus share this place, resting on top of the strip: their lower edge is where the
// strip, banner and bottom inset begin.
gfx::Rect menuFrame() {
    return {0,
            screenHeight() - safeAreaBottom() - CutoutViews::stripHeight - CutoutViews::menuHeight -
                CutoutViews::adsHeight,
            screenWidth(), CutoutViews::menuHeight};
}

// The container starts 8 below the 48 high navigation bar and ends where the bottom bars begin.
// With a screen height of 800, a top inset of 40 and bars of 150 in all, it runs from 96 for 554
// and ends at 650.
gfx::Rect containerFrame() {
    const double top = safeAreaTop() + 56;
    return {0, top, screenWidth(), screenHeight() - top - bottomBarsHeight()};
}

// Template mode makes the image take the tint colour, which showStepButtons relies on to tell
// active steps from inactive ones. A missing asset gives null.
std::shared_ptr<gfx::Image> templateImage(std::string_view name) {
    auto image = ui::ImageAssets::named(name);
    return image ? image->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate) : nullptr;
}

std::shared_ptr<foundation::BaseButton> makeButton(const gfx::Rect& frame) {
    auto button = ui::make<foundation::BaseButton>(ui::Button::Type::Custom);
    button->setEdgeInsets({-10, -10, -10, -10});
    button->setFrame(frame);
    return button;
}

std::shared_ptr<foundation::BaseButton> makeNavButton(const gfx::Rect& frame, std::string_view image) {
    auto button = makeButton(frame);
    button->setTintColor(colors::text1());
    button->setImage(templateImage(image), ui::ControlState::Normal);
    return button;
}

// Uses the button's frame, so the label must be added to the same parent as the button. For the
// undo button that puts it at 10 plus 24, so 34, and its height of 12 ends at 46, inside the 48
// high bar.
std::shared_ptr<foundation::BaseLabel> makeStepLabel(const ui::View& button) {
    auto label = ui::make<foundation::BaseLabel>();
    const gfx::Rect frame = button.frame();
    label->setFrame({frame.minX(), frame.maxY(), 24, 12});
    label->setText("");
    label->setTextColor(colors::text1());
    label->setFont(gfx::Font::namedOrSystem("SFUIText-Regular", 10));
    label->setTextAlignment(gfx::TextAlignment::Center);
    return label;
}

gfx::Color backdropPattern(bool dark) {
    auto tile = ui::ImageAssets::named(dark ? "bg_alpha_black" : "bg_alpha_white");
    return tile ? gfx::Color::pattern(std::move(tile)) : gfx::Color::clear();
}

gfx::Color mainColor(gfx::UserInterfaceStyle style) {
    return colors::mainColor().resolved(style);
}

// Runs `handler` (when there is one) on a tap of `button`.
void onTap(foundation::BaseButton& button, const std::function<void()>& handler) {
    // The handler is captured by value, so the button keeps its own copy; replacing it in
    // m_handlers afterwards has no effect on a button already made.
    button.addAction(ui::ControlEvent::TouchUpInside, [handler](ui::Control&) {
        if (handler)
            handler();
    });
}

// Calls `handler` with the control's value when there is one.
template <class Value> std::function<void(Value)> forwarding(const std::function<void(Value)>& handler) {
    return [handler](Value value) {
        if (handler)
            handler(value);
    };
}

constexpr double kSizeTypeHeight = 44;

gfx::Font sizeTypeFont() {
    return gfx::Font::namedOrSystem("SFUIText-Medium", 14);
}

double titleWidth(const std::string& title) {
    gfx::TextAttributes attributes;
    attributes.font = sizeTypeFont();
    // One line of any height: a line of some scripts is taller than the title's place, and within that
    // height nothing would be measured at all.
    return gfx::TextLayout::measure(gfx::AttributedString(title, attributes),
                                    {1000, gfx::TextLayout::unlimited}, 1)
        .width;
}

// The top of the bottom bars (strip, banner and bottom safe area).
double barsTop() {
    return screenHeight() - (CutoutViews::adsHeight + safeAreaBottom() + CutoutViews::stripHeight);
}

} // namespace

// Keeps plain pointers to the owner and the defaults, so both must outlive this object. No view is
// made yet, but the handlers should be complete now, since the getters copy them as they wire the
// views.
CutoutViews::CutoutViews(ui::ViewController& owner, core::UserDefaults& defaults, Handlers handlers)
    : m_owner(&owner), m_defaults(&defaults), m_handlers(std::move(handlers)) {}

CutoutViews::~CutoutViews() = default;

bool CutoutViews::isDarkStyle() const {
    return m_owner->traitCollection().userInterfaceStyle == gfx::UserInterfaceStyle::Dark;
}

ui::View& CutoutViews::backgroundView() {
    if (!m_backgroundView) {
        m_backgroundView = ui::make<ui::View>(gfx::Rect{0, 0, screenWidth(), screenHeight()});
        m_backgroundView->layer()->addSublayer(bgLayer().sharedAs<ui::Layer>());
    }
    return *m_backgroundView;
}

ui::GradientLayer& CutoutViews::bgLayer() {
    if (!m_bgLayer) {
        m_bgLayer = ui::make<ui::GradientLayer>();
        m_bgLayer->setFrame({0, 0, screenWidth(), screenHeight()});
        m_bgLayer->setLocations({0, 1});
        m_bgLayer->setStartPoint({0.5, 0});
        m_bgLayer->setEndPoint({0.5, 1});
        applyStyleColors();
    }
    return *m_bgLayer;
}

// May be called before the layer exists, for instance by a style change that comes early; bgLayer
// calls it again once the member is set, with the style of that moment.
void CutoutViews::applyStyleColors() {
    if (!m_bgLayer)
        return;
    const bool dark = isDarkStyle();
    m_bgLayer->setColors({dark ? gfx::Color::grey(0.07) : gfx::Color::rgb(1, 0.95, 0.98),
                          dark ? gfx::Color::grey(0.07) : gfx::Color::grey(0.98)});
}

ui::View& CutoutViews::navBar() {
    if (!m_navBar) {
        m_navBar = ui::make<ui::View>(gfx::Rect{0, safeAreaTop(), screenWidth(), 48});
        for (ui::View* child :
             std::initializer_list<ui::View*>{&backButton(), &undoButton(), &redoButton(), &helpButton(),
                                              &saveButton(), &undoLabel(), &redoLabel()})
            m_navBar->addSubview(child->sharedAs<ui::View>());
    }
    return *m_navBar;
}

foundation::BaseButton& CutoutViews::backButton() {
    if (!m_backButton) {
        m_backButton = makeButton({16, 12, 24, 24});
        foundation::ExitMark::apply(*m_backButton, "cutout_back");
        onTap(*m_backButton, m_handlers.back);
    }
    return *m_backButton;
}

foundation::BaseButton& CutoutViews::undoButton() {
    if (!m_undoButton) {
        m_undoButton = makeNavButton({screenWidth() / 2 - 28, 10, 24, 24}, "cutout_undo");
        m_undoButton->imageView()->setTintColor(colors::text2());
        onTap(*m_undoButton, m_handlers.undo);
    }
    return *m_undoButton;
}

foundation::BaseButton& CutoutViews::redoButton() {
    if (!m_redoButton) {
        m_redoButton = makeNavButton({screenWidth() / 2 + 4, 10, 24, 24}, "cutout_redo");
        m_redoButton->imageView()->setTintColor(colors::text2());
        onTap(*m_redoButton, m_handlers.redo);
    }
    return *m_redoButton;
}

foundation::BaseLabel& CutoutViews::undoLabel() {
    if (!m_undoLabel)
        m_undoLabel = makeStepLabel(undoButton());
    return *m_undoLabel;
}

foundation::BaseLabel& CutoutViews::redoLabel() {
    if (!m_redoLabel)
        m_redoLabel = makeStepLabel(redoButton());
    return *m_redoLabel;
}

foundation::BaseButton& CutoutViews::helpButton() {
    if (!m_helpButton) {
        m_helpButton = makeNavButton({screenWidth() - 88, 12, 24, 24}, "cutout_help");
        // Hidden until showTool picks a tool that shows it; precise and ai keep it hidden, while
        // shape and unknown leave it as it is.
        m_helpButton->setHidden(true);
        onTap(*m_helpButton, m_handlers.help);
    }
    return *m_helpButton;
}

foundation::BaseButton& CutoutViews::saveButton() {
    if (!m_saveButton) {
        m_saveButton = makeButton({screenWidth() - 40, 12, 24, 24});
        foundation::ExitMark::apply(*m_saveButton, "cutout_save");
        onTap(*m_saveButton, m_handlers.save);
    }
    return *m_saveButton;
}

ui::View& CutoutViews::containerView() {
    if (!m_containerView) {
        m_containerView = ui::make<ui::View>(containerFrame());
        // A canvas that is zoomed or moved can reach past the container; clipping keeps it from
        // covering the bars.
        m_containerView->setClipsToBounds(true);
        m_containerView->setBackgroundColor(backdropPattern(isDarkStyle()));
        m_containerView->addSubview(bitmapView().sharedAs<ui::View>());
        m_containerView->addSubview(touchIndicatorView().sharedAs<ui::View>());
    }
    return *m_containerView;
}

// Holds the canvas with the offset marker and the reference lines above it. The member is set
// before the children are asked for, as the loop below passes it on to them.
ui::View& CutoutViews::bitmapView() {
    if (!m_bitmapView) {
        m_bitmapView = ui::make<ui::View>(gfx::Rect{0, 0, screenWidth(), containerFrame().size.height});
        m_bitmapView->addSubview(panelView().sharedAs<ui::View>());
        m_bitmapView->addSubview(touchOffsetIndicatorView().sharedAs<ui::View>());
        m_bitmapView->addSubview(referenceLineView().sharedAs<ui::View>());
        // Every canvas view takes touches anywhere over the bitmap view, the margin around the photo
        // included. Set here, as the photo's views may be made (by the refresh) before this one.
        for (GestureTouchView* canvasView : std::initializer_list<GestureTouchView*>{
                 &panelView(), &zoomView(), &contentView(), &previewView(), &bgView(), &imageView(),
                 &gestureView()})
            canvasView->setTouchView(m_bitmapView);
    }
    return *m_bitmapView;
}

// The canvas views are made bottom-up, so each parent's getter adds a finished child.
GestureTouchView& CutoutViews::panelView() {
    // The nesting, from outside in, is panel, zoom, content, preview, then the photo with the
    // gesture view in it. A transform on an outer view therefore carries what is inside;
    // layoutCanvas puts canvasTransform on the content view, so the panel and the zoom view keep
    // their place.
    if (!m_panelView) {
        m_panelView = ui::make<GestureTouchView>();
        m_panelView->addSubview(zoomView().sharedAs<ui::View>());
    }
    return *m_panelView;
}

GestureTouchView& CutoutViews::zoomView() {
    if (!m_zoomView) {
        m_zoomView = ui::make<GestureTouchView>();
        m_zoomView->addSubview(contentView().sharedAs<ui::View>());
    }
    return *m_zoomView;
}

GestureTouchView& CutoutViews::contentView() {
    if (!m_contentView) {
        m_contentView = ui::make<GestureTouchView>();
        m_contentView->addSubview(previewView().sharedAs<ui::View>());
    }
    return *m_contentView;
}

GestureTouchView& CutoutViews::previewView() {
    if (!m_previewView) {
        m_previewView = ui::make<GestureTouchView>();
        m_previewView->addSubview(bgView().sharedAs<ui::View>());
        m_previewView->addSubview(imageView().sharedAs<ui::View>());
    }
    return *m_previewView;
}

GestureTouchView& CutoutViews::gestureView() {
    if (!m_gestureView) {
        m_gestureView = ui::make<GestureTouchView>();
        // The callback runs once, after the member is set, so a handler that asks for
        // gestureView() gets this view instead of starting a second one.
        if (m_handlers.gestureViewMade)
            m_handlers.gestureViewMade(*m_gestureView);
    }
    return *m_gestureView;
}

GestureTouchView& CutoutViews::bgView() {
    if (!m_bgView) {
        m_bgView = ui::make<GestureTouchView>();
        // Faint and hidden to begin with; showTool reveals it for the repair tool and hides it for
        // the others, except that shape leaves it alone.
        m_bgView->setAlpha(0.4);
        m_bgView->setHidden(true);
    }
    return *m_bgView;
}

GestureTouchView& CutoutViews::imageView() {
    if (!m_imageView) {
        m_imageView = ui::make<GestureTouchView>();
        // The photo shows only where the mask is opaque.
        m_imageView->layer()->setMask(maskView().layer());
        m_imageView->addSubview(gestureView().sharedAs<ui::View>());
    }
    return *m_imageView;
}

ui::ImageView& CutoutViews::maskView() {
    if (!m_maskView) {
        m_maskView = ui::make<ui::ImageView>();
        m_maskView->setContentMode(ui::ContentMode::ScaleToFill);
    }
    return *m_maskView;
}

ui::View& CutoutViews::touchIndicatorView() {
    if (!m_touchIndicatorView) {
        m_touchIndicatorView = ui::make<ui::View>(gfx::Rect{0, 0, 16, 16});
        m_touchIndicatorView->setHidden(true);
        m_touchIndicatorView->setUserInteractionEnabled(false);
        m_touchIndicatorView->layer()->setCornerRadius(8);
        m_touchIndicatorView->setClipsToBounds(true);
        m_touchIndicatorView->setBackgroundColor(colors::mainColor());
    }
    return *m_touchIndicatorView;
}

ui::View& CutoutViews::touchOffsetIndicatorView() {
    if (!m_touchOffsetIndicatorView) {
        const auto style = m_owner->traitCollection().userInterfaceStyle;
        m_touchOffsetIndicatorView = ui::make<ui::View>(gfx::Rect{0, 0, 25, 25});
        m_touchOffsetIndicatorView->setHidden(true);
        m_touchOffsetIndicatorView->setUserInteractionEnabled(false);
        auto& layer = *m_touchOffsetIndicatorView->layer();
        layer.setCornerRadius(12.5);
        m_touchOffsetIndicatorView->setClipsToBounds(true);
        layer.setBorderColor(mainColor(style));
        layer.setBorderWidth(2);
        m_touchOffsetIndicatorView->setBackgroundColor(colors::mainColor().withAlphaComponent(0.4));
        layer.addSublayer(touchOffsetIndicatorLayer().sharedAs<ui::Layer>());
    }
    return *m_touchOffsetIndicatorView;
}

ui::ShapeLayer& CutoutViews::touchOffsetIndicatorLayer() {
    if (!m_touchOffsetIndicatorLayer) {
        const auto style = m_owner->traitCollection().userInterfaceStyle;
        m_touchOffsetIndicatorLayer = ui::make<ui::ShapeLayer>();
        m_touchOffsetIndicatorLayer->setBounds({0, 0, 8, 8});
        m_touchOffsetIndicatorLayer->setCornerRadius(4);
        m_touchOffsetIndicatorLayer->setBackgroundColor(mainColor(style));
        m_touchOffsetIndicatorLayer->setStrokeColor(mainColor(style));
        m_touchOffsetIndicatorLayer->setLineWidth(1);
    }
    return *m_touchOffsetIndicatorLayer;
}

ReferenceLineView& CutoutViews::referenceLineView() {
    if (!m_referenceLineView) {
        m_referenceLineView = ui::make<ReferenceLineView>();
        m_referenceLineView->setUserInteractionEnabled(false);
    }
    return *m_referenceLineView;
}

// This layer is not added to a parent here. layoutCanvas gives it the canvas frame, so paths set
// on it use the canvas's own coordinates.
ui::ShapeLayer& CutoutViews::lassoLayer() {
    if (!m_lassoLayer) {
        m_lassoLayer = ui::make<ui::ShapeLayer>();
        m_lassoLayer->setLineWidth(2);
        m_lassoLayer->setStrokeColor(mainColor(m_owner->traitCollection().userInterfaceStyle));
        m_lassoLayer->setFillColor(gfx::Color::clear());
        m_lassoLayer->setLineCap(gfx::LineCap::Round);
        m_lassoLayer->setLineJoin(gfx::LineJoin::Round);
        m_lassoLayer->setLineDashPattern({6, 6});
    }
    return *m_lassoLayer;
}

MangifyView& CutoutViews::mangifyView() {
    if (!m_mangifyView)
        m_mangifyView = ui::make<MangifyView>();
    return *m_mangifyView;
}

CutoutMenuView& CutoutViews::mainMenuView() {
    if (!m_mainMenuView) {
        m_mainMenuView =
            ui::make<CutoutMenuView>(gfx::Rect{0, screenHeight() - safeAreaBottom() - stripHeight - adsHeight,
                                               screenWidth(), stripHeight},
                                     *m_defaults);
        m_mainMenuView->selectHandle = forwarding(m_handlers.select);
        m_mainMenuView->didScroll = [handler = m_handlers.stripScrolled] {
            if (handler)
                handler();
        };
    }
    return *m_mainMenuView;
}

ui::View& CutoutViews::bottomView() {
    if (!m_bottomView) {
        const double height = bottomBarsHeight();
        m_bottomView = ui::make<ui::View>(gfx::Rect{0, screenHeight() - height, screenWidth(), height});
        m_bottomView->setBackgroundColor(colors::dynamic(gfx::Color::grey(0.16), gfx::Color::white()));
        auto line = ui::make<ui::View>(gfx::Rect{0, 0, screenWidth(), 1});
        line->setBackgroundColor(colors::dynamic(colors::black1(), gfx::Color::grey(0.92)));
        m_bottomView->addSubview(line);
    }
    return *m_bottomView;
}

EraserMenuView& CutoutViews::eraserMenuView() {
    if (!m_eraserMenuView) {
        m_eraserMenuView = ui::make<EraserMenuView>(menuFrame());
        // The tool menus are made hidden, since they share one frame; showToolMenu reveals the one
        // that is needed.
        m_eraserMenuView->setHidden(true);
        m_eraserMenuView->sizeHandle = forwarding(m_handlers.eraserSize);
        m_eraserMenuView->offsetHandle = forwarding(m_handlers.offset);
        m_eraserMenuView->clickSizeHandle = forwarding(m_handlers.sizeTitleTapped);
    }
    return *m_eraserMenuView;
}

MagicMenuView& CutoutViews::magicMenu() {
    if (!m_magicMenu) {
        m_magicMenu = ui::make<MagicMenuView>(menuFrame());
        m_magicMenu->setHidden(true);
        m_magicMenu->sizeHandle = forwarding(m_handlers.magicSize);
        m_magicMenu->offsetHandle = forwarding(m_handlers.offset);
    }
    return *m_magicMenu;
}

// Reuses the magic menu's class with its size slider standing for a threshold from 10 to 50. The
// range is set first and the starting value of 25 after it, and sizeHandle goes to autoThreshold
// rather than magicSize.
MagicMenuView& CutoutViews::autoMenu() {
    if (!m_autoMenu) {
        m_autoMenu = ui::make<MagicMenuView>(menuFrame());
        m_autoMenu->setHidden(true);
        m_autoMenu->sizeSliderView().setMinimumValue(10);
        m_autoMenu->sizeSliderView().setMaximumValue(50);
        m_autoMenu->updateSize(25);
        m_autoMenu->setSizeTitle(foundation::LanguageUtil::stringWithKey("text_threshold"));
        m_autoMenu->sizeHandle = forwarding(m_handlers.autoThreshold);
        m_autoMenu->offsetHandle = forwarding(m_handlers.offset);
    }
    return *m_autoMenu;
}

SmoothMenu& CutoutViews::smoothMenu() {
    if (!m_smoothMenu) {
        m_smoothMenu = ui::make<SmoothMenu>(menuFrame());
        m_smoothMenu->setHidden(true);
        m_smoothMenu->valueChanged = forwarding(m_handlers.smoothLevel);
    }
    return *m_smoothMenu;
}

foundation::BaseButton& CutoutViews::bgButton() {
    if (!m_bgButton) {
        m_bgButton = makeButton({screenWidth() - 50, safeAreaTop() + 64, 34, 36});
        m_bgButton->setImage(ui::ImageAssets::named("cutout_bg_black_icon"), ui::ControlState::Normal);
        m_bgButton->setImage(ui::ImageAssets::named("cutout_bg_white_icon"), ui::ControlState::Selected);
        // Selected means a dark backdrop, so the starting state has to agree with the pattern
        // containerView picks from the same style.
        m_bgButton->setSelected(isDarkStyle());
        onTap(*m_bgButton, m_handlers.bg);
    }
    return *m_bgButton;
}

foundation::BaseButton& CutoutViews::previewButton() {
    if (!m_previewButton) {
        m_previewButton = makeButton({screenWidth() - 50, safeAreaTop() + 108, 34, 36});
        m_previewButton->setImage(ui::ImageAssets::named("cutout_preview"), ui::ControlState::Normal);
        onTap(*m_previewButton, m_handlers.preview);
    }
    return *m_previewButton;
}

foundation::BaseButton& CutoutViews::uploadButton() {
    if (!m_uploadButton) {
        // The 47 is a gap of 16 plus the button's height of 31, the same place layoutUploadButton
        // gives when no tool menu is up.
        m_uploadButton = makeButton({screenWidth() - 52, screenHeight() - bottomBarsHeight() - 47, 36, 31});
        m_uploadButton->setImage(
            ui::ImageAssets::named(isDarkStyle() ? "cutout_upload" : "cutout_upload_dark"),
            ui::ControlState::Normal);
        onTap(*m_uploadButton, m_handlers.upload);
    }
    return *m_uploadButton;
}

ui::View& CutoutViews::adsBannerView() {
    if (!m_adsBannerView)
        m_adsBannerView = ui::make<ui::View>();
    return *m_adsBannerView;
}

// The list runs from back to front: the menus and the strip come after the bottom sheet, and the
// floating buttons come last so that the container does not cover them. Running this also creates
// the views that do not exist yet.
void CutoutViews::addToScreen() {
    auto& root = *m_owner->view();
    for (ui::View* child : std::initializer_list<ui::View*>{
             &backgroundView(), &navBar(), &containerView(), &adsBannerView(), &bottomView(),
             &eraserMenuView(), &magicMenu(), &autoMenu(), &smoothMenu(), &mainMenuView(), &bgButton(),
             &previewButton(), &uploadButton(), &sizeTypeButton()})
        root.addSubview(child->sharedAs<ui::View>());
}

// Fits the photo into the bitmap view and gives the canvas views one common frame. Without a
// photo, or with an empty one, nothing is moved. A caller must have sized the bitmap view before,
// as its bounds are the space to fit into.
void CutoutViews::layoutCanvas(const gfx::Image* image, const gfx::AffineTransform& canvasTransform) {
    if (!image)
        return;
    const gfx::Size photo = image->size();
    if (!(photo.width > 0 && photo.height > 0))
        return;
    const double aspect = photo.width / photo.height;
    const gfx::Size bounds = bitmapView().bounds().size;
    // The side that runs out first decides. Bounds of 400 by 600 have a ratio of about 0.67 and a
    // 4000 by 3000 photo one of about 1.33, so the width is filled and the canvas is 400 by 300. A
    // 1000 by 2000 photo has 0.5, so the height is filled and the canvas is 300 by 600.
    gfx::Size fitted = bounds.width / bounds.height < aspect
                           ? gfx::Size{bounds.width, bounds.width / aspect}
                           : gfx::Size{aspect * bounds.height, bounds.height};
    const double scale = foundation::screenScale();
    // Rounds down to a whole device pixel, which keeps the left edge sharp: a margin of 50.25 at
    // scale 2 is 100.5 pixels, cut to 100, so x is 50.
    const double x = std::floor((bounds.width - fitted.width) / 2 * scale) / scale;
    // The menu's height is taken off first, so the photo is centred in the part above the place of
    // the tool menus, whether or not one is showing.
    panelView().setFrame({x, (bounds.height - menuHeight - fitted.height) / 2, fitted.width, fitted.height});
    referenceLineView().setFrame(bitmapView().frame());

    const gfx::Rect canvas{0, 0, fitted.width, fitted.height};
    // The transform comes off while the frames are set and goes back on at the end; a frame set
    // through an active transform would not give the content view its plain canvas size.
    contentView().setTransform(gfx::AffineTransform::identity());
    for (ui::View* canvasView : std::initializer_list<ui::View*>{&contentView(), &previewView(), &bgView(),
                                                                 &imageView(), &gestureView(), &zoomView()})
        canvasView->setFrame(canvas);
    // The mask view lives only as the photo's mask layer, so its frame is its layer's.
    maskView().setFrame(canvas);
    maskView().layer()->setFrame(canvas);
    lassoLayer().setFrame(canvas);
    contentView().setTransform(canvasTransform);

    for (ui::View* menu :
         std::initializer_list<ui::View*>{&eraserMenuView(), &magicMenu(), &autoMenu(), &smoothMenu()})
        menu->setFrame(menuFrame());
}

// Lays out from the outside in: the container's frame gives the bitmap view its bounds, and
// layoutCanvas fits the photo into those. A null photo leaves the canvas as it is while the bars
// are still placed.
void CutoutViews::layoutBottomBars(const gfx::Image* photo, const gfx::AffineTransform& canvasTransform) {
    const double bottom = safeAreaBottom();
    mainMenuView().setFrame(
        {0, screenHeight() - bottom - stripHeight - adsHeight, screenWidth(), stripHeight});
    bottomView().setFrame({0, screenHeight() - bottomBarsHeight(), screenWidth(), bottomBarsHeight()});
    containerView().setFrame(containerFrame());
    bitmapView().setFrame(containerView().bounds());
    layoutCanvas(photo, canvasTransform);
    layoutUploadButton(mainMenuView().selectType());

    // The banner sits just above the bottom safe area, in front of everything.
    auto& banner = adsBannerView();
    banner.setHidden(false);
    foundation::GADManager::addBanner(banner.sharedAs<ui::View>(), m_owner->sharedAs<ui::ViewController>());
    // The screen's view may not have its size yet the first time; it is always the screen's width.
    banner.setBounds({0, 0, screenWidth(), adsHeight});
    banner.setCenter({screenWidth() / 2, screenHeight() - safeAreaBottom() - adsHeight / 2});
    m_owner->view()->bringSubviewToFront(banner);
}

// Flips the backdrop by hand. From then on m_lockBGType makes styleChanged leave the backdrop and
// this button's state alone, even when the system switches between light and dark.
void CutoutViews::bgAction() {
    foundation::EventAnalytics::track(foundation::CutClick{"ChangeBG"});
    auto& button = bgButton();
    button.setSelected(!button.isSelected());
    m_lockBGType = true;
    const bool dark = button.isSelected();
    containerView().setBackgroundColor(backdropPattern(dark));
    uploadButton().setImage(ui::ImageAssets::named(dark ? "cutout_upload" : "cutout_upload_dark"),
                            ui::ControlState::Normal);
}

// Brings the screen in line with the chosen tool. The first group hides the size type button;
// eraser and repair leave it as it is, for toggleSizeTypeButton to control. shape touches neither
// the menus nor the background view, so what the previous tool showed there stays up.
void CutoutViews::showTool(CutoutMenuType type) {
    using T = CutoutMenuType;
    switch (type) {
    case T::precise:
    case T::ai:
    case T::magic:
    case T::auto_:
    case T::smooth:
    case T::lasso:
        sizeTypeButton().setHidden(true);
        helpButton().setHidden(type == T::precise || type == T::ai);
        break;
    case T::eraser:
    case T::repair:
        helpButton().setHidden(false);
        break;
    case T::unknown:
    case T::shape:
        break;
    }
    showToolMenu(type);
    if (type != T::shape)
        bgView().setHidden(type != T::repair);
    layoutUploadButton(type);
}

// Shows at most one menu: the switch picks it, and the loop hides whatever is not picked. Tools
// without a menu, such as lasso, leave shown null, which hides all four.
void CutoutViews::showToolMenu(CutoutMenuType type) {
    using T = CutoutMenuType;
    if (type == T::shape)
        return;
    ui::View* shown = nullptr;
    switch (type) {
    case T::eraser:
    case T::repair:
        shown = &eraserMenuView();
        break;
    case T::magic:
        shown = &magicMenu();
        break;
    case T::auto_:
        shown = &autoMenu();
        break;
    case T::smooth:
        shown = &smoothMenu();
        break;
    default:
        break;
    }
    for (ui::View* menu :
         std::initializer_list<ui::View*>{&eraserMenuView(), &magicMenu(), &autoMenu(), &smoothMenu()})
        menu->setHidden(menu != shown);
    // The area for the lines ends above the open menu, or at the bottom when there is none. Lines
    // already showing are drawn again around the same centre to take the new padding.
    referenceLineView().setPadding({0, 0, shown ? shown->frame().size.height : 0, 0});
    if (referenceLineView().showLine())
        referenceLineView().drawCentreLines(referenceLineView().centerPoint());
}

// Changes the vertical place alone: a gap of 16 and the button's height of 31 above the bottom
// bars, and higher by menuHeight for a tool with a menu. With bars of 150 on a screen of 800, that
// is 603 without a menu.
void CutoutViews::layoutUploadButton(CutoutMenuType type) {
    using T = CutoutMenuType;
    const bool menuShown =
        type == T::eraser || type == T::repair || type == T::magic || type == T::auto_ || type == T::smooth;
    gfx::Rect frame = uploadButton().frame();
    frame.origin.y =
        screenHeight() - adsHeight - safeAreaBottom() - stripHeight - 16 - 31 - (menuShown ? menuHeight : 0);
    uploadButton().setFrame(frame);
}

// Reapplies what does not follow a style change by itself. A backdrop picked through bgAction wins
// over the style, so the container and its button are skipped while the lock is set.
void CutoutViews::styleChanged() {
    applyStyleColors();
    const bool dark = isDarkStyle();
    if (!m_lockBGType) {
        containerView().setBackgroundColor(backdropPattern(dark));
        bgButton().setSelected(dark);
    }
    uploadButton().setImage(ui::ImageAssets::named(dark ? "cutout_upload" : "cutout_upload_dark"),
                            ui::ControlState::Normal);
    // Layer colours are fixed values, so the main colour is resolved again for the new style.
    const gfx::Color main = mainColor(m_owner->traitCollection().userInterfaceStyle);
    touchOffsetIndicatorView().layer()->setBorderColor(main);
    lassoLayer().setStrokeColor(main);
}

// Changes the look of the steps alone: a button without a step to take is muted but not disabled
// here, so the undo and redo handlers must cope with having nothing to do.
void CutoutViews::showStepButtons(const StepHistory::Buttons& buttons) {
    undoButton().imageView()->setTintColor(buttons.undo ? colors::text1() : colors::text2());
    redoButton().imageView()->setTintColor(buttons.redo ? colors::text1() : colors::text2());
    undoLabel().setText(buttons.undoLabel);
    redoLabel().setText(buttons.redoLabel);
}

// Blocks save, undo, redo and the tool strip together; the back button is not touched, so the
// screen can be left in the meantime.
void CutoutViews::setEditingEnabled(bool enabled) {
    saveButton().setEnabled(enabled);
    undoButton().setEnabled(enabled);
    redoButton().setEnabled(enabled);
    mainMenuView().setUserInteractionEnabled(enabled);
}

void CutoutViews::setUndoControlsHidden(bool hidden) {
    for (ui::View* control :
         std::initializer_list<ui::View*>{&undoButton(), &undoLabel(), &redoButton(), &redoLabel()})
        control->setHidden(hidden);
}

// Swapping a layer's contents may be animated by default; without actions the new mask appears at
// once instead of fading in over the photo.
void CutoutViews::showMask(std::shared_ptr<gfx::Image> image) {
    ui::Transaction::withoutActions([&] { maskView().setImage(std::move(image)); });
}

// ---- Size or softness ------------------------------------------------------------------------------------

foundation::BaseButton& CutoutViews::sizeTypeButton() {
    if (!m_sizeTypeButton) {
        m_sizeTypeButton = ui::make<foundation::BaseButton>(ui::Button::Type::Custom);
        m_sizeTypeButton->setBackgroundColor(foundation::ColorUtilities::black1());
        m_sizeTypeButton->layer()->setCornerRadius(8);
        m_sizeTypeButton->setTitleColor(gfx::Color::grey(0.95), ui::ControlState::Normal);
        m_sizeTypeButton->titleLabel()->setFont(sizeTypeFont());
        // The first place is above the upload button: 16 and 31 step over that button, 8 is the
        // gap, and the last term is this button's own height. toggleSizeTypeButton later moves it
        // above the tool menu.
        layoutSizeTypeButton(foundation::LanguageUtil::stringWithKey("degree"), "cutout_degree_tip", 36, 8, 8,
                             barsTop() - 16 - 31 - 8 - kSizeTypeHeight);
        m_sizeTypeButton->setHidden(true);
        onTap(*m_sizeTypeButton, m_handlers.changeSizeType);
    }
    return *m_sizeTypeButton;
}

// The title sits after the icon; the button is as wide as both with the given padding on the right.
void CutoutViews::layoutSizeTypeButton(const std::string& title, const char* image, double titleX,
                                       double imageX, double rightPadding, double y) {
    // Uses the member directly, as sizeTypeButton calls this while it is still setting the button
    // up; the button must exist by then.
    auto& button = *m_sizeTypeButton;
    const double w = titleWidth(title);
    button.setTitle(title, ui::ControlState::Normal);
    button.setImage(ui::ImageAssets::named(image), ui::ControlState::Normal);
    // One more than the measured width leaves room for rounding. A title 50 wide with titleX 36
    // and rightPadding 8 spans 36 to 87, and the button is 95 wide; with imageX 8 the icon ends at
    // 32, 4 before the title.
    button.setTitleRect(gfx::Rect{titleX, 14, w + 1, 16});
    button.setImageRect(gfx::Rect{imageX, 10, 24, 24});
    button.setFrame({foundation::screenWidth() / 2, y, w + 1 + titleX + rightPadding, kSizeTypeHeight});
}

// Puts the button 8 above the tool menu and flips its visibility, so one call shows it and the
// next hides it, unless showTool has hidden it in between. Title, icon and width are laid out anew
// on both calls, since the two titles may differ in length.
void CutoutViews::toggleSizeTypeButton(bool isSize) {
    auto& button = sizeTypeButton();
    const double y = barsTop() - menuHeight - 8 - kSizeTypeHeight;
    // The button offers the kind the column does not show.
    if (isSize)
        layoutSizeTypeButton(foundation::LanguageUtil::stringWithKey("degree"), "cutout_degree_tip", 36, 8, 8,
                             y);
    else
        layoutSizeTypeButton(foundation::LanguageUtil::stringWithKey("size"), "cutout_size_tip", 46, 18, 19,
                             y);
    button.setHidden(!button.isHidden());
}

} // namespace cutout
