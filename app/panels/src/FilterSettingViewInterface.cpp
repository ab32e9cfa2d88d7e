/*
 * Builds the view tree of the filter and adjust sheet in code and hands its pieces to the panel
 * that owns it. The builder creates the root, fills its pointers, nests the views and then, when
 * the owner is a FilterSettingView, copies the pieces into the panel's fields and connects the
 * button events to its handlers. Frames are computed by the root on each layout pass, except for
 * the two collection strips, which hang on constraints so that their vertical centre can be moved
 * later. The layout code uses the root's pointers unchecked, so they must all be set before the
 * first pass.
 */
#include "FilterSettingViewInterface.h"

#include <panels/FilterSettingView.h>

#include <foundation/AdjustSliderView.h>
#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/LanguageUtil.h>
#include <foundation/SliderWithValueView.h>

#include <components/CornerRadiusView.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/View.h>

#include <algorithm>

namespace panels {

namespace {

// Used only for the initial frame; the layout pass works from the bounds the sheet really has.
constexpr double kSheetHeight = 240;
// Taken from the panel class so that the panel and this layout agree on the height of the clear
// band above the body.
constexpr double kTopInsert = FilterSettingView::topInsert;
constexpr double kRowHeight = 44;
constexpr double kButtonSide = 44;
constexpr double kButtonMargin = 8;
constexpr double kTabWidth = 80;
constexpr double kCompareSide = 40;
constexpr double kSideMargin = 16;
constexpr gfx::Size kResetSize{76, 32};
constexpr double kFilterStripHeight = 76;
constexpr double kAdjustStripHeight = 52;
constexpr double kSliderTop = 8;
constexpr double kSliderHeight = 36;

// Root view that keeps a pointer to each piece it lays out by hand. The pointers start out null
// and the builder fills them, so a piece added here must also be created there, or layoutSubviews
// would dereference null.
class FilterSheetContent : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::View> body;
    std::shared_ptr<ui::Button> compare;
    std::shared_ptr<CornerRadiusView> reset;
    std::shared_ptr<ui::Label> resetTitle;
    std::shared_ptr<ui::Button> resetButton;
    std::shared_ptr<ui::Button> cancelButton;
    std::shared_ptr<ui::Button> confirmButton;
    std::shared_ptr<ui::View> tabs;
    std::shared_ptr<ui::Button> filterTab;
    std::shared_ptr<ui::Button> adjustTab;
    std::shared_ptr<ui::View> filterContainer;
    std::shared_ptr<ui::View> adjustContainer;
    std::shared_ptr<foundation::SliderWithValueView> filterSlider;
    std::shared_ptr<foundation::AdjustSliderView> adjustSlider;

protected:
    // Places everything from the current width, so the sheet follows a resize. Compare, reset and
    // body are in root coordinates, the button row and containers in those of body, and the
    // sliders in those of their container.
    void layoutSubviews() override {
        View::layoutSubviews();
        const double width = bounds().size.width;
        // A sheet shorter than the top band gets an empty body instead of a negative height.
        const double bodyHeight = std::max(0.0, bounds().size.height - kTopInsert);
        // Measured from the right edge: at a width of 390 the button starts at 390 - 16 - 40 =
        // 334. Its vertical position centres it in the top band.
        compare->setFrame({width - kSideMargin - kCompareSide, (kTopInsert - kCompareSide) / 2, kCompareSide,
                           kCompareSide});
        reset->setFrame(
            {kSideMargin, (kTopInsert - kResetSize.height) / 2, kResetSize.width, kResetSize.height});
        resetTitle->setFrame({{0, 0}, kResetSize});
        resetButton->setFrame({{0, 0}, kResetSize});
        body->setFrame({0, kTopInsert, width, bodyHeight});

        // Row and buttons are both 44 high, so this is 0 now; the formula keeps the buttons
        // centred if either size changes.
        const double buttonY = (kRowHeight - kButtonSide) / 2;
        cancelButton->setFrame({kButtonMargin, buttonY, kButtonSide, kButtonSide});
        confirmButton->setFrame({width - kButtonMargin - kButtonSide, buttonY, kButtonSide, kButtonSide});
        // Centres the pair of tabs: at a width of 390 it starts at (390 - 160) / 2 = 115 and ends
        // at 275.
        tabs->setFrame({(width - 2 * kTabWidth) / 2, 0, 2 * kTabWidth, kRowHeight});
        filterTab->setFrame({0, 0, kTabWidth, kRowHeight});
        adjustTab->setFrame({kTabWidth, 0, kTabWidth, kRowHeight});

        // Both containers get the same area under the button row, so they cover each other and
        // only one should be visible at a time. The clamp again prevents a negative height.
        const gfx::Rect tab{0, kRowHeight, width, std::max(0.0, bodyHeight - kRowHeight)};
        filterContainer->setFrame(tab);
        adjustContainer->setFrame(tab);
        // One rectangle serves both sliders, since each lies at the same place in its own
        // container. At a width of 390 it is 358 wide and runs from 8 to 44 below the container's
        // top.
        const gfx::Rect slider{kSideMargin, kSliderTop, std::max(0.0, width - 2 * kSideMargin),
                               kSliderHeight};
        filterSlider->setFrame(slider);
        adjustSlider->setFrame(slider);
    }
};

// The button carries an image but no title, so the accessibility label is the only text it offers.
std::shared_ptr<ui::Button> iconButton(const char* image, const char* label) {
    auto button = ui::make<ui::Button>();
    button->setImage(ui::ImageAssets::named(image), ui::ControlState::Normal);
    button->setAccessibilityLabel(label);
    return button;
}

// Only the font is set, not a title, so the tab shows no text until one is assigned.
std::shared_ptr<ui::Button> tabButton(const char* identifier) {
    auto button = ui::make<ui::Button>();
    button->titleLabel()->setFont(gfx::Font::systemFont(15, gfx::Font::Weight::Semibold));
    button->setAccessibilityIdentifier(identifier);
    return button;
}

// A strip filling its tab's width, `height` tall, centred vertically; answers the centre constraint,
// whose constant moves the strip down.
std::shared_ptr<ui::Constraint> placeStrip(ui::View& container,
                                           const std::shared_ptr<ui::CollectionView>& strip, double height) {
    // The strip has to be in the container before the constraints are activated, because anchors
    // can only be related between views of one hierarchy.
    container.addSubview(strip);
    // Otherwise the strip's own frame would be turned into constraints that conflict with the ones
    // activated below.
    strip->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto centre = strip->centerYAnchor().constraintEqualTo(container.centerYAnchor());
    ui::Constraint::activate({strip->leftAnchor().constraintEqualTo(container.leftAnchor()),
                              strip->rightAnchor().constraintEqualTo(container.rightAnchor()),
                              strip->heightAnchor().constraintEqualToConstant(height), centre});
    return centre;
}

// The strip starts with an empty frame because placeStrip gives it its size. No data source or
// cell type is set here, so it stays empty until the panel supplies them.
std::shared_ptr<ui::CollectionView> makeStrip(const char* identifier) {
    auto layout = ui::make<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    auto strip = ui::make<ui::CollectionView>(gfx::Rect{}, layout);
    strip->setBackgroundColor(gfx::Color::clear());
    strip->setShowsHorizontalScrollIndicator(false);
    strip->setAccessibilityIdentifier(identifier);
    return strip;
}

} // namespace

