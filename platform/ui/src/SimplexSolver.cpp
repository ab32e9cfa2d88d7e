/*
 * Keeps linear constraints as a tableau in which each entry of m_rows gives one basic symbol as a
 * constant plus multiples of parametric symbols. Parametric symbols count as zero, so a basic
 * symbol's value is its row's constant. add() turns a constraint into a row, solves it for a
 * suitable symbol, charges its errors to m_objective and runs optimize(). setConstant() shifts
 * constants and lets dualOptimize() repair the signs, while remove() pivots the constraint's
 * marker into the basis and drops that row. Throughout, a basic symbol must not appear in the
 * cells of another row or of the objective.
 */
#include "SimplexSolver.h"

#include <cmath>
#include <limits>

namespace ui {

namespace {

constexpr double epsilon = 1e-8;

bool nearZero(double value) {
    return std::abs(value) < epsilon;
}

} // namespace

// ---- Rows ----------------------------------------------------------------------

double SimplexSolver::Row::coefficient(Symbol symbol) const {
    auto found = cells.find(symbol);
    return found == cells.end() ? 0.0 : found->second;
}

// A cell whose sum cancels to within epsilon is erased, so 2x plus -2x leaves no x behind. Later
// searches can then take a cell's presence to mean that the symbol matters.
void SimplexSolver::Row::add(Symbol symbol, double value) {
    auto [it, inserted] = cells.try_emplace(symbol, 0.0);
    it->second += value;
    if (nearZero(it->second))
        cells.erase(it);
}

// The other row must be a different object, because adding a cell can erase from the map that the
// loop walks.
void SimplexSolver::Row::add(const Row& other, double factor) {
    constant += other.constant * factor;
    for (auto [symbol, value] : other.cells)
        add(symbol, value * factor);
}

// The symbol must be in the row, since the lookup is used unchecked. Moving it to the left side
// divides the rest by its negated coefficient: 0 = 6 + 2x - 4y solved for x has factor -0.5 and
// gives x = -3 + 2y.
void SimplexSolver::Row::solveFor(Symbol symbol) {
    auto found = cells.find(symbol);
    double factor = -1.0 / found->second;
    cells.erase(found);
    constant *= factor;
    for (auto& cell : cells)
        cell.second *= factor;
}

void SimplexSolver::Row::substitute(Symbol symbol, const Row& expression) {
    auto found = cells.find(symbol);
    if (found == cells.end())
        return;
    // The coefficient is read before the erase invalidates the iterator. With y = 1 + 3x and x = 2
    // - s, the 3 is kept, x goes, and adding three times the expression gives y = 7 - 3s.
    double value = found->second;
    cells.erase(found);
    add(expression, value);
}

// ---- Solver --------------------------------------------------------------------

SimplexSolver::SimplexSolver() {
    // Symbol 0 stands for "none".
    m_kinds.push_back(Kind::Dummy);
}

SimplexSolver::~SimplexSolver() = default;

// A symbol is its index in m_kinds, so the list may grow but must not be reordered or shortened.
// The constructor fills slot 0, which makes 1 the first number handed out.
SimplexSolver::Symbol SimplexSolver::newSymbol(Kind kind) {
    m_kinds.push_back(kind);
    return Symbol(m_kinds.size() - 1);
}

SolverVariable SimplexSolver::newVariable() {
    return {newSymbol(Kind::External)};
}

// A variable without a row is parametric or unused, and both read as zero.
double SimplexSolver::value(SolverVariable variable) const {
    auto found = m_rows.find(variable.id);
    return found == m_rows.end() ? 0.0 : found->second.constant;
}

bool SimplexSolver::contains(ConstraintId id) const {
    return m_constraints.contains(id.value);
}

SimplexSolver::Row SimplexSolver::rowFor(const LinearExpression& expression, Relation relation,
                                         Strength strength, Record& record) {
    // Everything becomes `expression >= 0` or `expression = 0`.
    record.sign = relation == Relation::LessOrEqual ? -1.0 : 1.0;
    Row row;
    // Flipping a <= relation negates constant and terms alike. For x - 10 <= 0 the row becomes 10
    // - x - marker, so the marker measures the room left below 10.
    row.constant = expression.constant * record.sign;
    for (auto [variable, value] : expression.terms) {
        // A basic variable is replaced by its row, so that the new row mentions parametric symbols
        // alone, as the tableau requires.
        auto basic = m_rows.find(variable.id);
        if (basic != m_rows.end())
            row.add(basic->second, value * record.sign);
        else
            row.add(variable.id, value * record.sign);
    }
    // The marker enters with coefficient -1: expression - marker (+ error) = 0.
    if (relation != Relation::Equal) {
        record.marker = newSymbol(Kind::Slack);
        row.add(record.marker, -1.0);
        if (!strength.isRequired()) {
            // The error makes up what the expression lacks. With x - 10 <= 0 and x at 13, the
            // flipped expression is -3, the slack is 0 and the error is 3.
            record.other = newSymbol(Kind::Error);
            row.add(record.other, 1.0);
        }
    } else if (strength.isRequired()) {
        // A dummy is not pivotable, so optimize() cannot move it away from zero. It stays in the
        // tableau to show where this constraint's constant has gone, which applyConstantChange()
        // and remove() depend on.
        record.marker = newSymbol(Kind::Dummy);
        row.add(record.marker, -1.0);
    } else {
        // Two non-negative errors split the deviation: the marker takes an excess and the other a
        // shortfall. Charging both therefore costs the absolute error.
        record.marker = newSymbol(Kind::Error);
        record.other = newSymbol(Kind::Error);
        row.add(record.marker, -1.0);
        row.add(record.other, 1.0);
    }
    return row;
}

// Picks a symbol that the new row can be solved for without breaking feasibility. An empty result
// sends add() on to the dummy check or the artificial variable.
std::optional<SimplexSolver::Symbol> SimplexSolver::chooseSubject(const Row& row,
                                                                  const Record& record) const {
    // An unrestricted variable keeps every restricted row feasible.
    for (auto [symbol, value] : row.cells) {
        if (kind(symbol) == Kind::External)
            return symbol;
    }
    // So does one of the constraint's new slack or error variables, which no
    // other row holds, when solving for it leaves a non-negative constant.
    for (Symbol symbol : {record.marker, record.other}) {
        if (symbol == 0 || !isPivotable(symbol))
            continue;
        // Solving divides the constant by the negated coefficient, so opposite signs give a
        // non-negative result: constant 5 with coefficient -1 yields 5, and so does constant -5
        // with coefficient 1.
        double value = row.coefficient(symbol);
        if ((value < 0 && row.constant >= 0) || (value > 0 && row.constant <= 0))
            return symbol;
    }
    return std::nullopt;
}

// Makes the symbol basic by replacing it in the rows, the objective and, during phase one, the
// artificial objective. The row itself must already be solved for the symbol and no longer contain
// it.
void SimplexSolver::insertRow(Symbol basic, Row row) {
    for (auto& [symbol, other] : m_rows)
        other.substitute(basic, row);
    for (auto& [level, objective] : m_objective)
        objective.substitute(basic, row);
    if (m_artificial)
        m_artificial->substitute(basic, row);
    m_rows[basic] = std::move(row);
}

// Swaps the two symbols' roles. If s = 6 - 2e leaves for e, the row is rewritten as 0 = 6 - 2e - s
// and solved to e = 3 - 0.5s. The old row is taken out first so that insertRow() does not
// substitute into it.
void SimplexSolver::pivot(Symbol entering, Symbol leaving) {
    auto found = m_rows.find(leaving);
    Row row = std::move(found->second);
    m_rows.erase(found);
    row.add(leaving, -1.0);
    row.solveFor(entering);
    insertRow(entering, std::move(row));
}

// A factor of 1 charges an error and -1 takes the same charge back. A basic symbol is charged
// through its row, which keeps the objective in parametric symbols.
void SimplexSolver::addToObjective(Symbol symbol, Strength strength, double factor) {
    Row& objective = m_objective[strength.level];
    double weight = strength.weight * factor;
    auto basic = m_rows.find(symbol);
    if (basic != m_rows.end())
        objective.add(basic->second, weight);
    else
        objective.add(symbol, weight);
}

std::optional<SimplexSolver::ConstraintId> SimplexSolver::add(const LinearExpression& expression,
                                                              Relation relation, Strength strength) {
    Record record;
    record.constant = expression.constant;
    record.strength = strength;
    Row row = rowFor(expression, relation, strength, record);

    if (auto subject = chooseSubject(row, record)) {
        row.solveFor(*subject);
        insertRow(*subject, std::move(row));
    } else {
        bool onlyDummies = true;
        for (auto [symbol, value] : row.cells)
            onlyDummies = onlyDummies && kind(symbol) == Kind::Dummy;
        // The marker is among these dummies. After a required x = 5, a second x = 5 reduces to
        // constant 0 and is kept as redundant, whereas x = 6 reduces to -1 and is refused.
        if (onlyDummies) {
            // A combination of required equalities: redundant when it agrees
            // with them, a contradiction otherwise.
            if (!nearZero(row.constant))
                return std::nullopt;
            row.solveFor(record.marker);
            insertRow(record.marker, std::move(row));
        } else if (!addWithArtificialVariable(std::move(row))) {
            return std::nullopt;
        }
    }

    // Errors are charged after the row is in the tableau, because one of them may have become
    // basic. An inequality's marker is a slack and costs nothing.
    if (!strength.isRequired()) {
        if (relation == Relation::Equal)
            addToObjective(record.marker, strength, 1.0);
        addToObjective(record.other, strength, 1.0);
    }
    optimize(nullptr);
    ConstraintId id{m_nextConstraint++};
    m_constraints.emplace(id.value, record);
    return id;
}

bool SimplexSolver::addWithArtificialVariable(Row row) {
    // Phase one: a new variable a = row (feasible with a non-negative
    // constant) is driven to zero; if it cannot be, the row cannot hold.
    if (row.constant < 0) {
        row.constant = -row.constant;
        for (auto& cell : row.cells)
            cell.second = -cell.second;
    }
    Symbol artificial = newSymbol(Kind::Artificial);
    // This copy is the quantity to minimise. insertRow() rewrites it through m_artificial at each
    // pivot, so its constant ends as the smallest value the artificial variable could reach.
    Row objective = row;
    m_rows[artificial] = std::move(row);
    m_artificial = &objective;
    optimize(&objective);
    // The pointer refers to a local row and must be cleared before this method returns.
    m_artificial = nullptr;
    bool satisfiable = nearZero(objective.constant);

    auto found = m_rows.find(artificial);
    if (found != m_rows.end()) {
        Row basicRow = std::move(found->second);
        m_rows.erase(found);
        // Every other row is free of the new constraint here, so dropping
        // this one restores the tableau as it was before.
        if (!satisfiable)
            return false;
        if (basicRow.cells.empty())
            return true;
        // The artificial variable is basic at about zero, so it can be swapped out whichever sign
        // the coefficient has. A slack or error is preferred, with the first cell as fallback.
        Symbol entering = basicRow.cells.begin()->first;
        for (auto [symbol, value] : basicRow.cells) {
            if (isPivotable(symbol)) {
                entering = symbol;
                break;
            }
        }
        basicRow.add(artificial, -1.0);
        basicRow.solveFor(entering);
        insertRow(entering, std::move(basicRow));
    }
    // The artificial variable is parametric now, so zero: drop it.
    for (auto& [symbol, other] : m_rows)
        other.cells.erase(artificial);
    for (auto& [level, objectiveRow] : m_objective)
        objectiveRow.cells.erase(artificial);
    return satisfiable;
}

// Compares scaled costs level by level, strongest first. A lower level is consulted when the
// higher ones agree within epsilon.
int SimplexSolver::compareCost(Symbol symbol, double scale, Symbol other, double otherScale) const {
    for (const auto& [level, objective] : m_objective) {
        double a = objective.coefficient(symbol) * scale;
        double b = objective.coefficient(other) * otherScale;
        if (!nearZero(a - b))
            return a < b ? -1 : 1;
    }
    return 0;
}

// The strongest level with a noticeable cost decides, so +1 there outweighs -100 at a weaker
// level.
bool SimplexSolver::hasNegativeCost(Symbol symbol) const {
    for (const auto& [level, objective] : m_objective) {
        double value = objective.coefficient(symbol);
        if (!nearZero(value))
            return value < 0;
    }
    return false;
}

// Repeatedly raises a symbol that lowers the cost until none is left. The tableau must be feasible
// on entry, and the ratio test below keeps it so.
void SimplexSolver::optimize(const Row* artificial) {
    for (;;) {
        // Entering: the lowest-numbered pivotable symbol that lowers the
        // objective (Bland's rule, so degenerate pivots cannot cycle).
        Symbol entering = 0;
        if (artificial) {
            for (auto [symbol, value] : artificial->cells) {
                if (isPivotable(symbol) && value < -epsilon) {
                    entering = symbol;
                    break;
                }
            }
        } else {
            Symbol best = std::numeric_limits<Symbol>::max();
            for (const auto& [level, objective] : m_objective) {
                for (auto [symbol, value] : objective.cells) {
                    if (symbol < best && isPivotable(symbol) && hasNegativeCost(symbol))
                        best = symbol;
                }
            }
            if (best != std::numeric_limits<Symbol>::max())
                entering = best;
        }
        if (entering == 0)
            return;

        // Leaving: the restricted row that limits the entering symbol first.
        Symbol leaving = 0;
        double bestRatio = std::numeric_limits<double>::infinity();
        for (const auto& [basic, row] : m_rows) {
            if (kind(basic) == Kind::External)
                continue;
            // Rows with a negative coefficient shrink as the entering symbol grows. For s = 6 - 2e
            // and t = 4 - e the limits are 3 and 4, so s leaves; choosing t would drive s to -2.
            double value = row.coefficient(entering);
            if (value >= -epsilon)
                continue;
            double ratio = -row.constant / value;
            if (ratio < bestRatio - epsilon) {
                bestRatio = ratio;
                leaving = basic;
            }
        }
        // Unbounded cannot happen: every objective is a sum of non-negative
        // errors. Stop rather than loop if rounding ever pretends otherwise.
        if (leaving == 0)
            return;
        pivot(entering, leaving);
    }
}

// Expects an optimal objective but possibly negative constants, and pivots until the restricted
// rows are feasible again.
bool SimplexSolver::dualOptimize() {
    for (;;) {
        Symbol leaving = 0;
        for (const auto& [basic, row] : m_rows) {
            if (kind(basic) == Kind::Dummy && !nearZero(row.constant))
                return false; // a required equality that no longer holds
            if (kind(basic) != Kind::External && row.constant < -epsilon) {
                leaving = basic;
                break;
            }
        }
        if (leaving == 0)
            return true;

        // Entering: keeps the objective optimal (smallest cost ratio).
        const Row& row = m_rows.at(leaving);
        Symbol entering = 0;
        double enteringValue = 0;
        // A negative row can be lifted by a symbol with a positive coefficient: s = -4 + 2e turns
        // into e = 2 + 0.5s. Among candidates the lowest cost per unit of coefficient wins, so
        // cost 4 with coefficient 2 beats cost 3 with coefficient 1.
        for (auto [symbol, value] : row.cells) {
            if (!isPivotable(symbol) || value <= epsilon)
                continue;
            if (entering == 0 || compareCost(symbol, 1.0 / value, entering, 1.0 / enteringValue) < 0) {
                entering = symbol;
                enteringValue = value;
            }
        }
        if (entering == 0)
            return false;
        pivot(entering, leaving);
    }
}

void SimplexSolver::applyConstantChange(const Record& record, double delta) {
    // The marker appears only in its own constraint, with coefficient -1:
    // raising the constant by delta is the same as renaming marker to
    // marker' - delta throughout the tableau.
    auto basic = m_rows.find(record.marker);
    if (basic != m_rows.end()) {
        basic->second.constant += delta;
        return;
    }
    // With x = 5 + marker from x - 5 = 0, changing the constant to -8 gives delta -3, and x's
    // constant becomes 5 + 3 = 8.
    for (auto& [symbol, row] : m_rows)
        row.constant -= row.coefficient(record.marker) * delta;
    for (auto& [level, objective] : m_objective)
        objective.constant -= objective.coefficient(record.marker) * delta;
}

bool SimplexSolver::setConstant(ConstraintId id, double constant) {
    auto found = m_constraints.find(id.value);
    if (found == m_constraints.end())
        return false;
    Record& record = found->second;
    double delta = (constant - record.constant) * record.sign;
    if (delta == 0)
        return true;
    // Costs of parametric symbols do not depend on constants, so the objective stays optimal and
    // dualOptimize() can start from here.
    applyConstantChange(record, delta);
    if (!dualOptimize()) {
        // Pivots made before the failure stay in place, so undoing the shift may leave negative
        // constants in the new basis. The second run repairs them.
        applyConstantChange(record, -delta);
        dualOptimize();
        return false;
    }
    record.constant = constant;
    return true;
}

void SimplexSolver::remove(ConstraintId id) {
    auto found = m_constraints.find(id.value);
    if (found == m_constraints.end())
        return;
    // Copied because erasing the entry invalidates the iterator. The charges are then withdrawn
    // while the error rows still exist, as addToObjective() needs them.
    Record record = found->second;
    m_constraints.erase(found);

    if (!record.strength.isRequired()) {
        if (kind(record.marker) == Kind::Error)
            addToObjective(record.marker, record.strength, -1.0);
        addToObjective(record.other, record.strength, -1.0);
    }

    Symbol marker = record.marker;
    if (!m_rows.contains(marker)) {
        // Bring the marker into the basis through the row that keeps the
        // tableau feasible, then drop that row: what is left is the tableau
        // without this constraint.
        Symbol leaving = 0;
        double bestRatio = std::numeric_limits<double>::infinity();
        for (const auto& [basic, row] : m_rows) {
            double value = row.coefficient(marker);
            // The same ratio test as in optimize(). If no such row exists, the next passes try
            // positive coefficients and then accept whatever row holds the marker, including that
            // of an unrestricted variable.
            if (kind(basic) == Kind::External || value >= -epsilon)
                continue;
            double ratio = -row.constant / value;
            if (ratio < bestRatio) {
                bestRatio = ratio;
                leaving = basic;
            }
        }
        if (leaving == 0) {
            for (const auto& [basic, row] : m_rows) {
                double value = row.coefficient(marker);
                if (kind(basic) == Kind::External || value <= epsilon)
                    continue;
                double ratio = row.constant / value;
                if (ratio < bestRatio) {
                    bestRatio = ratio;
                    leaving = basic;
                }
            }
        }
        if (leaving == 0) {
            for (const auto& [basic, row] : m_rows) {
                if (row.cells.contains(marker)) {
                    leaving = basic;
                    break;
                }
            }
        }
        if (leaving != 0)
            pivot(marker, leaving);
    }
    m_rows.erase(marker);
    if (record.other != 0)
        m_rows.erase(record.other);
    for (auto& [level, objective] : m_objective) {
        objective.cells.erase(marker);
        objective.cells.erase(record.other);
    }
    // Without this constraint's errors the remaining ones may be met better, so the optimum is
    // sought again.
    optimize(nullptr);
}

} // namespace ui
