/*
 * Solves the frames that constraints ask for and tells superviews when the result calls for a new
 * layout. Constraint edits go straight to the solver once it is built; before that they are
 * ignored, because build() collects the installed constraints itself. Frame and intrinsic size
 * changes are only noted, and update() works them into the rows, so it has to run before frame()
 * is read. A constraint the solver refuses keeps an entry without an id, so that a later edit can
 * try it again.
 */
#include "LayoutEngine.h"

#include "ViewConstraints.h"

#include <ui/Constraint.h>
#include <ui/Layer.h>
#include <ui/View.h>

#include <core/Logger.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace ui {

namespace {

// The frame a view would have without its transform: what constraints place.
gfx::Rect untransformedFrame(const View& view) {
    // Only the size of the bounds counts, not their origin. A center of (100, 50), a 40 by 20 size
    // and an anchor point of (0.5, 0.5) give the origin (80, 40).
    gfx::Rect bounds = view.bounds();
    gfx::Point center = view.center();
    gfx::Point anchor = view.layer()->anchorPoint();
    return {center.x - anchor.x * bounds.width(), center.y - anchor.y * bounds.height(), bounds.width(),
            bounds.height()};
}

// Solved values carry rounding errors; without the tolerance, update() would ask for layouts over
// differences nobody can see.
bool sameFrame(const gfx::Rect& a, const gfx::Rect& b) {
    constexpr double tolerance = 1e-6;
    return std::abs(a.x() - b.x()) < tolerance && std::abs(a.y() - b.y()) < tolerance &&
           std::abs(a.width() - b.width()) < tolerance && std::abs(a.height() - b.height()) < tolerance;
}

SimplexSolver::Relation solverRelation(LayoutRelation relation) {
    switch (relation) {
    case LayoutRelation::LessThanOrEqual:
        return SimplexSolver::Relation::LessOrEqual;
    case LayoutRelation::GreaterThanOrEqual:
        return SimplexSolver::Relation::GreaterOrEqual;
    case LayoutRelation::Equal:
        break;
    }
    return SimplexSolver::Relation::Equal;
}

// Values above the required level are capped to it, so they count as required and not as something
// stronger.
SolverStrength strength(LayoutPriority priority) {
    return {std::min(priority.value, SolverStrength::requiredLevel), 1.0};
}

// A view without a superview is its own root, so a detached subtree has an engine separate from
// the hierarchy it may join later.
View& rootOf(View& view) {
    View* root = &view;
    while (root->superview())
        root = root->superview();
    return *root;
}

} // namespace

LayoutEngine::LayoutEngine(View& root) : m_root(root) {}

LayoutEngine::~LayoutEngine() = default;

// The root is looked up on each call, so a view that has moved reaches the engine of its present
// hierarchy. A new engine holds no rows until its first update().
LayoutEngine& LayoutEngine::of(View& view) {
    View& root = rootOf(view);
    auto& state = root.constraintState();
    if (!state.engine)
        state.engine = std::make_unique<LayoutEngine>(root);
    return *state.engine;
}

LayoutEngine* LayoutEngine::existing(View& view) {
    View& root = rootOf(view);
    return root.m_constraintState ? root.m_constraintState->engine.get() : nullptr;
}

// Row ids and variables mean something only to the solver that made them, and m_byView points into
// m_participants, so all of it goes together. The constraints keep their m_broken flag, which
// stops a rebuild from logging a known conflict again.
void LayoutEngine::invalidate() {
    m_built = false;
    m_entries.clear();
    m_byView.clear();
    m_participants.clear();
    m_solver.reset();
}

void LayoutEngine::build() {
    invalidate();
    m_solver = std::make_unique<SimplexSolver>();
    m_built = true;
    m_changed = true;
    // Every constraint-driven view takes part (its intrinsic size counts even
    // without constraints), then every active constraint, tree order.
    std::vector<View*> stack{&m_root};
    std::vector<View*> order;
    while (!stack.empty()) {
        View* view = stack.back();
        stack.pop_back();
        order.push_back(view);
        const auto& subviews = view->subviews();
        // Pushed in reverse so that the first subview is popped first: a root with A (holding A1)
        // and B is visited as root, A, A1, B.
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
            stack.push_back(it->get());
    }
    for (View* view : order) {
        // Views that keep their own frames are not added here; attribute() brings them in when a
        // constraint needs them.
        if (!view->translatesAutoresizingMaskIntoConstraints() && view != &m_root)
            participant(*view);
    }
    for (View* view : order) {
        if (!view->m_constraintState)
            continue;
        // Goes through a copy, so the loop does not depend on the installed list staying unchanged
        // during insert().
        for (const auto& constraint : std::vector(view->m_constraintState->installed))
            insert(*constraint);
    }
}

