#pragma once

#include <foundation/AppDelegate.h>

namespace home {

// The home's part of start-up: fills FeatureScreens::shared() with what the program has built.
void registerStartup();

// The start-up makers of the program: the home screen, the first-launch guide, the ads start and the
// first-launch template download.
foundation::AppDelegate::Launch launch();

} // namespace home
