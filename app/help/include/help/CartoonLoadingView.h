#pragma once

#include <foundation/AnimationView.h>

namespace help {

// A looping spinner on a wide card, shown whole (fitted) in any shape of view; plays from creation.
class CartoonLoadingView : public foundation::AnimationView {
public:
    using foundation::AnimationView::AnimationView;

protected:
    void setupUI() override;
};

} // namespace help
