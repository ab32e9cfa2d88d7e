#pragma once

#include <foundation/KOAnimationView.h>

namespace help {

// The AI expand help page's proportion demonstration; it only gives the view its own class name.
class AIExpandGuideProportionAnimationView : public foundation::KOAnimationView {
public:
    using foundation::KOAnimationView::KOAnimationView;
};

} // namespace help
