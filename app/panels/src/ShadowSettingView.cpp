/*
 * Drives the panel that edits a layer's shadow. A tab row chooses which control fills the shared
 * container: a colour row, an opacity slider, a blur slider or the move tips. Controls are built
 * the first time their tab is shown, then hidden and reused; the panel holds them weakly. Changes
 * go straight to the delegate layer, which is looked up again at every use. The flags isMoving and
 * is3DMove decide whether a drag moves the shadow and in which way. Attach the layer with
 * setDelegateView before loadDefaultSetting, which reads the layer's values and picks the starting
 * tab.
 */
#include <panels/ShadowSettingView.h>

#include <panels/EditBarItemView.h>
#include <panels/EditBarView.h>
#include <panels/ShadowColorsView.h>
#include <panels/ShadowSettingDelegate.h>

#include <help/MoveTipsView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/SliderWithValueView.h>

#include <ui/Constraint.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/PanGestureRecognizer.h>

#include <gfx/Image.h>

namespace panels {

namespace {

constexpr double kTabImageHeight = 24;
constexpr double kSliderMargin = 32;
// Slider default that showBlurSetting uses while no layer is attached.
constexpr double kDefaultBlur = 0.5;
// Tabs after the colour tab: degree, blur, move and 3D move.
constexpr std::size_t kDegreeTab = 1;
// Must match the number of items that setupUI puts in the bar, because setOtherTabsEnabled loops
// up to it.
constexpr std::size_t kTabCount = 5;

std::string localized(const char* key) {
    return foundation::LanguageUtil::stringWithKey(key);
}

// `control` fills the container's width less `margin` on each side, `height` tall, centred vertically.
void pinCentred(ui::View& container, const std::shared_ptr<ui::View>& control, double margin, double height) {
    control->setTranslatesAutoresizingMaskIntoConstraints(false);
    container.addSubview(control);
    // The right constant is negative because it is measured from the container's right edge: with
    // margin 32 in a container 390 wide, the control runs from 32 to 358.
    ui::Constraint::activate({control->leftAnchor().constraintEqualTo(container.leftAnchor(), margin),
                              control->rightAnchor().constraintEqualTo(container.rightAnchor(), -margin),
                              control->centerYAnchor().constraintEqualTo(container.centerYAnchor()),
                              control->heightAnchor().constraintEqualToConstant(height)});
}

} // namespace

// The tile's action moves the highlight first and then runs `onTap`, so the callbacks passed in
// only have to show their control.
EditBarItem ShadowSettingView::makeItem(const char* titleKey, const char* image, bool templateImage,
                                        std::function<void(ShadowSettingView&)> onTap) {
    EditBarItem item;
    item.title = localized(titleKey);
    item.image = ui::ImageAssets::named(image);
    // A template image takes its colour from the tint instead of its own pixels; of the five tabs
    // only the 3D move asks for it.
    if (item.image && templateImage)
        item.image = item.image->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate);
    item.normalColor = foundation::ColorUtilities::text1();
    item.disableColor = gfx::Color::rgb(0.6, 0.6, 0.6);
    item.selectedColor = foundation::ColorUtilities::mainColor();
    // The panel stores these items itself, so a strong capture here would form a cycle and keep it
    // alive.
    item.action = [weak = weakAs<ShadowSettingView>(), onTap = std::move(onTap)](EditBarItemView& tile) {
        auto self = weak.lock();
        if (!self)
            return;
        self->setSelectedItem(tile.sharedAs<EditBarItemView>());
        onTap(*self);
    };
    return item;
}

