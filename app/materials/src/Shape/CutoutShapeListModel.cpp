/*
 * Builds one titled group of cutout shapes from JSON. The title is picked for the language and
 * measured for its cell, then the items are read and sorted by their order.
 */
#include <materials/Shape/CutoutShapeListModel.h>

#include "ShapeKeyPath.h"

#include <foundation/LanguageUtil.h>
#include <foundation/ScreenFonts.h>

#include <gfx/AttributedString.h>
#include <gfx/Font.h>
#include <gfx/TextLayout.h>

#include <algorithm>
#include <cmath>

namespace materials {

namespace {

constexpr double kTitleFontSize = 14;
constexpr double kTitleMeasureWidth = 1000;
constexpr double kTitleCellHeight = 28;

// The language is first mapped through the alias table. When it is absent or has no title, the
// English one is used, and there "Basic" gives way to the app's own translated text.
std::string titleIn(const nlohmann::json& object, const std::optional<std::string>& language) {
    std::string title;
    if (language) {
        const auto& aliases = foundation::LanguageUtil::languageAliases();
        auto alias = aliases.find(*language);
        const std::string& code = alias == aliases.end() ? *language : alias->second;
        title = stringAt(object, {"titleMap", code, "title"}).value_or("");
    }
    if (title.empty()) {
        title = stringAt(object, {"titleMap", "en", "title"}).value_or("");
        if (title == "Basic")
            title = foundation::LanguageUtil::stringWithKey("text_basic");
    }
    return title;
}

gfx::Size titleSizeOf(const std::string& title) {
    gfx::TextAttributes attributes;
    attributes.font = foundation::ScreenFonts::medium(kTitleFontSize);
    // Unlimited height: the measure is of the whole title, never of the lines a small box would keep.
    auto measured = gfx::TextLayout::measure(gfx::AttributedString(title, attributes),
                                             {kTitleMeasureWidth, gfx::TextLayout::unlimited});
    // The width is rounded up so the title is not cut by a fraction: 41.2 becomes 42, with the
    // height fixed at 28.
    return {std::ceil(measured.width), kTitleCellHeight};
}

} // namespace

CutoutShapeListModel CutoutShapeListModel::map(const nlohmann::json& object,
                                               const std::optional<std::string>& language) {
    CutoutShapeListModel list;
    list.title = titleIn(object, language);
    list.titleSize = titleSizeOf(list.title);
    if (const auto* items = valueAt(object, {"items"}); items && items->is_array()) {
        for (const auto& element : *items) {
            if (element.is_object())
                list.items.push_back(CutoutShapeItemModel::map(element));
        }
    }
    // A stable sort keeps items of equal order in the sequence the JSON gave them.
    std::stable_sort(
        list.items.begin(), list.items.end(),
        [](const CutoutShapeItemModel& a, const CutoutShapeItemModel& b) { return a.order < b.order; });
    return list;
}

} // namespace materials
