#pragma once

namespace foundation {

struct AppSettings;

// Installs the ads, consent and tracking services that `settings` choose as the program's shared ones
// (services::Ads::shared() and its siblings). Called once at start-up, before the ad module starts.
void installAdServices(const AppSettings& settings);

} // namespace foundation
