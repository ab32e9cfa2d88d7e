/*
 * Settings of different types differ; original and custom match by type alone, others also need
 * equal layoutAspect and title.
 */
#include <foundation/CanvasSetting.h>

namespace foundation {

bool operator==(const CanvasSetting& a, const CanvasSetting& b) {
    if (a.type != b.type)
        return false;
    if (a.type == CanvasSettingType::original || a.type == CanvasSettingType::custom)
        return true;
    return a.layoutAspect == b.layoutAspect && a.title == b.title;
}

} // namespace foundation
