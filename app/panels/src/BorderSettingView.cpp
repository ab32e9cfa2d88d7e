/*
 * Runs the outline panel: one row of colour swatches, one row of border styles and a width slider,
 * with choices passed at once to the edited layer through a weakly held BorderSettingDelegate.
 * loadDefaultSetting reads the layer's border into the panel; chooseStyle, chooseSwatch,
 * setColorFromPicker and sliderValueChanged write in the other direction. The selection is kept
 * twice, as the copy m_selectedStyle and as its entry in outlineStyles, and the update methods
 * write both. colors has to match the selected style before reloadAndSelect redraws the rows and
 * centres the choice. The delegate must be set before loadDefaultSetting, which otherwise shows
 * the state for no layer.
 */
#include <panels/BorderSettingView.h>

#include <panels/BorderColorCell.h>
#include <panels/BorderSettingDelegate.h>
#include <panels/BorderStyleCell.h>
#include <panels/RgbHexString.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ImageUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewCompositionalLayout.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/Slider.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>

#include <gfx/Image.h>

#include <algorithm>
#include <string>

namespace panels {

namespace {

constexpr const char* kColorCell = "kColorCell";
constexpr const char* kStyleCell = "kStyleCell";
constexpr const char* kHeaderKind = "UICollectionElementKindSectionHeader";
constexpr const char* kIdlePickerHex = "#EBEBEB";
constexpr const char* kWhiteHex = "#FFFFFF";
constexpr gfx::Size kThumbSize{24, 24};
constexpr double kMaximumTrackGrey = 0.81;
constexpr double kStyleBackgroundGrey = 0.92;
constexpr double kSelectedStyleBorder = 2;
// Icons on swatches brighter than this are drawn dark.
constexpr double kBrightSwatch = 0.6;
// The slider takes touches this far outside itself.
constexpr double kSliderTouchMargin = 10;

// Layout of the two rows.
constexpr double kSectionInset = 12;
constexpr double kHeaderHeight = 16;
constexpr double kHeaderLeading = 4;
// With kSwatchInset taken off both sides, 34 - 2 * 2 leaves a swatch 30 wide, as wide as it is
// high.
constexpr double kSwatchGroupWidth = 34;
constexpr double kSwatchGroupHeight = 30;
// Used while the style offers no colours; the style row then sits 30 - 8 = 22 higher.
constexpr double kEmptySwatchGroupHeight = 8;
constexpr double kSwatchInset = 2;
constexpr double kStyleRowHeight = 54;
constexpr double kStyleStart = 4;
constexpr double kNoneStyleWidth = 40;
constexpr double kStyleGap = 4;
constexpr gfx::Size kSeparatorSize{1, 14};
constexpr double kSeparatorTop = 20;
constexpr double kSeparatorShift = 2;
constexpr double kStyleWidth = 72;
constexpr double kWideStyleGap = 8;

// Takes the strongest channel, not a perceived luminance: pure blue (0, 0, 1) gives 1 and counts
// as bright.
double brightness(const gfx::Color& color) {
    const auto c = color.components();
    return std::max({c.red, c.green, c.blue});
}

std::vector<gfx::Color> colorsOf(const std::optional<std::vector<std::string>>& hexes) {
    std::vector<gfx::Color> result;
    if (hexes)
        for (const auto& hex : *hexes)
            result.push_back(foundation::ColorUtilities::fromHex(hex));
    return result;
}

// The style row's frames, placed by hand: the narrow none entry, the separator, then the wide entries.
std::vector<gfx::Rect> styleFrames(std::size_t count, double* width) {
    std::vector<gfx::Rect> frames;
    // With four entries the frames start at x = 4, 50, 55 and 135, and the width comes out as 215,
    // because the gap after the last entry (135 + 72 + 8) is counted too.
    double x = kStyleStart;
    for (std::size_t i = 0; i < count; ++i) {
        gfx::Rect frame;
        if (i == 0) {
            frame = {x, 0, kNoneStyleWidth, kStyleRowHeight};
            x = frame.maxX() + kStyleGap;
        } else if (i == 1) {
            frame = {x + kSeparatorShift, kSeparatorTop, kSeparatorSize.width, kSeparatorSize.height};
            x = frame.maxX() + kStyleGap;
        } else {
            frame = {x, 0, kStyleWidth, kStyleRowHeight};
            x = frame.maxX() + kWideStyleGap;
        }
        frames.push_back(frame);
    }
    // buildLayout needs the width alone to size the group, while the group's own callback passes
    // null and uses the frames.
    if (width)
        *width = x;
    return frames;
}

// The entry stands for the selection's style (an entry without one for no selection).
bool hasSelectedStyle(const BorderSettingStyle& entry, const std::optional<BorderSettingStyle>& selected) {
    if (!selected)
        return !entry.borderStyle;
    // Colours and width are left out of the test, so the entry is still found while an update has
    // changed only one of the two copies.
    return entry.borderStyle == selected->borderStyle;
}

} // namespace

void BorderSettingView::setupUI() {
    XibView::setupUI();
    if (titleLabel)
        titleLabel->setText(foundation::LanguageUtil::stringWithKey("outline"));
    if (sliderView) {
        sliderView->setMinimumTrackTintColor(foundation::ColorUtilities::mainColor());
        sliderView->setMaximumTrackTintColor(
            gfx::Color::rgb(kMaximumTrackGrey, kMaximumTrackGrey, kMaximumTrackGrey));
        const auto thumb = ui::ImageAssets::named("edit_slider_thumb");
        sliderView->setThumbImage(
            thumb ? foundation::ImageUtilities::resized(*thumb, kThumbSize, foundation::screenScale())
                  : nullptr,
            ui::ControlState::Normal);
    }
    updateValueLabel();
    loadData();
    buildLayout();
}

// A missing or unreadable file leaves dataSource as it was. If it has no value, colorsFor returns
// an empty list and the swatch row shrinks to its empty height.
void BorderSettingView::loadData() {
    const auto file = core::Bundle::main().path("border_color", "json");
    if (!file)
        return;
    auto lists = BorderColorModel::load(*file);
    if (!lists) {
        core::Logger::log(core::LogLevel::Debug, lists.error().message, __FILE__, "loadData()", __LINE__);
        return;
    }
    dataSource = std::move(*lists);
}

void BorderSettingView::buildLayout() {
    if (!collectionView)
        return;
    // The collection view owns the layout and the layout owns the provider, so a strong reference
    // here would let the panel keep itself alive.
    std::weak_ptr<BorderSettingView> weak = weakAs<BorderSettingView>();
    auto provider = [weak](int section, const ui::LayoutEnvironment&) {
        auto self = weak.lock();
        // The layout may still ask for sections after the panel is gone; a section of zero size
        // gives it a valid answer.
        if (!self) {
            ui::LayoutItem item{{ui::LayoutDimension::absolute(0), ui::LayoutDimension::absolute(0)}, {}};
            return ui::LayoutSection{ui::LayoutGroup::horizontal(item.size, {item}), {}, 0, {}, {}, {}, {}};
        }
        ui::LayoutSection result;
        if (section == kSwatchSection) {
            // Read each time the provider runs, so a change in colors alters the height once the
            // layout has been invalidated, as reloadAndSelect does.
            const double height = self->colors.empty() ? kEmptySwatchGroupHeight : kSwatchGroupHeight;
            const ui::LayoutSize size{ui::LayoutDimension::absolute(kSwatchGroupWidth),
                                      ui::LayoutDimension::absolute(height)};
            ui::LayoutItem item{
                {ui::LayoutDimension::fractionalWidth(1), ui::LayoutDimension::fractionalHeight(1)}, {}};
            result.group = ui::LayoutGroup::horizontal(size, {item});
            result.group.contentInsets = {0, kSwatchInset, 0, kSwatchInset};
        } else {
            double width = 0;
            styleFrames(self->outlineStyles.size(), &width);
            // The frame callback captures this number and not the panel, so it can run without a
            // living panel.
            const std::size_t count = self->outlineStyles.size();
            result.group = ui::LayoutGroup::custom(
                {ui::LayoutDimension::absolute(width), ui::LayoutDimension::absolute(kStyleRowHeight)},
                [count](const ui::LayoutEnvironment&) { return styleFrames(count, nullptr); });
        }
        result.contentInsets = {0, kSectionInset, 0, kSectionInset};
        result.orthogonalScrollingBehavior =
            ui::CollectionViewLayout::OrthogonalScrollingBehavior::Continuous;
        ui::LayoutBoundaryItem header;
        header.size = {ui::LayoutDimension::fractionalWidth(1), ui::LayoutDimension::absolute(kHeaderHeight)};
        header.elementKind = kHeaderKind;
        header.contentInsets = {0, kHeaderLeading, 0, 0};
        result.boundarySupplementaryItems.push_back(header);
        return result;
    };
    collectionView->setCollectionViewLayout(ui::make<ui::CollectionViewCompositionalLayout>(provider));
    collectionView->setBounces(false);
    collectionView->registerCellClass<BorderColorCell>(kColorCell);
    collectionView->registerCellClass<BorderStyleCell>(kStyleCell);
    collectionView->setDataSource(weakAs<BorderSettingView>());
    collectionView->setDelegate(weakAs<BorderSettingView>());
}

// Keeps the slider row's visibility in step with the style: no style, or one without a colorType,
// hides it. Writing m_selectedStyle directly skips that step.
void BorderSettingView::setSelectedStyle(std::optional<BorderSettingStyle> style) {
    m_selectedStyle = std::move(style);
    if (sliderContainerView)
        sliderContainerView->setHidden(!m_selectedStyle || !m_selectedStyle->colorType);
}

std::vector<BorderColorItemModel>
BorderSettingView::colorsFor(const std::optional<BorderSettingStyle>& style) const {
    // No style, a style without a colorType, lists that did not load and a missing list all give
    // an empty result, so callers need no checks of their own.
    if (!style || !style->colorType || !dataSource)
        return {};
    std::optional<std::vector<BorderColorItemModel>> list;
    switch (*style->colorType) {
    case BorderSettingColorType::normal:
        list = dataSource->normal;
        break;
    case BorderSettingColorType::dual:
        list = dataSource->dual;
        break;
    case BorderSettingColorType::neon:
        list = dataSource->neon;
        break;
    }
    return list.value_or(std::vector<BorderColorItemModel>{});
}

void BorderSettingView::updateValueLabel() {
    // The cast drops the fraction: a slider at 0.256 shows 25.
    if (valueLabel && sliderView)
        valueLabel->setText(std::to_string(static_cast<int>(sliderView->value() * 100)));
}

// Accepts a view that also implements BorderSettingDelegate. For other views, null included, it
// returns false and keeps the earlier delegate.
bool BorderSettingView::setDelegateView(const std::shared_ptr<ui::View>& layerView) {
    auto layer = std::dynamic_pointer_cast<BorderSettingDelegate>(layerView);
    if (!layer)
        return false;
    delegate = layer;
    return true;
}

// Brings the layer's border into the panel without sending colours back: reloadAndSelect either
// clears the picker colour or runs the picker step with apply off. If the layer is gone, type,
// colours and width have no value and the slider takes fallbackLineWidth.
void BorderSettingView::loadDefaultSetting() {
    auto layer = delegate.lock();
    defaultOutlineType = layer ? std::optional<BorderStyle>(layer->borderStyle(this)) : std::nullopt;
    // The entry of the layer's style (the separator stands for no layer at all).
    const auto entry =
        std::find_if(outlineStyles.begin(), outlineStyles.end(),
                     [&](const BorderSettingStyle& s) { return s.borderStyle == defaultOutlineType; });
    // Without a matching entry, the earlier selection and its swatches stay.
    if (entry != outlineStyles.end()) {
        m_selectedStyle = *entry;
        setSelectedStyle(m_selectedStyle);
        colors = colorsFor(m_selectedStyle);
    }
    defaultOutlineColor =
        layer ? std::optional<std::vector<gfx::Color>>(layer->borderColors(this)) : std::nullopt;
    std::optional<std::vector<std::string>> hexes;
    if (defaultOutlineColor) {
        // Swatches store their colours as hex text, so the layer's colours are converted to be
        // comparable with them.
        hexes.emplace();
        for (const auto& color : *defaultOutlineColor)
            hexes->push_back(rgbHexString(color));
    }
    // reloadAndSelect searches the swatches for defaultColors, so the layer's colours have to be
    // in place before that call.
    if (m_selectedStyle)
        m_selectedStyle->defaultColors = hexes;
    reloadAndSelect();
    defaultOutlineWidth = layer ? std::optional<double>(layer->borderWidth(this)) : std::nullopt;
    if (sliderView)
        sliderView->setValue(
            static_cast<float>(defaultOutlineWidth.value_or(BorderSettingStyle::fallbackLineWidth)));
    updateValueLabel();
    // Puts the full list back and stores it in the entry too. When no swatch matched, the picker
    // step has cut defaultColors down to the first colour: a red and blue border would stay
    // recorded as red alone.
    updateSelectedColors(hexes);
    updateSelectedLineWidth(defaultOutlineWidth.value_or(BorderSettingStyle::fallbackLineWidth));
}

// The pointer leads into outlineStyles, so it must not be kept across a change to that vector. It
// is null when no entry matches.
BorderSettingStyle* BorderSettingView::locateSelectedEntry() {
    const auto entry =
        std::find_if(outlineStyles.begin(), outlineStyles.end(),
                     [&](const BorderSettingStyle& s) { return hasSelectedStyle(s, m_selectedStyle); });
    return entry == outlineStyles.end() ? nullptr : &*entry;
}

// The entry remembers the colours for the next time the style is chosen; the selected copy is what
// the cells and reloadAndSelect read now.
void BorderSettingView::updateSelectedColors(const std::optional<std::vector<std::string>>& hexes) {
    if (auto* entry = locateSelectedEntry())
        entry->defaultColors = hexes;
    if (m_selectedStyle) {
        auto style = *m_selectedStyle;
        style.defaultColors = hexes;
        setSelectedStyle(std::move(style));
    }
}

void BorderSettingView::updateSelectedLineWidth(double width) {
    if (auto* entry = locateSelectedEntry())
        entry->defaultLineWidth = width;
    if (m_selectedStyle) {
        auto style = *m_selectedStyle;
        style.defaultLineWidth = width;
        setSelectedStyle(std::move(style));
    }
}

// A colour becomes both the picker colour and the style's colours, as a list of one. Without a
// colour only colorFromPicker is cleared, and defaultColors keeps what a swatch choice has just
// stored.
void BorderSettingView::updatePickerColor(const std::optional<gfx::Color>& color) {
    if (m_selectedStyle) {
        auto style = *m_selectedStyle;
        if (color) {
            const std::vector<std::string> picked{foundation::ColorUtilities::toHexString(*color, false)};
            style.colorFromPicker = picked;
            style.defaultColors = picked;
        } else {
            style.colorFromPicker.reset();
        }
        setSelectedStyle(std::move(style));
    }
    // Comes after the selected copy has been updated, because the entry takes its values from
    // there. With nothing selected, the entry without a borderStyle has both values cleared.
    if (auto* entry = locateSelectedEntry()) {
        entry->colorFromPicker = m_selectedStyle ? m_selectedStyle->colorFromPicker : std::nullopt;
        entry->defaultColors = m_selectedStyle ? m_selectedStyle->defaultColors : std::nullopt;
    }
}

// Stores the colour before the step reads it. No value clears the eyedropper swatch and sends
// nothing to the layer.
void BorderSettingView::setColorFromPicker(std::optional<gfx::Color> color) {
    m_colorFromPicker = std::move(color);
    pickedColorStep(true);
}

void BorderSettingView::pickedColorStep(bool apply) {
    // Has to come first: updatePickerCell reads the picked colour from m_selectedStyle, not from
    // m_colorFromPicker.
    updatePickerColor(m_colorFromPicker);
    // The eyedropper is expected at index 0. For a strip without one the stored style has changed
    // by now, but neither the layer nor a cell is touched.
    if (colors.empty() || !colors.front().isEyedropper())
        return;
    // The layer takes the colour wherever the strip is scrolled; only the swatch needs to be on screen.
    if (apply && m_colorFromPicker)
        if (auto layer = delegate.lock())
            layer->setBorderColors(this, {*m_colorFromPicker});
    if (!collectionView)
        return;
    if (auto* cell = dynamic_cast<BorderColorCell*>(collectionView->cellForItem({kSwatchSection, 0})))
        updatePickerCell(*cell);
}

void BorderSettingView::updatePickerCell(BorderColorCell& cell) {
    const bool picked = m_selectedStyle && m_selectedStyle->colorFromPicker;
    cell.colors = picked ? *m_selectedStyle->colorFromPicker : std::vector<std::string>{kIdlePickerHex};
    cell.applyColors();
    auto& image = *cell.imageView();
    image.setContentMode(ui::ContentMode::Center);
    auto icon = ui::ImageAssets::named("edit_bg_absorption");
    // Template rendering makes the icon take the tint colour set below in place of its own
    // colours.
    image.setImage(icon ? icon->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate) : nullptr);
    // front() needs a list that is not empty; updatePickerColor meets this by storing exactly one
    // colour. The idle #EBEBEB has a brightness of 235 / 255, about 0.92, and gets a dark icon,
    // while a picked #800000 has about 0.5 and gets a white one.
    const gfx::Color first = foundation::ColorUtilities::fromHex(cell.colors->front());
    image.setTintColor(brightness(first) > kBrightSwatch ? foundation::ColorUtilities::black1()
                                                         : gfx::Color::white());
}

