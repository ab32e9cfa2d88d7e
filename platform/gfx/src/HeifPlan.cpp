#include "HeifPlan.h"

namespace gfx::codec {

std::optional<HeifPlan> planHeif(const HeifContainer& container, const HeifRequest& request,
                                 HeifContainer::Refusal* refusal) {
    const std::uint32_t id = container.itemFor(request.atLeastWidth, request.atLeastHeight);
    if (auto refused = container.checkDecode(id, request.maxPixelCount)) {
        if (refusal)
            *refusal = *refused;
        return std::nullopt;
    }
    const auto& item = container.item(id);
    return HeifPlan{id, item.displayed.width, item.displayed.height, item.alpha == 0};
}

} // namespace gfx::codec
