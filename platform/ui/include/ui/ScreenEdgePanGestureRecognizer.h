#pragma once

#include <ui/PanGestureRecognizer.h>

namespace ui {

// A pan that only starts from one of the chosen edges of the window: the
// first finger must go down within a short distance of such an edge.
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
public:
    enum Edge : unsigned { Top = 1, Left = 2, Bottom = 4, Right = 8, All = 15 };

    using PanGestureRecognizer::PanGestureRecognizer;

    unsigned edges() const { return m_edges; }
    void setEdges(unsigned edges) { m_edges = edges; }

    // How far from the edge (points) a touch may start.
    static constexpr double edgeDistance = 20.0;

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;

private:
    unsigned m_edges{0};
};

} // namespace ui