void BorderSettingView::reloadAndSelect() {
    if (!collectionView)
        return;
    collectionView->reloadData();
    // Lays the new contents out now, so that the counts and scroll positions used below belong to
    // them.
    collectionView->layoutIfNeeded();
    if (collectionView->numberOfSections() >= 2) {
        m_centredSwatch.reset();
        if (collectionView->numberOfItems(kSwatchSection) > 0) {
            collectionView->selectItem(ui::IndexPath{kSwatchSection, 0}, false,
                                       ui::CollectionView::CenteredHorizontally);
            const std::optional<std::vector<std::string>> wanted =
                m_selectedStyle ? m_selectedStyle->defaultColors : std::nullopt;
            // Compares whole lists as text and in order, so a swatch of two colours does not match
            // when only its first one agrees. The first match wins.
            const auto found =
                std::find_if(colors.begin(), colors.end(),
                             [&](const BorderColorItemModel& item) { return item.colors == wanted; });
            if (found != colors.end()) {
                // With the picker colour cleared, the step only resets the eyedropper swatch:
                // apply is true, but there is no colour to send.
                m_colorFromPicker.reset();
                pickedColorStep(true);
                m_centredSwatch = static_cast<int>(found - colors.begin());
            } else if (!colors.empty()) {
                // Colours no swatch has show in the eyedropper swatch; the layer keeps all of them.
                m_colorFromPicker.reset();
                // m_colorFromPicker holds a single colour, so the first one stands for the whole
                // list. Passing true below would replace the layer's list with that one colour.
                if (wanted && !wanted->empty())
                    m_colorFromPicker = foundation::ColorUtilities::fromHex(wanted->front());
                pickedColorStep(false);
                m_centredSwatch = 0;
            }
        }
        centreSelection();
    }
    // Reloads once more on a later turn of the main queue, when the caller has finished;
    // loadDefaultSetting, for one, stores colours and width after this method returns.
    // Invalidating the layout makes the provider choose the swatch row's height again. The capture
    // is weak because the panel may be gone by then.
    core::DispatchQueue::main().async([weak = weakAs<BorderSettingView>()] {
        auto self = weak.lock();
        if (!self || !self->collectionView)
            return;
        self->collectionView->collectionViewLayout()->invalidateLayout();
        self->collectionView->reloadData();
        self->collectionView->layoutIfNeeded();
    });
}