void ShadowSettingView::setupUI() {
    XibView::setupUI();
    if (titleLabel)
        titleLabel->setText(localized("shadow"));
    colorSettingItem =
        makeItem("color", "edit_shadow_color", false, [](auto& self) { self.showColorSetting(); });
    // The degree is the shadow's opacity; "degree" itself reads as the eraser's edge softness.
    degreeSettingItem =
        makeItem("shadow_opacity", "edit_shadow_degree", false, [](auto& self) { self.showDegreeSetting(); });
    blurSettingItem =
        makeItem("text_blur", "edit_shadow_blur", false, [](auto& self) { self.showBlurSetting(); });
    moveSettingItem = makeItem("text_move", "edit_shadow_move", false, [](auto& self) {
        self.is3DMove = false;
        self.showMoveSetting(localized("text_shadow_move_guid"));
    });
    move3DSettingItem = makeItem("text_3d_move", "edit_shadow_3d", true, [](auto& self) {
        self.is3DMove = true;
        self.showMoveSetting(localized("text_shadow_3d_move_guid"));
    });
    // The tiles have to be in place before tab(0) is read below; without a bar, tab() gives null
    // and nothing is highlighted.
    if (barView) {
        barView->imageHeight = kTabImageHeight;
        barView->editItems = std::vector<EditBarItem>{colorSettingItem, degreeSettingItem, blurSettingItem,
                                                      moveSettingItem, move3DSettingItem};
        barView->reloadItems();
    }
    // No tap happens on opening, so the control and the highlight, which a tile's action would set
    // together, are set one by one.
    showColorSetting();
    setSelectedItem(tab(0));
    // The recognizer stays on the panel for good; gestureRecognizerShouldBegin and handlePan keep
    // it idle unless a move tab is open.
    addGestureRecognizer(
        ui::make<ui::PanGestureRecognizer>([weak = weakAs<ShadowSettingView>()](auto& recognizer) {
            if (auto self = weak.lock())
                self->handlePan(static_cast<ui::PanGestureRecognizer&>(recognizer));
        }));
}

// Gives null when the bar is missing or the index is past its tiles; callers pass that on or skip
// it.
std::shared_ptr<EditBarItemView> ShadowSettingView::tab(std::size_t index) const {
    if (!barView || index >= barView->editBarItems.size())
        return nullptr;
    return barView->editBarItems[index];
}

// The old tile is cleared before the new one is set, so choosing the same tile again leaves it
// selected. A null item just clears the selection.
void ShadowSettingView::setSelectedItem(const std::shared_ptr<EditBarItemView>& item) {
    if (auto previous = m_selectedItem.lock())
        previous->setIsSelected(false);
    m_selectedItem = item;
    if (item)
        item->setIsSelected(true);
}

// Covers tabs 1 to 4. The colour tab is left out so that the user can still pick a colour, which
// is what enables the others again.
void ShadowSettingView::setOtherTabsEnabled(bool enabled) {
    for (std::size_t i = kDegreeTab; i < kTabCount; ++i)
        if (auto tile = tab(i))
            tile->setUserInteractionEnabled(enabled);
}

// Hides the other controls but does not unhide `shown`; the caller does that once the control
// exists. A null `shown`, as on a tab's first use, hides every control built so far. The
// removeColorPicker callback runs on each switch, including one to the colour tab.
void ShadowSettingView::showOnly(const ui::View* shown, bool moving) {
    const std::shared_ptr<ui::View> controls[] = {colorsView.lock(), degreeView.lock(), blurView.lock(),
                                                  moveTipsView.lock()};
    for (const auto& control : controls)
        if (control && control.get() != shown)
            control->setHidden(true);
    isMoving = moving;
    if (removeColorPicker)
        removeColorPicker();
}

void ShadowSettingView::showColorSetting() {
    auto colors = colorsView.lock();
    showOnly(colors.get(), false);
    // Only a weak reference is stored below, so the container's hold on its subview is what keeps
    // the row alive after this call. Without a container nothing is built.
    if (!colors && containerView) {
        colors = ui::make<ShadowColorsView>();
        std::weak_ptr<ShadowSettingView> weak = weakAs<ShadowSettingView>();
        // The row's callbacks are relayed instead of copied: the panel's own callback is read when
        // the row fires, so one that is set later still works. The weak capture avoids a cycle
        // through the container.
        colors->removeColorPicker = [weak] {
            if (auto self = weak.lock(); self && self->removeColorPicker)
                self->removeColorPicker();
        };
        colors->hasSelectedColor = [weak](const std::optional<ColorModel>& model) {
            if (auto self = weak.lock())
                self->colorSelected(model);
        };
        colors->shouldShowColorPicker = [weak] {
            if (auto self = weak.lock(); self && self->shouldShowColorPicker)
                self->shouldShowColorPicker(*self);
        };
        pinCentred(*containerView, colors, 0, kControlHeight);
        colorsView = colors;
    }
    if (colors)
        colors->setHidden(false);
}

