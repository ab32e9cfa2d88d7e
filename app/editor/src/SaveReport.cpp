// The report of what a saved picture uses: one analytics event per feature value. What the canvas shows
// is reported at once; the layers' edits afterwards, off the main thread, from a copy of the document
// taken when the save started.
#include <editor/SaveReport.h>

#include <editor/CutoutEditRenderModel.h>
#include <editor/EditModel.h>
#include <editor/StickerRenderModel.h>
#include <editor/TextRenderModel.h>

#include <cutout/CutoutStyleModel.h>
#include <foundation/AppConfig.h>
#include <foundation/CropImage.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/ImageNameAssociation.h>
#include <foundation/LanguageUtil.h>
#include <text/Render/TextRenderData.h>

#include <core/Capitalized.h>
#include <core/DispatchQueue.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

namespace editor {

namespace {

using foundation::EventAnalytics;

// A list that keeps the first of equal entries, in order.
void addUnique(std::vector<std::string>& list, std::string entry) {
    // A linear search keeps the order of first use, which is then the order of the events.
    if (std::find(list.begin(), list.end(), entry) == list.end())
        list.push_back(std::move(entry));
}

template <class Event> void sendEach(const std::vector<std::string>& contents) {
    for (const auto& content : contents)
        EventAnalytics::track(Event{content});
}

// Deletes every occurrence, going on from where the last one was cut. The part must not be empty,
// or the search would find the same place forever.
std::string removeAll(std::string text, std::string_view part) {
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
    return text;
}

// One row of the adjustment list: where its value is read, the name reported and its slider's span.
struct AdjustItem {
    const char* key;
    // Null for the tint row only, which logAdjustEvent handles before it reads the name.
    const char* name;
    double minimum;
    double maximum;
    // The value at which the adjustment changes nothing; it need not be the middle of the span.
    double neutral;
};

// Each key must match one in the map from AdjustParams::parameters(), as a row whose key is not
// found is skipped silently. The span matters here only for the reporting threshold.
constexpr AdjustItem kAdjustItems[] = {
    {"brightness", "lightness", -1, 1, 0},
    {"contrast", "contrast", 0.7, 1.3, 1},
    {"warmth", "warmth", -1, 1, 0},
    {"saturation", "saturation", 0, 2, 1},
    {"fade", "fade", 0, 1, 0},
    {"highlights", "highlight", 0.25, 1.75, 1},
    {"shadows", "shadow", 0.45, 1.55, 1},
    {"tint", nullptr, 0, 1, 0},
    {"hue", "hue", -std::numbers::pi, std::numbers::pi, 0},
    {"vignette", "vignette", 0, 1, 0},
    {"sharpen", "sharpen", 0, 0.71, 0},
    {"grain", "grain", 0, 0.04, 0},
};

// Reports one adjustment if it was moved noticeably. Tint is a pair of colours with intensities
// rather than a single number, so it is read from the parameters directly and can send two events.
void logAdjustEvent(const AdjustItem& item, const panels::AdjustParams& adjust,
                    const std::map<std::string, panels::AdjustParams::Parameter>& values) {
    using foundation::SaveFeatureAdjust;
    if (std::string_view(item.key) == "tint") {
        // Black shadows and white highlights count as no tint, whatever their intensity; both
        // spellings of the colour, with and without the hash, are compared.
        const auto& shadows = adjust.shadowsTint;
        if (shadows.intensity > 0 && shadows.color != "000000" && shadows.color != "#000000")
            EventAnalytics::track(SaveFeatureAdjust{"SHADOWS"});
        const auto& highlights = adjust.highlightsTint;
        if (highlights.intensity > 0 && highlights.color != "FFFFFF" && highlights.color != "#FFFFFF")
            EventAnalytics::track(SaveFeatureAdjust{"HIGHLIGHT"});
        return;
    }
    const auto found = values.find(item.key);
    if (found == values.end())
        return;
    // A parameter that holds something other than a double gives null and is not reported.
    const auto* value = std::get_if<double>(&found->second);
    // More than one percent of the span must separate the value from neutral. Contrast spans 0.6,
    // so the limit is 0.006: 1.005 is ignored and 1.01 is reported.
    if (value && std::abs(*value - item.neutral) > std::abs(item.maximum - item.minimum) / 100)
        EventAnalytics::track(SaveFeatureAdjust{item.name});
}

// What the report of the edits reads: the document as it was when the save started.
struct EditsSnapshot {
    EditAspectSetting resize;
    std::shared_ptr<gfx::Image> backgroundImage;
    bool hasBackgroundColors{false};
    // Copies made by snapshotCopy(), without null entries.
    std::vector<std::shared_ptr<EditRenderModel>> layers;
};

// Names go into the shared list, so a feature used by several layers is reported once. Filter and
// adjustment events are sent straight from here instead, once for every layer that uses them.
void collectLayerEdits(const EditRenderModel& layer, std::vector<std::string>& edits) {
    if (dynamic_cast<const TextRenderModel*>(&layer))
        addUnique(edits, "Text");
    else if (dynamic_cast<const StickerRenderModel*>(&layer))
        addUnique(edits, "Sticker");
    else if (dynamic_cast<const CutoutEditRenderModel*>(&layer))
        addUnique(edits, "Add");
    if (layer.borderStyle != panels::BorderStyle::clear)
        addUnique(edits, "Outline");
    // A shadow colour that is set but clear counts as no shadow.
    if (layer.shadowColor && !(*layer.shadowColor == gfx::Color::clear()))
        addUnique(edits, "Shadow");
    if (layer.opacity < 1)
        addUnique(edits, "Opacity");
    // A filter at zero intensity or without a title is not reported.
    if (layer.filter && layer.filter->filterIntensity > 0 && layer.filter->title)
        EventAnalytics::track(foundation::SaveFeatureFilter{*layer.filter->title});
    if (layer.adjust) {
        const auto values = layer.adjust->parameters();
        for (const auto& item : kAdjustItems)
            logAdjustEvent(item, *layer.adjust, values);
    }
}

// Runs on the dispatched job and reads only the snapshot, not the live document.
void logEditEvents(const EditsSnapshot& snapshot) {
    using foundation::SaveFeatureEdit;
    if (snapshot.resize.aspect() != snapshot.resize.originalAspect)
        EventAnalytics::track(SaveFeatureEdit{"Resize"});
    if (snapshot.backgroundImage || snapshot.hasBackgroundColors)
        EventAnalytics::track(SaveFeatureEdit{"Background"});
    // The crop is recognised by the image's dynamic type; a null background simply fails the cast.
    if (dynamic_cast<const foundation::CropImage*>(snapshot.backgroundImage.get()))
        EventAnalytics::track(SaveFeatureEdit{"BGCrop"});
    // Collected over all layers before sending, which is what keeps each name to one event per
    // save.
    std::vector<std::string> edits;
    for (const auto& layer : snapshot.layers)
        if (layer)
            collectLayerEdits(*layer, edits);
    sendEach<SaveFeatureEdit>(edits);
}

// Names a single plain colour from a fixed list: both "54FF84" and "#54FF84" give "Green". The
// digits must match exactly, including case. Several colours, none or an unlisted one give no
// name, and the caller then reports "Color".
std::optional<std::string> backgroundColorName(const std::optional<std::vector<std::string>>& colors) {
    if (!colors || colors->size() != 1)
        return std::nullopt;
    static const std::pair<const char*, const char*> names[] = {
        {"FFFFFF", "White"}, {"000000", "Black"},  {"54FF84", "Green"},
        {"D10123", "IDred"}, {"416AE0", "IDblue"},
    };
    const auto& hex = colors->front();
    for (const auto& [digits, name] : names)
        if (hex == digits || hex == std::string("#") + digits)
            return name;
    return std::nullopt;
}

} // namespace

void SaveReport::sendAppearance() {
    const int appearance = foundation::AppConfig::shared().appearance();
    // 0 is the system setting and 2 is dark; any other value is reported as light.
    const char* content = appearance == 0 ? "System" : appearance == 2 ? "Dark" : "Light";
    EventAnalytics::track(foundation::AppearanceChoose{content});
}

// Sends the canvas features at once and hands the layer edits to dispatchEdits, or to the global
// queue if that is empty. The shown image is the one in the background view and may be null.
void SaveReport::send(const EditModel& document, const std::shared_ptr<gfx::Image>& shown,
                      const Dispatch& dispatchEdits) {
    using namespace foundation;
    const auto& background = document.background;

    // The background.
    if (shown) {
        // The first cell of the background list stands for a custom picture. Any other image is
        // reported under the name associated with it, and without such a name nothing is sent.
        if (background.selectedIndexPath == ui::IndexPath::forRow(0, 0))
            EventAnalytics::track(SaveFeatureBg{"Custom"});
        else if (const auto name = imageNameAssociation().get(shown))
            EventAnalytics::track(SaveFeatureBg{*name});
    }
    // Independent of the image check above, so a document with both an image and colours sends two
    // background events.
    if (background.colors) {
        if (background.isPalette)
            EventAnalytics::track(SaveFeatureBg{"Palette"});
        else
            EventAnalytics::track(SaveFeatureBg{backgroundColorName(background.colors).value_or("Color")});
    }
    if (!shown && !background.colors)
        EventAnalytics::track(SaveFeatureBg{"Transparent"});

    // The canvas shape.
    const auto& setting = document.resize.aspectSetting;
    switch (setting.type) {
    case CanvasSettingType::original:
        EventAnalytics::track(SaveFeatureResize{"Original"});
        break;
    case CanvasSettingType::free:
        EventAnalytics::track(SaveFeatureResize{"Free"});
        break;
    case CanvasSettingType::custom:
        EventAnalytics::track(SaveFeatureResize{"Custom"});
        break;
    case CanvasSettingType::value:
        // A fixed ratio is reported by its title; one without a title key sends nothing.
        if (setting.titleKey)
            EventAnalytics::track(SaveFeatureResize{LanguageUtil::stringWithKey(*setting.titleKey, true)});
        break;
    }

    // Texts, stickers and shapes, bottom to top.
    std::vector<std::string> textFeatures;
    std::vector<std::string> fonts;
    // Filled without the uniqueness check, unlike the other three lists: a sticker used twice is
    // reported twice.
    std::vector<std::string> stickers;
    std::vector<std::string> shapes;
    for (const auto& model : document.renderData) {
        if (const auto text = std::dynamic_pointer_cast<TextRenderModel>(model); text && text->renderData) {
            const auto& data = text->renderData->data;
            // Only a single colour other than white counts as a text colour; a text with several
            // colours is not reported here.
            if (data.text.color.hexs.size() == 1 && data.text.color.hexs.front() != "#FFFFFF")
                addUnique(textFeatures, "TextColor");
            if (data.outline.color)
                addUnique(textFeatures, "Outline");
            if (data.background.color)
                addUnique(textFeatures, "Background");
            if (data.shadow.color)
                addUnique(textFeatures, "Shadow");
            static const char* alignments[] = {"Left", "Middle", "Right"};
            // The range check protects the array lookup below: 0 is left, 1 middle and 2 right.
            if (data.align.alignment >= 0 && data.align.alignment <= 2)
                addUnique(textFeatures, alignments[data.align.alignment]);
            // The style is a set of bits, so one text can be both bold and italic.
            if (data.align.style.rawValue & text::TextAlignStyleOptions::bold().rawValue)
                addUnique(textFeatures, "Bold");
            if (data.align.style.rawValue & text::TextAlignStyleOptions::italic().rawValue)
                addUnique(textFeatures, "Italic");
            addUnique(fonts, data.fontName);
        }
        if (const auto sticker = std::dynamic_pointer_cast<StickerRenderModel>(model))
            if (sticker->imageModel && sticker->imageModel->name)
                stickers.push_back(*sticker->imageModel->name);
        // The shape's id is stripped of its prefix first and then of all underscores:
        // "shape_round_rect" becomes "round_rect", then "roundrect", and is capitalized last.
        if (const auto photo = std::dynamic_pointer_cast<CutoutEditRenderModel>(model))
            if (photo->cutoutModel && photo->cutoutModel->shape)
                addUnique(shapes, core::capitalized(
                                      removeAll(removeAll(photo->cutoutModel->shape->id, "shape_"), "_")));
    }
    sendEach<SaveFeatureText>(textFeatures);
    sendEach<SaveFeatureFont>(fonts);
    sendEach<SaveFeatureSticker>(stickers);
    // The cast drops the decimals, so 1080.0 is sent as "1080" and not "1080.000000".
    EventAnalytics::track(SaveFeatureResolution{std::to_string(static_cast<long long>(document.resolution))});
    sendEach<SaveFeatureShape>(shapes);

    // The edits read a copy: the user may go on editing meanwhile.
    auto snapshot = std::make_shared<EditsSnapshot>();
    snapshot->resize = document.resize;
    snapshot->backgroundImage = background.image;
    snapshot->hasBackgroundColors = background.colors.has_value();
    // The layers are copied here, before the job is dispatched, because the job may run while the
    // originals are being edited.
    for (const auto& layer : document.renderData)
        if (layer)
            snapshot->layers.push_back(layer->snapshotCopy());
    // The job shares ownership of the snapshot, which therefore lives until the job has finished.
    auto work = [snapshot] { logEditEvents(*snapshot); };
    if (dispatchEdits)
        dispatchEdits(std::move(work));
    else
        core::DispatchQueue::global().async(std::move(work));
}

} // namespace editor