// Finds the view's unknowns or makes them, which needs a live solver. Participants are allocated
// one by one, so the pointers in m_byView stay valid while the vector grows. `driven` is settled
// here once; a view that changes its role needs invalidate().
LayoutEngine::Participant& LayoutEngine::participant(View& view) {
    auto found = m_byView.find(&view);
    if (found != m_byView.end())
        return *found->second;
    auto p = std::make_unique<Participant>();
    p->view = &view;
    // The root is never driven, whatever its autoresizing setting: nothing above it could place
    // it, and the other frames need a fixed base.
    p->driven = !view.translatesAutoresizingMaskIntoConstraints() && &view != &m_root;
    p->x = m_solver->newVariable();
    p->y = m_solver->newVariable();
    p->width = m_solver->newVariable();
    p->height = m_solver->newVariable();
    if (!p->driven) {
        p->fixedFrame = untransformedFrame(view);
        const std::array<std::pair<SolverVariable, double>, 4> stays = {
            {{p->x, p->fixedFrame.x()},
             {p->y, p->fixedFrame.y()},
             {p->width, p->fixedFrame.width()},
             {p->height, p->fixedFrame.height()}}};
        // Each row reads variable - value = 0: an x of 10 is stored with the constant -10, the
        // form updateFixedFrame() later rewrites.
        for (size_t i = 0; i < 4; ++i)
            p->stays[i] = m_solver->add(LinearExpression(stays[i].first) - stays[i].second,
                                        SimplexSolver::Relation::Equal);
    }
    Participant& result = *p;
    m_byView.emplace(&view, p.get());
    m_participants.push_back(std::move(p));
    return result;
}

LinearExpression LayoutEngine::attribute(View& view, LayoutAttribute attribute, View& container) {
    Participant& p = participant(view);
    // Positions are in the container's coordinates: add the origins of the
    // view and of its ancestors below the container.
    LinearExpression left;
    LinearExpression top;
    // If B has x 5 inside A, and A has x 20 inside the container, the left edge of B is A.x + B.x
    // = 25. For the container itself the loop adds nothing, which leaves its left and top at 0.
    for (View* v = &view; v && v != &container; v = v->superview()) {
        Participant& q = participant(*v);
        left += q.x;
        top += q.y;
    }
    switch (attribute) {
    case LayoutAttribute::Left:
    // Leading is the same as left, and trailing the same as right, whatever the text direction.
    case LayoutAttribute::Leading:
        return left;
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing:
        return left + p.width;
    case LayoutAttribute::CenterX:
        return left + 0.5 * LinearExpression(p.width);
    case LayoutAttribute::Width:
        return p.width;
    case LayoutAttribute::Top:
        return top;
    case LayoutAttribute::Bottom:
        return top + p.height;
    case LayoutAttribute::CenterY:
        return top + 0.5 * LinearExpression(p.height);
    case LayoutAttribute::Height:
        return p.height;
    case LayoutAttribute::NotAnAttribute:
        break;
    }
    return {};
}

void LayoutEngine::insert(Constraint& constraint) {
    auto first = constraint.firstItem();
    auto second = constraint.secondItem();
    View* container = constraint.m_container;
    // Without a first view or a container there is nothing to write the row in, so no entry is
    // made either.
    if (!first || !container)
        return;
    LinearExpression expression = attribute(*first, constraint.firstAttribute(), *container);
    if (second && constraint.secondAttribute() != LayoutAttribute::NotAnAttribute)
        expression = expression -
                     constraint.multiplier() * attribute(*second, constraint.secondAttribute(), *container);
    // The row reads first - multiplier × second - constant, compared with 0. Saving the constant
    // before the constraint's own is taken off lets constantChanged() work out the new one: with a
    // base of 0, going from 8 to 12 turns -8 into -12.
    Entry entry{constraint.sharedAs<Constraint>(), std::nullopt, expression.constant};
    expression.constant -= constraint.constant();
    entry.id =
        m_solver->add(expression, solverRelation(constraint.relation()), strength(constraint.priority()));
    // The entry shares ownership, so the constraint used as the key stays alive as long as it is
    // listed. It is stored even when the solver refused the row.
    m_entries[&constraint] = std::move(entry);
    m_changed = true;
    if (m_entries[&constraint].id) {
        constraint.m_broken = false;
    } else if (!constraint.m_broken) {
        // The flag is set before reporting, and only a constraint not yet marked is logged, so a
        // lasting conflict gives one message.
        constraint.m_broken = true;
        reportConflict(constraint);
    }
}

void LayoutEngine::add(Constraint& constraint) {
    if (m_built)
        insert(constraint);
}

void LayoutEngine::remove(Constraint& constraint) {
    if (!m_built)
        return;
    auto found = m_entries.find(&constraint);
    if (found == m_entries.end())
        return;
    if (found->second.id)
        m_solver->remove(*found->second.id);
    m_entries.erase(found);
    m_changed = true;
}