void BorderSettingView::centreSelection() {
    // Remembered so that layoutSubviews can tell when the list has changed its width and needs
    // centring again. collectionView is used unchecked here, so callers test it first.
    m_centredWidth = collectionView->bounds().size.width;
    if (m_centredSwatch && *m_centredSwatch < collectionView->numberOfItems(kSwatchSection))
        collectionView->scrollToItem({kSwatchSection, *m_centredSwatch},
                                     ui::CollectionView::CenteredHorizontally, false);
    if (collectionView->numberOfItems(kStyleSection) == 0)
        return;
    const auto entry =
        std::find_if(outlineStyles.begin(), outlineStyles.end(),
                     [&](const BorderSettingStyle& s) { return hasSelectedStyle(s, m_selectedStyle); });
    if (entry != outlineStyles.end())
        collectionView->scrollToItem({kStyleSection, static_cast<int>(entry - outlineStyles.begin())},
                                     ui::CollectionView::CenteredHorizontally, false);
}

void BorderSettingView::layoutSubviews() {
    XibView::layoutSubviews();
    // m_centredWidth has no value until reloadAndSelect has centred something, and until then
    // there is nothing to repeat.
    if (!collectionView || !m_centredWidth)
        return;
    // The list takes its width from the content's layout, which runs after this one.
    if (const auto& content = mainContentView())
        content->layoutIfNeeded();
    // Returning on an unchanged width keeps ordinary layout passes from undoing the user's
    // scrolling.
    if (collectionView->bounds().size.width == *m_centredWidth)
        return;
    collectionView->layoutIfNeeded();
    centreSelection();
}

