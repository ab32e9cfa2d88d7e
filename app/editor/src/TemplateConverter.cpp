/*
 * Turns a decoded template document into an EditModel. makeEditModel() settles the aspect and
 * background, derives one scale between template units and canvas points, then builds a text,
 * cutout or sticker layer per item and places it with a transform. Items that cannot be built are
 * skipped, so one bad entry does not cost the rest of the template. Pictures are read from the
 * workspace, which must already hold the unpacked package, and filter tables from packages
 * downloaded earlier.
 */
#include <editor/TemplateConverter.h>

#include <editor/CutoutEditRenderModel.h>
#include <editor/StickerRenderModel.h>
#include <editor/TextRenderModel.h>

#include <materials/Filter/EffectFilterName.h>
#include <materials/Managers/MaterialDecrypter.h>
#include <materials/Managers/MaterialDownloader.h>
#include <materials/Template/TemplateConfig.h>

#include <panels/ColorModel.h>

#include <cutout/CutoutStyleModel.h>
#include <foundation/CanvasSettingsLoading.h>
#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <text/Render/TextRenderData.h>
#include <text/TextModel.h>

#include <core/Logger.h>
#include <core/SafeFileStem.h>
#include <core/SafeJoin.h>
#include <core/URL.h>
#include <core/UUID.h>
#include <gfx/ImageDecoder.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace editor {

namespace {

// A template text is never larger than this in canvas points.
constexpr double kMaxFontSize = 80;

// Also rejects NaN and infinity, so a scale from a zero-sized canvas fails here instead of
// spreading into the transforms.
bool isPositive(double value) {
    return std::isfinite(value) && value > 0;
}

std::string newID() {
    return core::UUID().uuidString();
}

// A file of the unpacked package; none for a path that would leave it.
std::shared_ptr<gfx::Image> readPicture(const std::filesystem::path& workspace, const std::string& path) {
    auto file = core::safeJoin(workspace, path, core::PathText::AsWritten);
    if (!file) {
        core::Logger::error("template: picture path refused: " + path);
        return nullptr;
    }
    auto image = gfx::ImageDecoder::decodeFile(*file);
    if (!image) {
        core::Logger::error("template: picture " + path + " not readable: " + image.error().message);
        return nullptr;
    }
    return *image;
}

text::TextColorModel textColor(const std::vector<std::string>& hexs) {
    return text::TextColorModel{1, hexs};
}

// The filter's lookup table: the deciphered copy of its downloaded package, when there is one.
std::optional<core::URL> filterTable(const std::optional<std::string>& packageURL) {
    // Each failure ends in nullopt; the layer then still gets its filter with id, name and
    // intensity, but no table URL.
    if (!packageURL)
        return std::nullopt;
    auto local = materials::MaterialDownloader::localURL(*packageURL);
    if (!local || !std::filesystem::exists(*local))
        return std::nullopt;
    auto table = materials::MaterialDecrypter::decrypt(*local);
    if (!table) {
        core::Logger::error("template: filter package " + *packageURL +
                            " not deciphered: " + table.error().message);
        return std::nullopt;
    }
    return core::URL::fileURL(*table);
}

foundation::CanvasSetting aspectSetting(const std::optional<std::string>& ratioName, double aspect) {
    // The name is matched against the localized titles of the canvas options. With no name or no
    // match, the setting carries the document's own aspect as the original type.
    if (ratioName) {
        for (const auto& option : foundation::loadCanvasSettings())
            if (option.titleKey &&
                foundation::LanguageUtil::stringWithKey(*option.titleKey, true) == *ratioName)
                return option;
    }
    return foundation::CanvasSetting{
        aspect, std::nullopt, std::nullopt, nullptr, foundation::CanvasSettingType::original, std::nullopt};
}

} // namespace