void LayoutEngine::constantChanged(Constraint& constraint) {
    if (!m_built)
        return;
    auto found = m_entries.find(&constraint);
    if (found == m_entries.end())
        return;
    Entry& entry = found->second;
    m_changed = true;
    if (!entry.id) {
        // Left out after a conflict: try again with the new constant.
        m_entries.erase(found);
        // Clearing the flag lets a renewed failure be logged, since the new constant makes it a
        // new conflict.
        constraint.m_broken = false;
        insert(constraint);
        return;
    }
    // The row is adjusted in place. When the required rows cannot all hold with the new value, it
    // is the edited constraint that gives way.
    if (!m_solver->setConstant(*entry.id, entry.baseConstant - constraint.constant()))
        breakConstraint(constraint);
}

void LayoutEngine::priorityChanged(Constraint& constraint) {
    if (!m_built)
        return;
    // The strength is handed over when a row is added, so a new priority means taking the row out
    // and adding it again.
    remove(constraint);
    constraint.m_broken = false;
    insert(constraint);
}

// Only marks the view; its size is read in the next update(), so several changes before that cost
// one replacement of the rows.
void LayoutEngine::intrinsicSizeChanged(View& view) {
    auto found = m_byView.find(&view);
    if (found != m_byView.end())
        found->second->intrinsicStale = true;
}

void LayoutEngine::frameChanged(View& view) {
    auto found = m_byView.find(&view);
    // Driven views are skipped because layout itself sets their frames. Once one change is pending
    // the superviews are already marked, so further ones add nothing until update() clears the
    // flag.
    if (found == m_byView.end() || found->second->driven || m_fixedFramesPending)
        return;
    // Layouts often set the same frame again: only a real change counts, or
    // the views it marks would set it again and again.
    if (untransformedFrame(view) == found->second->fixedFrame)
        return;
    m_fixedFramesPending = true;
    for (auto& p : m_participants) {
        if (p->driven && p->view->superview())
            p->view->superview()->setNeedsLayout();
    }
}

// Before the first build m_byView is empty, so only the views' roles and their own constraints
// decide.
bool LayoutEngine::concerns(View& subtree) const {
    if (m_byView.contains(&subtree) || !subtree.translatesAutoresizingMaskIntoConstraints() ||
        !subtree.constraints().empty())
        return true;
    for (const auto& subview : subtree.subviews()) {
        if (concerns(*subview))
            return true;
    }
    return false;
}

// Takes the row out but leaves the entry, so a change of constant or priority can bring the
// constraint back. As m_entries keeps its elements, callers may do this while looping over it.
void LayoutEngine::breakConstraint(Constraint& constraint) {
    auto found = m_entries.find(&constraint);
    if (found == m_entries.end() || !found->second.id)
        return;
    m_solver->remove(*found->second.id);
    found->second.id.reset();
    m_changed = true;
    if (!constraint.m_broken) {
        constraint.m_broken = true;
        reportConflict(constraint);
    }
}

bool LayoutEngine::involves(const Constraint& constraint, const View& view) const {
    return constraint.firstItem().get() == &view || constraint.secondItem().get() == &view;
}

void LayoutEngine::reportConflict(const Constraint& broken) {
    std::string message = "Unable to satisfy every required constraint; leaving out " + broken.description() +
                          ". Constraints involved:";
    std::vector<const View*> items;
    for (const auto& item : {broken.firstItem(), broken.secondItem()}) {
        if (item)
            items.push_back(item.get());
    }
    for (const auto& p : m_participants) {
        if (std::find(items.begin(), items.end(), p->view) == items.end())
            continue;
        if (!p->driven) {
            gfx::Rect f = p->fixedFrame;
            message += "\n    " + p->view->className() + " keeps its frame (" + std::to_string(f.x()) + ", " +
                       std::to_string(f.y()) + ", " + std::to_string(f.width()) + ", " +
                       std::to_string(f.height()) + ")";
        }
    }
    for (const auto& [key, entry] : m_entries) {
        const Constraint& other = *entry.constraint;
        // The broken constraint has no id by now, so it is not listed twice. Weaker constraints
        // are left out because they yield instead of conflicting.
        if (!entry.id || !other.priority().isRequired())
            continue;
        bool shares =
            std::any_of(items.begin(), items.end(), [&](const View* v) { return involves(other, *v); });
        if (shares)
            message += "\n    " + other.description();
    }
    core::Logger::error(message);
}

