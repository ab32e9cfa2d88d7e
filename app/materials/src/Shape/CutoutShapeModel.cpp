#include <materials/ListLimits.h>
#include <materials/Shape/CutoutShapeModel.h>

#include "ShapeKeyPath.h"

#include <foundation/FilePath.h>
#include <foundation/LanguageUtil.h>

#include <core/Bundle.h>
#include <core/FileManager.h>

namespace materials {

std::optional<CutoutShapeModel> CutoutShapeModel::map(const nlohmann::json& value,
                                                      const std::optional<std::string>& language) {
    if (!value.is_object())
        return std::nullopt;
    CutoutShapeModel model;
    if (const auto* version = valueAt(value, {"version"}); version && version->is_number_unsigned())
        model.version = version->get<std::uint64_t>();
    if (const auto* category = valueAt(value, {"category"}); category && category->is_array()) {
        for (const auto& element : *category) {
            if (element.is_object())
                model.category.push_back(CutoutShapeListModel::map(element, language));
        }
    }
    return model;
}

std::optional<CutoutShapeModel> CutoutShapeModel::map(std::string_view text,
                                                      const std::optional<std::string>& language) {
    auto value = core::json::parse(text, core::json::Limits{ListLimits::kMaxElements});
    if (!value)
        return std::nullopt;
    return map(*value, language);
}

std::optional<CutoutShapeModel> CutoutShapeModel::load() {
    auto language = foundation::LanguageUtil::currentLanguage();
    // A local copy that is damaged must not leave the shape menu empty: the built-in copy stands in.
    if (auto local = core::FileManager::readFile(foundation::FilePath::configurePath() + "shape.json")) {
        if (auto model = map(std::string_view(*local), language))
            return model;
    }
    auto builtIn = core::Bundle::main().path("ios_shape_packs", "json");
    if (!builtIn)
        return std::nullopt;
    auto bytes = core::FileManager::readFile(*builtIn);
    if (!bytes)
        return std::nullopt;
    return map(std::string_view(*bytes), language);
}

} // namespace materials
