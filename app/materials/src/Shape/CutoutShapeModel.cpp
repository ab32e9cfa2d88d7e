/*
 * Reads the list of cutout shape groups from a JSON value, from text or from disk. load() tries
 * the copy in the configuration folder, then the one in the bundle; both go through the text form
 * of map(), which parses and hands the value to the other form.
 */
#include <materials/ListLimits.h>
#include <materials/Shape/CutoutShapeModel.h>

#include "ShapeKeyPath.h"

#include <foundation/FilePath.h>
#include <foundation/LanguageUtil.h>

#include <core/Bundle.h>
#include <core/FileManager.h>

namespace materials {

core::Expected<CutoutShapeModel> CutoutShapeModel::map(const nlohmann::json& value,
                                                       const std::optional<std::string>& language) {
    if (!value.is_object())
        return core::failure("parse", std::string("the shape list is a JSON ") + value.type_name() +
                                          ", not an object");
    CutoutShapeModel model;
    // A version that is missing, negative or not a whole number leaves the default in place.
    if (const auto* version = valueAt(value, {"version"}); version && version->is_number_unsigned())
        model.version = version->get<std::uint64_t>();
    if (const auto* category = valueAt(value, {"category"}); category && category->is_array()) {
        for (const auto& element : *category) {
            // Elements that are not objects are passed over, so one bad entry does not cost the
            // other groups.
            if (element.is_object())
                model.category.push_back(CutoutShapeListModel::map(element, language));
        }
    }
    return model;
}

core::Expected<CutoutShapeModel> CutoutShapeModel::map(std::string_view text,
                                                       const std::optional<std::string>& language) {
    try {
        // The element limit bounds what is built from the text. The parser's exception is turned
        // into a failure, so callers handle one kind of error.
        return map(core::json::parseDocument(text, core::json::Limits{ListLimits::kMaxElements}), language);
    } catch (const core::json::DecodeError& error) {
        return core::failure("parse", std::string("the shape list does not parse: ") + error.what());
    }
}

core::Expected<CutoutShapeModel> CutoutShapeModel::load() {
    auto language = foundation::LanguageUtil::currentLanguage();
    // A local copy that is damaged must not leave the shape menu empty: the built-in copy stands in.
    if (auto local = core::FileManager::readFile(foundation::FilePath::configurePath() + "shape.json")) {
        // An error in the local copy is dropped here; load() fails only when the built-in copy
        // fails too.
        if (auto model = map(std::string_view(*local), language))
            return model;
    }
    auto builtIn = core::Bundle::main().path("ios_shape_packs", "json");
    if (!builtIn)
        return core::failure("not-found", "the built-in shape list ios_shape_packs.json is missing");
    auto bytes = core::FileManager::readFile(*builtIn);
    if (!bytes)
        return core::failure("unreadable-file",
                             "the built-in shape list " + builtIn->string() + " cannot be read");
    auto model = map(std::string_view(*bytes), language);
    // The code is kept and the message gains a prefix that tells which copy was at fault.
    if (!model)
        return core::failure(model.error().code, "the built-in shape list: " + model.error().message);
    return model;
}

} // namespace materials