void LayoutEngine::updateFixedFrame(Participant& p) {
    gfx::Rect now = untransformedFrame(*p.view);
    const std::array<double, 4> values = {now.x(), now.y(), now.width(), now.height()};
    const std::array<double, 4> held = {p.fixedFrame.x(), p.fixedFrame.y(), p.fixedFrame.width(),
                                        p.fixedFrame.height()};
    // Compared exactly, unlike sameFrame(), so the rows follow even the smallest move.
    if (values == held)
        return;
    p.fixedFrame = now;
    m_changed = true;
    for (size_t i = 0; i < 4; ++i) {
        // Only the values that differ are touched: a view moved from x 10 to x 25 has one row
        // changed, from -10 to -25.
        if (values[i] == held[i] || !p.stays[i])
            continue;
        if (m_solver->setConstant(*p.stays[i], -values[i]))
            continue;
        // A required constraint holds this view where it no longer is: the
        // view's own frame wins, the constraints holding it are left out.
        for (auto& [key, entry] : m_entries) {
            if (entry.id && entry.constraint->priority().isRequired() && involves(*entry.constraint, *p.view))
                breakConstraint(*entry.constraint);
        }
        // Tried again now that the required constraints naming this view are out of the way.
        m_solver->setConstant(*p.stays[i], -values[i]);
    }
}

void LayoutEngine::updateIntrinsic(Participant& p) {
    if (!p.intrinsicStale)
        return;
    p.intrinsicStale = false;
    m_changed = true;
    // The old rows go first, because both the size and the two priorities may have changed.
    for (auto& id : p.intrinsic) {
        if (id)
            m_solver->remove(*id);
        id.reset();
    }
    gfx::Size size = p.view->intrinsicContentSize();
    const std::array<std::pair<double, SolverVariable>, 2> axes = {
        {{size.width, p.width}, {size.height, p.height}}};
    for (size_t axis = 0; axis < 2; ++axis) {
        auto [value, variable] = axes[axis];
        // A negative value stands for no intrinsic size on this axis, which then gets no rows.
        if (value < 0)
            continue;
        auto layoutAxis = axis == 0 ? LayoutAxis::Horizontal : LayoutAxis::Vertical;
        LinearExpression expression = LinearExpression(variable) - value;
        // Slots 0 and 1 belong to the width, 2 and 3 to the height. For an intrinsic width of 80,
        // hugging asks for width ≤ 80 and compression resistance for width ≥ 80, each with its own
        // priority.
        p.intrinsic[2 * axis] = m_solver->add(expression, SimplexSolver::Relation::LessOrEqual,
                                              strength(p.view->contentHuggingPriority(layoutAxis)));
        p.intrinsic[2 * axis + 1] =
            m_solver->add(expression, SimplexSolver::Relation::GreaterOrEqual,
                          strength(p.view->contentCompressionResistancePriority(layoutAxis)));
    }
}

void LayoutEngine::update(View* laidOut) {
    if (!m_built)
        build();
    // Cleared before the frames are read, so that a frame set during the layout that follows is
    // noticed again.
    m_fixedFramesPending = false;
    for (auto& p : m_participants) {
        if (p->driven)
            updateIntrinsic(*p);
        else
            updateFixedFrame(*p);
    }
    if (!m_changed)
        return;
    m_changed = false;
    for (auto& p : m_participants) {
        View* superview = p->view->superview();
        if (!p->driven || !superview || superview == laidOut)
            continue;
        // Participants are always in m_byView and the solver exists after build(), so frame() has
        // a value here.
        if (!sameFrame(*frame(*p->view), untransformedFrame(*p->view)))
            superview->setNeedsLayout();
    }
}

std::optional<gfx::Rect> LayoutEngine::frame(const View& view) const {
    auto found = m_byView.find(&view);
    if (found == m_byView.end() || !m_solver)
        return std::nullopt;
    const Participant& p = *found->second;
    const double width = m_solver->value(p.width);
    const double height = m_solver->value(p.height);
    // The flag lives in the participant, so the message can appear again only after a rebuild.
    // With a leading edge at 50 and a trailing edge at 30 the width solves to -20, and the view
    // gets x 50 and width 0.
    if ((width < 0 || height < 0) && !p.negativeSizeReported) {
        p.negativeSizeReported = true;
        reportNegativeSize(p, width, height);
    }
    return gfx::Rect{m_solver->value(p.x), m_solver->value(p.y), std::max(width, 0.0), std::max(height, 0.0)};
}

void LayoutEngine::reportNegativeSize(const Participant& p, double width, double height) const {
    std::string message = "The constraints give " + p.view->className() + " a negative size (" +
                          std::to_string(width) + " × " + std::to_string(height) +
                          "); it is laid out as zero at its leading and top edges. Constraints involved:";
    for (const auto& [key, entry] : m_entries) {
        // Constraints of any priority are listed, unlike in reportConflict(), since a weak one can
        // cause a negative size as well.
        if (entry.id && involves(*entry.constraint, *p.view))
            message += "\n    " + entry.constraint->description();
    }
    core::Logger::error(message);
}

} // namespace ui