// Returns the root as the single top-level object. An owner that is null or of another type still
// gets the complete view tree, but no fields are filled and no button has a target.
std::vector<std::shared_ptr<ui::Object>> filterSettingViewInterface(ui::Object* owner) {
    auto root = ui::make<FilterSheetContent>(gfx::Rect{0, 0, 390, kSheetHeight});
    root->setBackgroundColor(gfx::Color::clear());

    root->compare = iconButton("enhancer_compare", "compare");
    // Compare and reset both start hidden, so the top band looks empty until they are shown.
    root->compare->setHidden(true);
    root->reset = ui::make<CornerRadiusView>();
    // Half of the height of 32 gives a radius of 16, which rounds the ends into full half circles.
    root->reset->setCornerRadius(kResetSize.height / 2);
    root->reset->setBackgroundColor(foundation::ColorUtilities::background1());
    root->reset->setHidden(true);
    root->resetTitle = ui::make<ui::Label>();
    root->resetTitle->setText(foundation::LanguageUtil::stringWithKey("reset"));
    root->resetTitle->setFont(gfx::Font::systemFont(13, gfx::Font::Weight::Medium));
    root->resetTitle->setTextColor(foundation::ColorUtilities::text1());
    root->resetTitle->setTextAlignment(gfx::TextAlignment::Center);
    root->resetButton = ui::make<ui::Button>();
    root->resetButton->setAccessibilityLabel("reset");
    // The title goes in first so that the button, which covers the same area, lies on top and
    // receives the touches.
    root->reset->addSubview(root->resetTitle);
    root->reset->addSubview(root->resetButton);

    root->body = ui::make<ui::View>();
    root->body->setBackgroundColor(foundation::ColorUtilities::background1());
    root->cancelButton = foundation::ExitMark::makeButton("edit_panel_cancel", "cancel");
    root->confirmButton = foundation::ExitMark::makeButton("edit_panel_confirm", "confirm");
    root->tabs = ui::make<ui::View>();
    root->filterTab = tabButton("filter tab");
    root->adjustTab = tabButton("adjust tab");
    root->tabs->addSubview(root->filterTab);
    root->tabs->addSubview(root->adjustTab);

    root->filterContainer = ui::make<ui::View>();
    root->adjustContainer = ui::make<ui::View>();
    // The strips are locals rather than members of the root because its layout pass must not set
    // their frames; the constraints do that.
    auto filterStrip = makeStrip("filter strip");
    auto adjustStrip = makeStrip("adjust strip");
    // The centre constraints are kept so that the panel can shift a strip, for instance to make
    // room for the slider in the upper part of the same container.
    auto filterCentre = placeStrip(*root->filterContainer, filterStrip, kFilterStripHeight);
    auto adjustCentre = placeStrip(*root->adjustContainer, adjustStrip, kAdjustStripHeight);
    root->filterSlider = ui::make<foundation::SliderWithValueView>();
    // Each slider starts hidden and is added after its strip, so it is drawn above the strip where
    // the two overlap.
    root->filterSlider->setHidden(true);
    root->filterSlider->setAccessibilityIdentifier("intensity slider");
    root->filterContainer->addSubview(root->filterSlider);
    root->adjustSlider = ui::make<foundation::AdjustSliderView>();
    root->adjustSlider->setHidden(true);
    root->adjustSlider->setAccessibilityIdentifier("adjust slider");
    root->adjustContainer->addSubview(root->adjustSlider);

    for (const auto& view :
         std::vector<std::shared_ptr<ui::View>>{root->cancelButton, root->confirmButton, root->tabs,
                                                root->filterContainer, root->adjustContainer})
        root->body->addSubview(view);
    // The body comes first so that compare and reset are in front of it.
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>{root->body, root->compare, root->reset})
        root->addSubview(view);

    // The panel receives the same objects that the root lays out, so a change made through a panel
    // field shows up directly in this tree.
    if (auto* panel = dynamic_cast<FilterSettingView*>(owner)) {
        panel->resetLabel = root->resetTitle;
        panel->filterCollectionView = filterStrip;
        panel->filterCenterYConstraint = filterCentre;
        panel->filterSliderView = root->filterSlider;
        panel->filterContainerView = root->filterContainer;
        panel->adjustCollectionView = adjustStrip;
        panel->adjustSliderView = root->adjustSlider;
        panel->adjustContainerView = root->adjustContainer;
        panel->adjustCenterConstraint = adjustCentre;
        panel->compareButton = root->compare;
        panel->resetContainer = root->reset;
        // This is the holder of the two tab buttons only; cancel and confirm sit beside it in the
        // body.
        panel->buttonContainer = root->tabs;
        panel->adjustButton = root->adjustTab;
        panel->filterButton = root->filterTab;
        root->filterTab->addTarget(*panel, &FilterSettingView::filterButtonClick,
                                   ui::ControlEvent::TouchUpInside);
        root->adjustTab->addTarget(*panel, &FilterSettingView::adjustButtonClick,
                                   ui::ControlEvent::TouchUpInside);
        // The target goes on the button inside the reset container, since the container itself is
        // only the rounded background.
        root->resetButton->addTarget(*panel, &FilterSettingView::clearAdjust,
                                     ui::ControlEvent::TouchUpInside);
        root->cancelButton->addTarget(*panel, &FilterSettingView::handleCancelButtonClick,
                                      ui::ControlEvent::TouchUpInside);
        root->confirmButton->addTarget(*panel, &FilterSettingView::handleConfirmButtonClick,
                                       ui::ControlEvent::TouchUpInside);
        // Compare works while it is held: the press starts it and the end of the touch stops it.
        root->compare->addTarget(*panel, &FilterSettingView::compareButtonTouchDown,
                                 ui::ControlEvent::TouchDown);
        // A touch can end inside, outside or by cancellation. All three must reach the handler, or
        // the panel would never hear that the press is over.
        root->compare->addTarget(*panel, &FilterSettingView::compareButtonTouchFinished,
                                 ui::ControlEvent::TouchUpInside | ui::ControlEvent::TouchUpOutside |
                                     ui::ControlEvent::TouchCancel);
    }
    return {root};
}

} // namespace panels