int BorderSettingView::numberOfItemsInSection(ui::CollectionView&, int section) {
    return static_cast<int>(section == kSwatchSection ? colors.size() : outlineStyles.size());
}

std::shared_ptr<ui::CollectionViewCell> BorderSettingView::cellForItem(ui::CollectionView& view,
                                                                       const ui::IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.item);
    if (indexPath.section == kStyleSection) {
        auto cell =
            std::dynamic_pointer_cast<BorderStyleCell>(view.dequeueReusableCell(kStyleCell, indexPath));
        // A row past the end gets its cell back unconfigured, which avoids reading outside the
        // vector.
        if (!cell || row >= outlineStyles.size())
            return cell;
        const auto& entry = outlineStyles[row];
        cell->setBackgroundColor(
            gfx::Color::rgb(kStyleBackgroundGrey, kStyleBackgroundGrey, kStyleBackgroundGrey));
        auto& image = *cell->imageView();
        image.setContentMode(row == 0 ? ui::ContentMode::Center : ui::ContentMode::ScaleAspectFill);
        image.setImage(entry.image ? ui::ImageAssets::named(*entry.image) : nullptr);
        // With nothing selected no entry is framed, although hasSelectedStyle would match the one
        // without a borderStyle.
        const bool selected = m_selectedStyle && entry == *m_selectedStyle;
        // A layer's border colour does not follow light and dark mode by itself, so it is resolved
        // for the current mode here, and traitCollectionDidChange reloads the cells to resolve it
        // again.
        cell->layer()->setBorderColor(
            selected ? foundation::ColorUtilities::mainColor().resolved(traitCollection().userInterfaceStyle)
                     : gfx::Color::clear());
        cell->layer()->setBorderWidth(selected ? kSelectedStyleBorder : 0);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<BorderColorCell>(view.dequeueReusableCell(kColorCell, indexPath));
    if (!cell || row >= colors.size())
        return cell;
    const auto& item = colors[row];
    // Cells are reused, so both branches set colours, content mode and image; otherwise an
    // eyedropper icon could stay behind on a plain swatch.
    if (item.isEyedropper()) {
        updatePickerCell(*cell);
    } else {
        cell->colors = item.colors;
        cell->applyColors();
        cell->imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
        cell->imageView()->setImage(nullptr);
    }
    const bool light = traitCollection().userInterfaceStyle != gfx::UserInterfaceStyle::Dark;
    // Matches the exact text of a single colour, so a list of two colours that contains white gets
    // no default border.
    cell->setShowDefaultBorder(item.colors == std::vector<std::string>{kWhiteHex} && light);
    // An item without colours is not marked as selected, even when the style has none either.
    cell->setHasSelected(m_selectedStyle && m_selectedStyle->defaultColors && item.colors &&
                         *m_selectedStyle->defaultColors == *item.colors);
    cell->setIsDual(m_selectedStyle && m_selectedStyle->borderStyle == BorderStyle::dual);
    cell->setClipsToBounds(true);
    return cell;
}