EditModel TemplateConverter::makeEditModel(const materials::TemplateConfig& config, const Canvas& canvas) {
    EditModel model;
    model.resolution = canvas.resolution;
    model.shouldScaleToFit = false;
    // Relies on a non-zero height from the caller, as nothing here checks it.
    const double aspect = config.width / config.height;
    model.resize.originalAspect = aspect;
    model.resize.aspectSetting = aspectSetting(canvas.ratioName, aspect);

    if (const auto& background = config.background) {
        // Colours win over a picture when the background has both. The matching row is passed
        // along as the selection, or none for colours outside the local list.
        if (background->colors) {
            const auto colors = panels::ColorModel::loadFromLocal();
            std::optional<ui::IndexPath> selected;
            if (auto row = indexOfColorModel(*background->colors, colors))
                selected = ui::IndexPath::forRow(int(*row), 0);
            model.background =
                EditBackgroundSetting::fromColors(*background->colors, std::nullopt, false, selected);
        } else if (background->image) {
            if (auto image = readPicture(canvas.workspace, *background->image)) {
                model.background.image = std::move(image);
                model.background.id = background->id ? core::safeFileStem(*background->id) : newID();
            }
        }
    }

    if (!config.items)
        return model;
    // Template units per canvas point. A 1000 x 2000 template on a 250 x 400 canvas gives ratios 4
    // and 5, so scale is 4 and an item 400 units wide becomes 100 points. Where the two shapes
    // differ, the smaller ratio yields the larger layers.
    const double scale = std::min(config.width / canvas.size.width, config.height / canvas.size.height);
    if (!isPositive(scale)) {
        core::Logger::error("template: the canvas has no size; its items are left out");
        return model;
    }
    for (const auto& item : *config.items) {
        if (!isPositive(item.width) || !isPositive(item.height)) {
            core::Logger::error("template: an item without a positive size is left out");
            continue;
        }
        const std::string id = item.id ? core::safeFileStem(*item.id) : newID();
        const double width = item.width / scale;
        const double height = item.height / scale;
        std::shared_ptr<EditRenderModel> layer;
        if (item.text) {
            if (!isPositive(item.text->fontSize)) {
                core::Logger::error("template: a text without a positive font size is left out");
                continue;
            }
            // The width goes in as template units, not divided by scale, because the text
            // conversion applies its own capped factor.
            layer = makeTextRenderModel(*item.text, item.width, scale);
        } else if (item.image) {
            layer = makeImageRenderModel(*item.image, id, item.type == "model", width, height, scale,
                                         canvas.workspace);
        }
        // Null when the item has neither text nor image, or when its picture has no path or could
        // not be read.
        if (!layer)
            continue;
        // Brings the layer from its own size to the item's size in points. It also makes up for a
        // text whose font size was capped.
        const double k = layer->fitScale(width, height);
        // The three transforms do not commute, so the chain must keep this order. The translation
        // is divided by scale alone, since k concerns the layer's own size and not its position.
        layer->transform = gfx::AffineTransform::scale(k, k)
                               .concatenating(gfx::AffineTransform::rotation(item.rotation))
                               .concatenating(gfx::AffineTransform::translation(item.translatedX / scale,
                                                                                item.translatedY / scale));
        layer->id = id;
        model.renderData.push_back(std::move(layer));
    }
    return model;
}

std::shared_ptr<TextRenderModel> TemplateConverter::makeTextRenderModel(const materials::TemplateText& text,
                                                                        double width, double scale) {
    const double fontSize = text.fontSize;
    // One factor for all lengths of the text, so font, width, kerning and line height shrink
    // together. Size 120 at scale 1.2 would be 100 points, is capped to 80, and gives k = 80 /
    // 120, about 0.67; a width of 300 then becomes 200. The font size must be positive, which
    // makeEditModel() has checked.
    const double k = std::min(fontSize / scale, kMaxFontSize) / fontSize;
    // Outline and shadow offsets are held relative to half the point size.
    const double halfPoint = fontSize / 2;

    text::TextModel model;
    model.title = text.text.value_or("");
    model.fontSize = fontSize * k;
    model.fontName = text.font && text.font->fontName ? *text.font->fontName : "";
    // Rounded up in template units before the factor is applied, so the result itself may be
    // fractional.
    model.renderTextWidth = std::ceil(width) * k;
    model.editTextMaxWidth = std::nullopt;
    model.text = {textColor(text.color.value_or(std::vector<std::string>{"#000000"})),
                  text.alpha.value_or(1)};
    if (text.border && text.border->color)
        model.outline = {textColor(*text.border->color), text.border->width / halfPoint};
    if (text.backgroundColor)
        model.background = {textColor(*text.backgroundColor), text.backgroundAlpha.value_or(1)};
    if (text.shadow && text.shadow->color) {
        const auto& shadow = *text.shadow;
        model.shadow = {textColor(*shadow.color), shadow.degree, shadow.blur, shadow.x / halfPoint,
                        shadow.y / halfPoint};
    }
    model.align.alignment = static_cast<int>(text.alignment.value_or(0));
    model.align.kern = text.kerning.value_or(0) * k;
    model.align.lineSpacing = 0;
    // An absent line height stays unset instead of becoming zero.
    model.align.lineHeight = text.lineHeight ? std::optional<double>(*text.lineHeight * k) : std::nullopt;
    model.align.style = {};

    auto layer = std::make_shared<TextRenderModel>();
    layer->renderData.emplace(std::move(model));
    // Has to follow the filling of renderData, which holds the text to draw.
    layer->renderImage();
    return layer;
}

