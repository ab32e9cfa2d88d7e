#pragma once

#include "LinearExpression.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ui {

// How much a constraint counts: levels are strictly ordered, weights compare
// errors within one level. Level 1000 and above means required.
struct SolverStrength {
    static constexpr double requiredLevel = 1000;
    double level{requiredLevel};
    double weight{1};
    bool isRequired() const { return level >= requiredLevel; }
};

// An incremental solver for linear equalities and inequalities with strengths,
// after Badros, Borning and Stuckey's Cassowary algorithm: a simplex tableau
// in basic feasible solved form, kept optimal while constraints come and go.
//
// Required constraints must all hold; a constraint that cannot is refused and
// leaves the tableau as it was. Non-required ones are met as well as their
// strengths allow: strength levels are strictly hierarchical (no number of
// level-250 errors outweighs one unit of error at level 251), and within one
// level errors count by their weights. Non-required equalities minimise the
// absolute error, inequalities the amount by which they are violated.
//
// Changing a constraint's constant keeps the tableau and re-optimises with the
// dual simplex method, which is what makes repeated layout cheap.
class SimplexSolver {
public:
    enum class Relation { LessOrEqual, Equal, GreaterOrEqual };

    using Strength = SolverStrength;

    // A handle to an added constraint; never reused.
    struct ConstraintId {
        std::uint32_t value{0};
        constexpr bool operator==(const ConstraintId&) const = default;
    };

    SimplexSolver();
    ~SimplexSolver();
    SimplexSolver(const SimplexSolver&) = delete;
    SimplexSolver& operator=(const SimplexSolver&) = delete;

    SolverVariable newVariable();

    // Adds `expression relation 0`. Empty when the constraint is required and
    // contradicts the required constraints already there.
    std::optional<ConstraintId> add(const LinearExpression& expression, Relation relation,
                                    Strength strength = {});
    // Removes a constraint added before (unknown ids are ignored).
    void remove(ConstraintId id);
    bool contains(ConstraintId id) const;
    // Replaces the constant of the constraint's expression. False when the
    // constraint is required and can no longer hold with the new constant:
    // then nothing changes.
    bool setConstant(ConstraintId id, double constant);
    // Number of constraints held.
    size_t size() const { return m_constraints.size(); }

    // The variable's value in the current solution (0 when it is in no constraint).
    double value(SolverVariable variable) const;

private:
    using Symbol = std::uint32_t;
    enum class Kind : std::uint8_t { External, Slack, Error, Dummy, Artificial };

    struct Row {
        double constant{0};
        std::map<Symbol, double> cells;

        double coefficient(Symbol symbol) const;
        void add(Symbol symbol, double coefficient);
        void add(const Row& other, double factor);
        // Turns `0 = this` into `symbol = result`.
        void solveFor(Symbol symbol);
        // Replaces `symbol` by `expression`.
        void substitute(Symbol symbol, const Row& expression);
    };

    struct Record {
        Symbol marker{0};
        Symbol other{0}; // second error variable, 0 when none
        double sign{1};  // +1, or -1 when the relation was flipped to >=
        double constant{0};
        Strength strength;
    };

    // The objective: one row per strength level, highest level first.
    using Objective = std::map<double, Row, std::greater<double>>;

    Symbol newSymbol(Kind kind);
    Kind kind(Symbol symbol) const { return m_kinds[symbol]; }
    bool isRestricted(Symbol symbol) const { return kind(symbol) != Kind::External; }
    bool isPivotable(Symbol symbol) const {
        return kind(symbol) == Kind::Slack || kind(symbol) == Kind::Error;
    }

    Row rowFor(const LinearExpression& expression, Relation relation, Strength strength, Record& record);
    std::optional<Symbol> chooseSubject(const Row& row, const Record& record) const;
    bool addWithArtificialVariable(Row row);
    void addToObjective(Symbol symbol, Strength strength, double factor);
    void insertRow(Symbol basic, Row row);
    void pivot(Symbol entering, Symbol leaving);

    // Negative when the reduced cost of `symbol` is lexicographically negative.
    int compareCost(Symbol symbol, double scale, Symbol other, double otherScale) const;
    bool hasNegativeCost(Symbol symbol) const;
    // Primal simplex on the objective (or on `artificial` when given).
    void optimize(const Row* artificial);
    // Restores feasibility after constants changed; false when impossible.
    bool dualOptimize();
    void applyConstantChange(const Record& record, double delta);

    std::vector<Kind> m_kinds;
    std::map<Symbol, Row> m_rows;
    Objective m_objective;
    Row* m_artificial{nullptr};
    std::unordered_map<std::uint32_t, Record> m_constraints;
    std::uint32_t m_nextConstraint{1};
};

} // namespace ui