// Requires a non-null containerView, which both callers check first. The caller stores the result
// in its own weak member.
std::shared_ptr<foundation::SliderWithValueView>
ShadowSettingView::makeSlider(std::function<void(double)> onValue) {
    auto slider = ui::make<foundation::SliderWithValueView>();
    slider->setValueChanged(std::move(onValue));
    pinCentred(*containerView, slider, kSliderMargin, kControlHeight);
    return slider;
}

void ShadowSettingView::showDegreeSetting() {
    auto degree = degreeView.lock();
    showOnly(degree.get(), false);
    std::weak_ptr<ShadowSettingView> weak = weakAs<ShadowSettingView>();
    if (!degree && containerView) {
        // The delegate is looked up at each change, so the slider built once keeps working after
        // another layer is attached.
        degree = makeSlider([weak](double value) {
            auto self = weak.lock();
            if (auto layer = self ? self->delegate.lock() : nullptr)
                layer->setShadowDegree(self.get(), value);
        });
        degreeView = degree;
    }
    if (!degree)
        return;
    auto layer = delegate.lock();
    // Read from the layer at every showing, not just when the slider is built, since the layer may
    // have changed in between. The default is set before reset().
    degree->setDefaultValue(layer ? std::optional<double>(layer->shadowDegree(this)) : std::nullopt);
    degree->reset();
    degree->setHidden(false);
}

// Works like showDegreeSetting, but falls back to kDefaultBlur instead of an empty default when
// there is no layer.
void ShadowSettingView::showBlurSetting() {
    auto blur = blurView.lock();
    showOnly(blur.get(), false);
    std::weak_ptr<ShadowSettingView> weak = weakAs<ShadowSettingView>();
    if (!blur && containerView) {
        blur = makeSlider([weak](double value) {
            auto self = weak.lock();
            if (auto layer = self ? self->delegate.lock() : nullptr)
                layer->setShadowBlur(self.get(), value);
        });
        blurView = blur;
    }
    if (!blur)
        return;
    auto layer = delegate.lock();
    blur->setDefaultValue(layer ? layer->shadowBlur(this) : kDefaultBlur);
    blur->reset();
    blur->setHidden(false);
}

// Both move tabs share one tips view and differ only in the title and in is3DMove, which the tab's
// action sets before calling this. Passing true to showOnly is what turns dragging on.
void ShadowSettingView::showMoveSetting(const std::string& title) {
    auto tips = moveTipsView.lock();
    showOnly(tips.get(), true);
    if (!tips && containerView) {
        tips = ui::make<help::MoveTipsView>();
        tips->setTranslatesAutoresizingMaskIntoConstraints(false);
        containerView->addSubview(tips);
        ui::Constraint::activate({tips->leftAnchor().constraintEqualTo(containerView->leftAnchor()),
                                  tips->rightAnchor().constraintEqualTo(containerView->rightAnchor()),
                                  tips->topAnchor().constraintEqualTo(containerView->topAnchor()),
                                  tips->bottomAnchor().constraintEqualTo(containerView->bottomAnchor())});
        moveTipsView = tips;
    }
    if (!tips)
        return;
    tips->setTitle(title);
    tips->setHidden(false);
}

// Brings the controls already built in line with the layer, then handles three cases. No colour:
// the layer is given the row's default and the opacity tab opens. Clear colour: the colour tab
// opens and the others are disabled. Any other colour: the open tab stays and all tabs are enabled
// if the colour row exists.
void ShadowSettingView::loadDefaultSetting() {
    auto layer = delegate.lock();
    const std::optional<gfx::Color> color = layer ? layer->shadowColor(this) : std::nullopt;
    auto colors = colorsView.lock();
    // A layer without a colour gets black in the row here, and the branch for that case below
    // hands the row's default on to the layer, so this must run first.
    if (colors)
        colors->setDefaultColor(color ? *color : foundation::ColorUtilities::fromHex("#000000"));
    if (auto degree = degreeView.lock()) {
        degree->setDefaultValue(layer ? std::optional<double>(layer->shadowDegree(this)) : std::nullopt);
        degree->reset();
    }
    if (auto blur = blurView.lock()) {
        blur->setDefaultValue(layer ? layer->shadowBlur(this) : 0);
        blur->reset();
    }
    if (color && *color == gfx::Color::clear()) {
        setSelectedItem(tab(0));
        showColorSetting();
    } else if (!color) {
        // A layer that never had a shadow gets the default one at once, and the strength to tune it.
        ui::View::performWithoutAnimation([this] { showDegreeSetting(); });
        if (layer)
            layer->setShadowColor(this, colors ? colors->defaultColor() : std::nullopt);
        setSelectedItem(tab(kDegreeTab));
    }
    // Read after the branches above, from the row and not the layer. Without a row there is no
    // colour to go by, and tabs 1 to 4 are disabled.
    const auto shown = colors ? colors->defaultColor() : std::nullopt;
    setOtherTabsEnabled(shown && *shown != gfx::Color::clear());
}

