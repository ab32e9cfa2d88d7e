#pragma once

namespace foundation {

// The ad format of a unit. `unknown` marks a unit that only gathers ids read from remote configuration.
enum class ADType { interstitial, banner, native, unknown };

} // namespace foundation