void BorderSettingView::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    // Keeps the panel alive until the call ends, since a callback run on the way may release its
    // last other owner.
    auto self = sharedAs<BorderSettingView>();
    if (indexPath.section == kStyleSection)
        chooseStyle(indexPath.item);
    else
        chooseSwatch(indexPath.item);
}

void BorderSettingView::chooseStyle(int row) {
    if (row == kSeparatorRow || row < 0 || row >= static_cast<int>(outlineStyles.size()))
        return;
    if (removeColorPicker)
        removeColorPicker();
    // A copy, taken after the callback has run: the updates below write to outlineStyles, and the
    // values sent to the layer should not shift with them.
    const BorderSettingStyle entry = outlineStyles[static_cast<std::size_t>(row)];
    colors = colorsFor(entry);
    setSelectedStyle(entry);
    defaultOutlineWidth = entry.lineWidth();
    if (sliderView)
        sliderView->setValue(static_cast<float>(*defaultOutlineWidth));
    updateValueLabel();
    // A colour picked earlier for this style goes before its stored colours.
    const auto chosen = colorsOf(entry.colorFromPicker ? entry.colorFromPicker : entry.defaultColors);
    // Style, colours and width reach the layer in one call. An entry without a borderStyle is sent
    // as clear.
    if (auto layer = delegate.lock())
        layer->setBorder(this, entry.borderStyle.value_or(BorderStyle::clear), chosen, *defaultOutlineWidth);
    reloadAndSelect();
}

