#pragma once

namespace panels {

// Which colour list of the outline file an outline-panel entry shows.
enum class BorderSettingColorType {
    normal,
    dual,
    neon,
};

} // namespace panels
