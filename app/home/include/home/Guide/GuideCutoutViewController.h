#pragma once

#include <home/Guide/GuideDemoViewController.h>

namespace home {

// The guide's second page: removing a photo's background, shown on a sample picture. Its views come from
// the interface "GuideCutoutViewController". Main thread only.
class GuideCutoutViewController : public GuideDemoViewController {
public:
    GuideCutoutViewController();
};

} // namespace home