void BorderSettingView::chooseSwatch(int row) {
    if (row < 0 || row >= static_cast<int>(colors.size()))
        return;
    const BorderColorItemModel item = colors[static_cast<std::size_t>(row)];
    // Choosing the eyedropper changes no colour yet, so the picker is requested and the method
    // ends before anything is stored or sent.
    if (item.isEyedropper()) {
        if (shouldShowColorPicker)
            shouldShowColorPicker(*this);
        if (collectionView)
            collectionView->reloadData();
        return;
    }
    if (removeColorPicker)
        removeColorPicker();
    // Stores the swatch's colours first; the next call then drops the picked colour and copies
    // these colours to the entry along with it.
    updateSelectedColors(item.colors);
    updatePickerColor(std::nullopt);
    if (auto layer = delegate.lock())
        layer->setBorderColors(this, colorsOf(item.colors));
    reloadAndSelect();
    if (collectionView)
        collectionView->reloadData();
}

void BorderSettingView::sliderValueChanged(ui::Slider& sender) {
    if (removeColorPicker)
        removeColorPicker();
    updateValueLabel();
    // The layer gets the slider's own value, 0.256 for instance, while the label shows 25.
    const double width = sender.value();
    if (auto layer = delegate.lock())
        layer->setBorderWidth(this, width);
    updateSelectedLineWidth(width);
}

