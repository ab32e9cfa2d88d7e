#pragma once

#include <home/Guide/GuideDemoViewController.h>

namespace home {

// The guide's last page: changing a photo's background, shown on a sample picture; its next button ends
// the guide. Its views come from the interface "GuideEditViewController". Main thread only.
class GuideEditViewController : public GuideDemoViewController {
public:
    GuideEditViewController();
};

} // namespace home
