// Every decoder of the material records on one input, used the way the screens use what comes out.
#include "AppFuzz.h"

#include <materials/Background/CutoutBGModel.h>
#include <materials/Filter/FilterConfigModel.h>
#include <materials/Font/FontModel.h>
#include <materials/ListLimits.h>
#include <materials/Shape/CutoutShapeModel.h>
#include <materials/Sticker/StickerModel.h>
#include <materials/Template/TemplateConfig.h>
#include <materials/Template/TemplateListModel.h>

#include <core/Json.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A DecodeError is an accepted answer to malformed input, so it ends here, whether parsing or
// decoding threw it. An exception of another type leaves the function and stops the fuzzer. T must
// be named by the caller, since the argument doesn't reveal it.
template <typename T> void decodeWith(std::string_view text) {
    try {
        (void)core::json::decode<T>(materials::ListLimits::parse(text));
    } catch (const core::json::DecodeError&) {
    }
}

} // namespace

int fuzz_material_records(const uint8_t* data, size_t size) {
    // Borrows the input without copying; the text has no terminating zero and may be empty.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Only a list that decoded is read and encoded again; a refused one goes straight on to the
    // next decoder.
    if (auto lists = materials::TemplateListModel::decodeList(text)) {
        for (const auto& list : lists.value()) {
            (void)list.localizedName("en");
            (void)list.fullTabIconURL();
        }
        (void)materials::TemplateListModel::encodeList(lists.value());
    }
    (void)materials::TemplateConfig::decode(text);
    (void)materials::CutoutShapeModel::map(text, std::optional<std::string>("en"));
    // Each call parses the text afresh, so a rejection by one model doesn't keep the next from
    // running.
    decodeWith<materials::StickerModel>(text);
    decodeWith<materials::CutoutBGModel>(text);
    decodeWith<materials::FilterConfigModel>(text);
    decodeWith<std::vector<materials::FontModel>>(text);
    return 0;
}
