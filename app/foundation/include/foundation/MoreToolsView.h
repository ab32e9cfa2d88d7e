#pragma once

#include <foundation/MoreActionType.h>

#include <ui/View.h>

#include <functional>
#include <vector>

namespace foundation {

// The save page's row of feature tiles. The home screen's implementation (through HomeServices) draws
// one tile per tool; this base draws nothing. Main thread only.
class MoreToolsView : public ui::View {
public:
    using ui::View::View;

    const std::vector<MoreActionType>& tools() const { return m_tools; }
    void setTools(std::vector<MoreActionType> tools) { m_tools = std::move(tools); }
    // Called with the tool whose tile was tapped.
    void setShowAction(std::function<void(MoreActionType)> action) { m_showAction = std::move(action); }
    const std::function<void(MoreActionType)>& showAction() const { return m_showAction; }
    // Builds the tiles for tools() again.
    virtual void reloadData() {}

private:
    std::vector<MoreActionType> m_tools;
    std::function<void(MoreActionType)> m_showAction;
};

} // namespace foundation