// Accepts only a view that also implements ShadowSettingDelegate; otherwise it returns false and
// keeps the previous delegate. The controls are not refreshed here, which is the job of
// loadDefaultSetting.
bool ShadowSettingView::setDelegateView(const std::shared_ptr<ui::View>& layerView) {
    auto layer = std::dynamic_pointer_cast<ShadowSettingDelegate>(layerView);
    if (!layer)
        return false;
    delegate = layer;
    return true;
}

// With several hex values only the first is used: {"#FF0000", "#00FF00"} gives red. A model
// without hex values makes the shadow clear but keeps the other tabs enabled, while no model at
// all makes it clear and disables them.
void ShadowSettingView::colorSelected(const std::optional<ColorModel>& model) {
    auto layer = delegate.lock();
    if (model && model->hexs && !model->hexs->empty()) {
        if (layer)
            layer->setShadowColor(this, foundation::ColorUtilities::fromHex(model->hexs->front()));
        setOtherTabsEnabled(true);
        return;
    }
    if (layer)
        layer->setShadowColor(this, gfx::Color::clear());
    setOtherTabsEnabled(model.has_value());
}

// Passes the colour to both the row and the layer, even when it is empty, and enables the other
// tabs in either case.
void ShadowSettingView::setColorFromPicker(std::optional<gfx::Color> color) {
    m_colorFromPicker = color;
    if (auto colors = colorsView.lock())
        colors->setColorFromPicker(color);
    if (auto layer = delegate.lock())
        layer->setShadowColor(this, color);
    setOtherTabsEnabled(true);
}

void ShadowSettingView::handlePan(ui::PanGestureRecognizer& recognizer) {
    if (!isMoving)
        return;
    const gfx::Point step = recognizer.translation(this);
    if (auto layer = delegate.lock()) {
        if (is3DMove)
            layer->moveShadow3D(this, step.x, step.y);
        else
            layer->moveShadow(this, step.x, step.y);
    }
    // The translation adds up from the start of the drag, so it is zeroed after each step. A
    // finger at 10 and then 25 points gives steps of 10 and 15; without this line they would be 10
    // and 25, moving the shadow 35.
    recognizer.setTranslation({0, 0}, this);
}

// While a move tab is open the panel claims touches outside its own bounds too, so a drag that
// starts beyond the sheet reaches its pan recognizer. Touches inside still find the buttons and
// tabs as usual.
ui::View* ShadowSettingView::hitTest(gfx::Point point, const ui::Event* event) {
    if (isMoving && !bounds().contains(point))
        return this;
    return XibView::hitTest(point, event);
}

bool ShadowSettingView::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) {
    return isMoving && XibView::gestureRecognizerShouldBegin(recognizer);
}

void ShadowSettingView::handleCancelButtonClick(ui::Button&) {
    // Holds the panel until the method returns, because dismissSetting may drop the last other
    // reference to it. The false passed on means cancelled.
    auto self = sharedAs<ShadowSettingView>();
    if (dismissSetting)
        dismissSetting(*this, false);
}

void ShadowSettingView::handleConfirmButtonClick(ui::Button&) {
    // Keeps the panel alive through the callback, as in the cancel handler; true means confirmed.
    auto self = sharedAs<ShadowSettingView>();
    if (dismissSetting)
        dismissSetting(*this, true);
}

} // namespace panels
