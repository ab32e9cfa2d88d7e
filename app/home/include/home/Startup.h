#pragma once

#include <foundation/AppDelegate.h>

namespace home {

// The home's part of start-up: fills FeatureScreens::shared() with what the program has built.
void registerStartup();

// The start-up makers of the program: the home screen, the ads start and the first-launch template
// download. The first-launch guide is left empty until it exists.
foundation::AppDelegate::Launch launch();

} // namespace home
