#pragma once

#include <foundation/AnimationView.h>

namespace help {

// Two circling balls for a result tile that is still loading; plays from creation.
class DoubleBallLoadingView : public foundation::AnimationView {
public:
    using foundation::AnimationView::AnimationView;

protected:
    void setupUI() override;
};

} // namespace help
