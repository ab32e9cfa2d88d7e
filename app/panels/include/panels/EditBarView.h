#pragma once

#include <panels/EditBarItem.h>

#include <ui/View.h>

#include <memory>
#include <optional>
#include <vector>

namespace panels {

class EditBarItemView;

// A fixed tool bar whose tiles share its width: 20-point margins at both ends, 10-point gaps, full
// height. The owner sets editItems, then calls reloadItems. Main thread.
class EditBarView : public ui::View {
public:
    using ui::View::View;

    // Handed to every tile.
    double imageHeight{48};
    std::optional<std::vector<EditBarItem>> editItems;
    // The tiles made from editItems, in order.
    std::vector<std::shared_ptr<EditBarItemView>> editBarItems;

    // Replaces the tiles by new ones made from editItems (none without items).
    virtual void reloadItems();
    virtual void layoutItems();

protected:
    void layoutSubviews() override;
};

} // namespace panels
