#include <editor/TemplateSize.h>

namespace editor {

bool TemplateSize::isUsable(double width, double height) {
    // Written so that NaN fails every comparison and is refused.
    const bool sidesInRange =
        width >= kMinSide && width <= kMaxSide && height >= kMinSide && height <= kMaxSide;
    return sidesInRange && width <= height * kMaxAspect && height <= width * kMaxAspect;
}

} // namespace editor