std::shared_ptr<EditRenderModel>
TemplateConverter::makeImageRenderModel(const materials::TemplateImage& image, const std::string& id,
                                        bool isModel, double width, double height, double scale,
                                        const std::filesystem::path& workspace) {
    // A null result tells makeEditModel() to leave the item out.
    if (!image.path)
        return nullptr;
    auto picture = readPicture(workspace, *image.path);
    if (!picture)
        return nullptr;

    std::shared_ptr<EditRenderModel> layer;
    if (isModel) {
        cutout::CutoutStyleModel source(picture, id);
        source.isTemplate = true;
        auto subject = std::make_shared<CutoutEditRenderModel>(std::move(source), true);
        subject->cartoon = image.cartoon;
        subject->isInitFromTemplate = true;
        layer = std::move(subject);
    } else {
        layer = std::make_shared<StickerRenderModel>(StickerImageModel{id, picture, std::nullopt});
    }
    // Same call and arguments as in makeEditModel(), needed early here to convert the shadow's
    // lengths into the layer's own units.
    const double k = layer->fitScale(width, height);

    if (image.border && image.border->style && image.border->color) {
        // An unknown style falls back to clear, while the width and colours are still taken over.
        layer->borderStyle =
            panels::borderStyleFromRawValue(*image.border->style).value_or(panels::BorderStyle::clear);
        // The template states the width in hundredths: 25 becomes 0.25.
        layer->borderWidth = image.border->width / 100;
        layer->borderColors.clear();
        for (const auto& hex : *image.border->color)
            layer->borderColors.push_back(foundation::ColorUtilities::fromHex(hex));
    }
    if (image.shadow && image.shadow->color) {
        const auto& shadow = *image.shadow;
        // Template units per unit of the layer, as the layer is later scaled by k. With k = 0.5
        // and scale = 4, m is 2: an offset of 10 becomes 5, and a blur of 20 becomes 10, which is
        // then held as a fraction of maxShadowBlurPixel.
        const double m = k * scale;
        layer->shadowBlur = shadow.blur / m / layer->maxShadowBlurPixel;
        layer->shadowColor =
            shadow.color->empty()
                ? std::nullopt
                : std::optional<gfx::Color>(foundation::ColorUtilities::fromHex(shadow.color->front()));
        // Called before the degree and offset are assigned, so whatever it resets, those two end
        // up with the template's values.
        layer->resetShadowIfNeeded();
        layer->shadowDegree = shadow.degree;
        layer->translationTransform = gfx::AffineTransform::translation(shadow.x / m, shadow.y / m);
    }
    if (const auto& filter = image.filter) {
        panels::EditFilter edit;
        edit.id = filter->id;
        // A filter without a stated intensity applies in full.
        edit.filterIntensity = filter->intensity.value_or(1);
        edit.filterName = materials::effectFilterName(filter->effectName);
        edit.filterTableURL = filterTable(filter->packageURL);
        layer->filter = std::move(edit);
    }
    return layer;
}

std::optional<std::size_t>
TemplateConverter::indexOfColorModel(const std::vector<std::string>& colors,
                                     const std::vector<panels::ColorModel>& models) {
    // The lists must agree in length, order and spelling, so "#ffffff" does not match "#FFFFFF".
    // The first match wins.
    for (std::size_t i = 0; i < models.size(); ++i)
        if (models[i].hexs && *models[i].hexs == colors)
            return i;
    return std::nullopt;
}

} // namespace editor