ui::View* BorderSettingView::hitTest(gfx::Point point, const ui::Event* event) {
    if (sliderContainerView && !sliderContainerView->isHidden() && sliderContainerView->superview()) {
        // Both frames are converted to this view's coordinates, the ones point is given in. In a
        // sheet 390 wide the row spans x = 24 to 366 and the slider ends at 326, so a touch at
        // 330, on the value label, still goes to the slider. The margin has no effect outside the
        // row, because the container is tested first.
        const gfx::Rect container = sliderContainerView->convert(sliderContainerView->bounds(), this);
        if (container.contains(point) && !isHidden() && isUserInteractionEnabled()) {
            if (sliderView) {
                const gfx::Rect slider = sliderView->convert(sliderView->bounds(), this);
                const gfx::Rect grown{
                    slider.origin.x - kSliderTouchMargin, slider.origin.y - kSliderTouchMargin,
                    slider.size.width + 2 * kSliderTouchMargin, slider.size.height + 2 * kSliderTouchMargin};
                if (grown.contains(point))
                    return sliderView.get();
            }
            // Touches on the rest of the row stop at the container and do not reach views behind
            // it.
            return sliderContainerView.get();
        }
    }
    return XibView::hitTest(point, event);
}

void BorderSettingView::traitCollectionDidChange(const ui::TraitCollection& previous) {
    XibView::traitCollectionDidChange(previous);
    // Rebuilds the cells because their border colours depend on light or dark mode.
    if (collectionView)
        collectionView->reloadData();
}

void BorderSettingView::handleCancelButtonClick(ui::Button&) {
    // dismissSetting may release the last owner of the panel while *this is still in use.
    auto self = sharedAs<BorderSettingView>();
    // Nothing is undone here: choices reached the layer as they were made, so the receiver of
    // false has to do any restoring.
    if (dismissSetting)
        dismissSetting(*this, false);
}

void BorderSettingView::handleConfirmButtonClick(ui::Button&) {
    auto self = sharedAs<BorderSettingView>();
    if (dismissSetting)
        dismissSetting(*this, true);
}

} // namespace panels
