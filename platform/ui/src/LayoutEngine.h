#pragma once

#include "SimplexSolver.h"

#include <gfx/Rect.h>

#include <ui/Forward.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ui {

// The constraint solver of one view hierarchy, kept by its root view.
//
// Each view taking part has four unknowns: its frame's origin in its
// superview's coordinates (transforms aside) and its size. A constraint is
// written in the coordinates of the view it is installed on, whose left and
// top edges are 0 there; a view further down adds its ancestors' origins.
// Views that keep their own frames are held to them by required equalities
// whose constants follow their frames. Activation and deactivation add and
// remove rows; constant changes re-optimise in place; a change to the view
// tree rebuilds everything at the next layout.
class LayoutEngine {
public:
    explicit LayoutEngine(View& root);
    ~LayoutEngine();
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    // The engine of the hierarchy `view` belongs to: made when missing, or
    // null when there is none yet.
    static LayoutEngine& of(View& view);
    static LayoutEngine* existing(View& view);

    void add(Constraint& constraint);
    void remove(Constraint& constraint);
    void constantChanged(Constraint& constraint);
    void priorityChanged(Constraint& constraint);
    void intrinsicSizeChanged(View& view);
    // A view's frame was set: when the view keeps its own frame and takes
    // part, the views driven by constraints are laid out again.
    void frameChanged(View& view);
    // The tree or a view's role changed: rebuild at the next update().
    void invalidate();
    // Whether a subtree joining or leaving the hierarchy matters here (it
    // takes part, is driven or holds constraints).
    bool concerns(View& subtree) const;

    // Brings the solution up to date with every change and with the frames of
    // views that keep theirs, and marks for layout the superviews (other than
    // `laidOut`) of constraint-driven views whose frames now differ.
    void update(View* laidOut);
    // The solved frame of a view taking part. A negative solved width or height comes out as zero
    // at the solved leading (top) edge, reported once with the constraints involved.
    std::optional<gfx::Rect> frame(const View& view) const;

private:
    struct Participant {
        View* view;
        bool driven;
        SolverVariable x, y, width, height;
        // Views keeping their frames: x, y, width, height held to `fixedFrame`.
        std::array<std::optional<SimplexSolver::ConstraintId>, 4> stays;
        gfx::Rect fixedFrame;
        // Driven views: hugging and compression resistance per axis.
        std::array<std::optional<SimplexSolver::ConstraintId>, 4> intrinsic;
        bool intrinsicStale{true};
        mutable bool negativeSizeReported{false};
    };
    struct Entry {
        std::shared_ptr<Constraint> constraint;
        std::optional<SimplexSolver::ConstraintId> id;
        // Expression constant without the constraint's own constant.
        double baseConstant{0};
    };

    void build();
    Participant& participant(View& view);
    LinearExpression attribute(View& view, LayoutAttribute attribute, View& container);
    void insert(Constraint& constraint);
    void updateFixedFrame(Participant& p);
    void updateIntrinsic(Participant& p);
    void breakConstraint(Constraint& constraint);
    void reportConflict(const Constraint& broken);
    void reportNegativeSize(const Participant& p, double width, double height) const;
    bool involves(const Constraint& constraint, const View& view) const;

    View& m_root;
    std::unique_ptr<SimplexSolver> m_solver;
    bool m_built{false};
    bool m_changed{true};
    bool m_fixedFramesPending{false};
    std::vector<std::unique_ptr<Participant>> m_participants;
    std::unordered_map<const View*, Participant*> m_byView;
    std::unordered_map<const Constraint*, Entry> m_entries;
};

} // namespace ui
