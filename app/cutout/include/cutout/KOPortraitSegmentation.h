#pragma once

#include <OrlinSegmentation/OrlinPortraitSegmentation.h>

namespace cutout {

// The segmentation the app creates, always through
// OrlinPortraitSegmentation::create<KOPortraitSegmentation>().
class KOPortraitSegmentation : public OrlinPortraitSegmentation {
public:
    using OrlinPortraitSegmentation::OrlinPortraitSegmentation;
};

} // namespace cutout
