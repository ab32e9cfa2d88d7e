#include <foundation/ColorAssets.h>

#include <ui/ColorAssets.h>

namespace foundation {

// The app's colour assets use the platform's asset format, so the platform
// reads and caches them.
std::optional<gfx::Color> ColorAssets::named(std::string_view name, const core::Bundle& bundle) {
    return ui::ColorAssets::named(name, bundle);
}

} // namespace foundation
