#pragma once

#include <OrlinSegmentation/OrlinPortraitSegmentation.h>

namespace cutout {

// The segmentation the app uses: the process's one object, OrlinPortraitSegmentation::share<
// KOPortraitSegmentation>() (CoreMLManager holds it), or one of its own made through
// OrlinPortraitSegmentation::create<KOPortraitSegmentation>().
class KOPortraitSegmentation : public OrlinPortraitSegmentation {
public:
    using OrlinPortraitSegmentation::OrlinPortraitSegmentation;
};

} // namespace cutout
