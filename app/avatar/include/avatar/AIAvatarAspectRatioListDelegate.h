#pragma once

namespace avatar {

class AIAvatarAspectRatioListView;

// The crop screen: told of every selection in the ratio strip. Held weakly; main thread.
class AIAvatarAspectRatioListDelegate {
public:
    virtual ~AIAvatarAspectRatioListDelegate() = default;

    // `aspectRatio` is width ÷ height; the ratio code the server takes is `row` + 1.
    virtual void didSelectAspectRatio(AIAvatarAspectRatioListView& list, double aspectRatio, int row) = 0;
};

} // namespace avatar
