#pragma once

#include <foundation/AnimationView.h>

namespace help {

// The cartoon photo guide's animation: "CartoonGuide/cartoon_guide" with the images of
// "CartoonGuide/images", fitted into the view and looping from the moment the view exists. Main thread
// only.
class CartoonGuideView : public foundation::AnimationView {
public:
    using foundation::AnimationView::AnimationView;

protected:
    void setupUI() override;
};

} // namespace help
