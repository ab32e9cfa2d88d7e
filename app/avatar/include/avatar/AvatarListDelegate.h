#pragma once

#include <avatar/AvatarListCategory.h>

#include <vector>

namespace ui {
struct IndexPath;
}

namespace avatar {

class AvatarListViewController;

// The style sheet's source of categories and the receiver of style taps (the avatar result presenter).
// Held weakly by the sheet; main thread.
class AvatarListDelegate {
public:
    virtual ~AvatarListDelegate() = default;

    // The user tapped `model`; `indexPath.item` is its position in the category, `indexPath.section` the
    // category's.
    virtual void didSelectAvatar(AvatarListViewController& list, const AvatarListModel& model,
                                 const ui::IndexPath& indexPath) = 0;
    // The categories in display order. The sheet copies them on every reload and never edits them.
    virtual std::vector<AvatarListCategory> avatarDataArray() const = 0;
};

} // namespace avatar
