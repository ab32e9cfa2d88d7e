/*
 * Checks a HEIF request against its container and turns it into a plan: the item to decode, its
 * displayed and asked sizes, and the count of pixels that decoding makes. A refused request yields
 * no plan, and its reason goes out through the pointer if one is given.
 */
#include "HeifPlan.h"

namespace gfx::codec {

std::optional<HeifPlan> planHeif(const HeifContainer& container, const HeifRequest& request,
                                 HeifContainer::Refusal* refusal) {
    const std::uint32_t id = container.itemFor(request.width, request.height);
    auto refused = container.checkDecode(id, request.maxPixelCount);
    const auto& item = container.item(id);
    if (!refused && (request.width > item.displayed.width || request.height > item.displayed.height))
        refused =
            HeifContainer::Refusal{HeifContainer::Failure::Undecodable, "is asked larger than its picture"};
    if (refused) {
        if (refusal)
            *refusal = *refused;
        return std::nullopt;
    }
    const bool full = request.width == 0 || request.height == 0;
    // A grid counts whole tiles, which may overhang the picture: four 512×512 tiles make 1,048,576
    // pixels even for a 1000×1000 picture.
    auto decoded = [&](const HeifContainer::Item& picture) {
        return picture.coding == HeifContainer::Coding::Grid
                   ? std::uint64_t(picture.tileWidth) * picture.tileHeight * picture.tiles.size()
                   : std::uint64_t(picture.storedWidth) * picture.storedHeight;
    };
    return HeifPlan{id,
                    item.displayed.width,
                    item.displayed.height,
                    full ? item.displayed.width : request.width,
                    full ? item.displayed.height : request.height,
                    item.alpha == 0,
                    decoded(item) + (item.alpha ? decoded(container.item(item.alpha)) : 0)};
}

} // namespace gfx::codec
