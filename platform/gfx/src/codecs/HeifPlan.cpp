/*
 * Turns a request into a plan by choosing the item, having the container check it, then settling
 * the output size and the decoding work. A refusal from either check ends in an empty result, with
 * the reason copied out if the caller gave a place for it.
 */
#include "HeifPlan.h"

namespace gfx::codec {

std::optional<HeifPlan> planHeif(const HeifContainer& container, const HeifRequest& request,
                                 HeifContainer::Refusal* refusal) {
    // A zero on either side selects the primary, so itemFor is called with two nonzero sides.
    const bool full = request.width == 0 || request.height == 0;
    const std::uint32_t id = request.primaryOnly || full
                                 ? container.primary().id
                                 : container.itemFor(request.width, request.height, request.tileSide);
    const bool thumbnail = id != container.primary().id;
    auto refused = container.checkDecode(id, request.maxPixelCount);
    const auto& item = container.item(id);
    // A thumbnail smaller than asked comes out at its own size, to be scaled up where it is shown.
    const bool scaledUp =
        thumbnail && (request.width > item.displayed.width || request.height > item.displayed.height);
    // Reached by the primary alone, since a thumbnail that is too small sets scaledUp. The
    // container's own refusal, when there is one, is kept.
    if (!refused && !scaledUp &&
        (request.width > item.displayed.width || request.height > item.displayed.height))
        refused =
            HeifContainer::Refusal{HeifContainer::Failure::Undecodable, "is asked larger than its picture"};
    if (refused) {
        if (refusal)
            *refusal = *refused;
        return std::nullopt;
    }
    // A 320 × 240 thumbnail asked at 400 × 300 comes out at 320 × 240.
    const bool whole = full || scaledUp;
    // A grid counts whole tiles, even where they reach past the picture's edge: 48 tiles of 512 ×
    // 512 make 12,582,912 pixels. The products are widened to 64 bits first.
    auto decoded = [&](const HeifContainer::Item& picture) {
        return picture.coding == HeifContainer::Coding::Grid
                   ? std::uint64_t(picture.tileWidth) * picture.tileHeight * picture.tiles.size()
                   : std::uint64_t(picture.storedWidth) * picture.storedHeight;
    };
    return HeifPlan{id,
                    item.displayed.width,
                    item.displayed.height,
                    whole ? item.displayed.width : request.width,
                    whole ? item.displayed.height : request.height,
                    item.alpha == 0,
                    decoded(item) + (item.alpha ? decoded(container.item(item.alpha)) : 0)};
}

} // namespace gfx::codec
