#include "SimplexSolver.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

using ui::LinearExpression;
using ui::SimplexSolver;
using ui::SolverVariable;
using Relation = SimplexSolver::Relation;

namespace {

constexpr double tolerance = 1e-9;
constexpr double required = SimplexSolver::Strength::requiredLevel;

// cx·x + cy·y + cz·z + constant (relation) 0, at a strength level and weight.
struct Row {
    std::array<double, 3> coefficients;
    double constant;
    Relation relation;
    double level{required};
    double weight{1};
    bool accepted{true};
};

struct SystemCase {
    const char* name;
    std::vector<Row> rows;
    std::array<double, 3> expected;
};

LinearExpression expression(const std::array<SolverVariable, 3>& vars, const Row& row) {
    LinearExpression e{row.constant};
    for (size_t i = 0; i < 3; ++i) {
        if (row.coefficients[i] != 0)
            e += row.coefficients[i] * LinearExpression(vars[i]);
    }
    return e;
}

// Each expected value below is worked out by hand from the rows.
const SystemCase systems[] = {
    {"one equality", {{{1, 0, 0}, -10, Relation::Equal}}, {10, 0, 0}},
    {"chain of equalities",
     {{{1, 1, 0}, -20, Relation::Equal}, {{1, 0, 0}, -5, Relation::Equal}, {{0, 1, -2}, 0, Relation::Equal}},
     {5, 15, 7.5}},
    {"weak pull held by a lower bound",
     {{{1, 0, 0}, -10, Relation::GreaterOrEqual}, {{1, 0, 0}, 0, Relation::Equal, 250}},
     {10, 0, 0}},
    {"weak pull held by an upper bound",
     {{{1, 0, 0}, -20, Relation::LessOrEqual}, {{1, 0, 0}, -30, Relation::Equal, 250}},
     {20, 0, 0}},
    {"weak pull inside the bounds",
     {{{1, 0, 0}, -10, Relation::GreaterOrEqual},
      {{1, 0, 0}, -20, Relation::LessOrEqual},
      {{1, 0, 0}, -12, Relation::Equal, 250}},
     {12, 0, 0}},
    // Right edge x + y at most 90; x pinned at 0; the width y wants 100 weakly.
    {"width gives way to a required inequality",
     {{{1, 1, 0}, -90, Relation::LessOrEqual},
      {{1, 0, 0}, 0, Relation::Equal},
      {{0, 1, 0}, -100, Relation::Equal, 250}},
     {0, 90, 0}},
    // Three errors at 250 cannot outweigh one at 251.
    {"levels are strict",
     {{{1, 0, 0}, 0, Relation::Equal, 250},
      {{1, 0, 0}, 0, Relation::Equal, 250},
      {{1, 0, 0}, 0, Relation::Equal, 250},
      {{1, 0, 0}, -10, Relation::Equal, 251}},
     {10, 0, 0}},
    // |x| + 3|x - 10| is smallest at x = 10.
    {"weights within a level",
     {{{1, 0, 0}, 0, Relation::Equal, 500, 1}, {{1, 0, 0}, -10, Relation::Equal, 500, 3}},
     {10, 0, 0}},
    // Two strong wishes disagree: x = 30 at 750 beats y = x, y = 0 at 250.
    {"stronger wish wins through a weak link",
     {{{0, 1, 0}, 0, Relation::Equal, 250},
      {{1, -1, 0}, 0, Relation::Equal, 750},
      {{1, 0, 0}, -30, Relation::Equal, 750}},
     {30, 30, 0}},
    {"contradicting equality refused",
     {{{1, 0, 0}, -10, Relation::Equal}, {{1, 0, 0}, -20, Relation::Equal, required, 1, false}},
     {10, 0, 0}},
    {"contradicting inequalities refused",
     {{{1, 0, 0}, -10, Relation::GreaterOrEqual},
      {{1, 0, 0}, -5, Relation::LessOrEqual, required, 1, false},
      {{1, 0, 0}, 0, Relation::Equal, 250}},
     {10, 0, 0}},
    // x + y = 10 and y = 4 imply x = 6; the redundant x = 6 is accepted, x = 7 is not.
    {"redundant equality accepted, contradicting one refused",
     {{{1, 1, 0}, -10, Relation::Equal},
      {{0, 1, 0}, -4, Relation::Equal},
      {{1, 0, 0}, -6, Relation::Equal},
      {{1, 0, 0}, -7, Relation::Equal, required, 1, false}},
     {6, 4, 0}},
    // A required inequality that only the other variables can satisfy:
    // z >= x + y with x = 3, y = 4 (no new unrestricted variable to solve for).
    {"inequality needing phase one",
     {{{1, 0, 0}, -3, Relation::Equal},
      {{0, 1, 0}, -4, Relation::Equal},
      {{0, 0, 1}, -2, Relation::Equal, 250},
      {{-1, -1, 1}, 0, Relation::GreaterOrEqual}},
     {3, 4, 7}},
    {"constant-only rows",
     {{{0, 0, 0}, 0, Relation::Equal},
      {{0, 0, 0}, 5, Relation::GreaterOrEqual},
      {{0, 0, 0}, -5, Relation::GreaterOrEqual, required, 1, false},
      {{0, 0, 0}, 3, Relation::Equal, required, 1, false},
      {{0, 0, 0}, 3, Relation::Equal, 250}},
     {0, 0, 0}},
};

struct Fixture {
    SimplexSolver solver;
    std::array<SolverVariable, 3> vars{solver.newVariable(), solver.newVariable(), solver.newVariable()};
    std::array<double, 3> values() const {
        return {solver.value(vars[0]), solver.value(vars[1]), solver.value(vars[2])};
    }
};

void expectValues(const Fixture& f, const std::array<double, 3>& expected) {
    auto values = f.values();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(values[i], expected[i], tolerance) << "variable " << i;
}

} // namespace

TEST(SimplexSolver, SolvesSmallSystems) {
    for (const auto& c : systems) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (const auto& row : c.rows) {
            auto id = f.solver.add(expression(f.vars, row), row.relation, {row.level, row.weight});
            EXPECT_EQ(id.has_value(), row.accepted);
        }
        expectValues(f, c.expected);
    }
}

TEST(SimplexSolver, RemovingEachConstraintGivesTheSolutionWithoutIt) {
    // For every system, removing one accepted row from the full system must
    // agree with solving the other accepted rows from scratch.
    for (const auto& c : systems) {
        std::vector<bool> accepted;
        for (const auto& row : c.rows)
            accepted.push_back(row.accepted);
        for (size_t skip = 0; skip < c.rows.size(); ++skip) {
            if (!accepted[skip])
                continue;
            SCOPED_TRACE(std::string(c.name) + ", without row " + std::to_string(skip));
            // Faint pulls towards zero, of different weights, make the
            // solution unique once a row is gone.
            Fixture removed;
            Fixture partial;
            for (Fixture* f : {&removed, &partial}) {
                for (size_t i = 0; i < 3; ++i)
                    f->solver.add(LinearExpression(f->vars[i]), Relation::Equal, {0.5, double(1 << i)});
            }
            std::optional<SimplexSolver::ConstraintId> skipped;
            for (size_t i = 0; i < c.rows.size(); ++i) {
                const Row& row = c.rows[i];
                if (!accepted[i])
                    continue;
                auto id =
                    removed.solver.add(expression(removed.vars, row), row.relation, {row.level, row.weight});
                if (i == skip)
                    skipped = id;
                else
                    EXPECT_TRUE(partial.solver.add(expression(partial.vars, row), row.relation,
                                                   {row.level, row.weight}));
            }
            ASSERT_TRUE(skipped);
            removed.solver.remove(*skipped);
            EXPECT_FALSE(removed.solver.contains(*skipped));
            expectValues(removed, partial.values());
        }
    }
}

TEST(SimplexSolver, AddAndRemoveInAnyOrder) {
    Fixture f;
    auto [x, y, z] = f.vars;
    auto left = f.solver.add(LinearExpression(x) - 10.0, Relation::Equal);
    auto width = f.solver.add(LinearExpression(y) - 100.0, Relation::Equal, {250});
    auto right = f.solver.add(x + LinearExpression(y) - 80.0, Relation::LessOrEqual);
    ASSERT_TRUE(left && width && right);
    EXPECT_NEAR(f.solver.value(y), 70, tolerance);

    f.solver.remove(*right);
    EXPECT_NEAR(f.solver.value(y), 100, tolerance);
    f.solver.remove(*left);
    f.solver.remove(*width);
    EXPECT_EQ(f.solver.size(), 0u);
    // Back to an empty system: values fall to zero and fresh constraints work.
    EXPECT_NEAR(f.solver.value(x), 0, tolerance);
    ASSERT_TRUE(f.solver.add(LinearExpression(z) - LinearExpression(x) - 5.0, Relation::Equal));
    ASSERT_TRUE(f.solver.add(LinearExpression(x) - 1.0, Relation::Equal));
    EXPECT_NEAR(f.solver.value(z), 6, tolerance);
    // Removing an unknown or already removed id does nothing.
    f.solver.remove(*right);
    EXPECT_NEAR(f.solver.value(z), 6, tolerance);
}

TEST(SimplexSolver, ConstantChangesReoptimize) {
    // A view of width w between x and x + w in a container of width 300:
    // x >= 20, x + w <= 300 - 20, w = 400 weakly, x = 0 more weakly.
    Fixture f;
    auto [x, w, unused] = f.vars;
    auto leftMargin = f.solver.add(LinearExpression(x) - 20.0, Relation::GreaterOrEqual);
    auto rightEdge = f.solver.add(x + LinearExpression(w) - 280.0, Relation::LessOrEqual);
    auto wish = f.solver.add(LinearExpression(w) - 400.0, Relation::Equal, {250});
    ASSERT_TRUE(f.solver.add(LinearExpression(x), Relation::Equal, {100}));
    ASSERT_TRUE(leftMargin && rightEdge && wish);
    EXPECT_NEAR(f.solver.value(x), 20, tolerance);
    EXPECT_NEAR(f.solver.value(w), 260, tolerance);

    struct Step {
        const char* name;
        SimplexSolver::ConstraintId id;
        double constant;
        double x, w;
    };
    const Step steps[] = {
        {"container grows to 500", *rightEdge, -480, 20, 400},
        {"wish shrinks below the room", *wish, -100, 20, 100},
        {"margin grows", *leftMargin, -50, 50, 100},
        {"container shrinks again", *rightEdge, -120, 50, 70},
        {"margin back", *leftMargin, -20, 20, 100},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_TRUE(f.solver.setConstant(step.id, step.constant));
        EXPECT_NEAR(f.solver.value(x), step.x, tolerance);
        EXPECT_NEAR(f.solver.value(w), step.w, tolerance);
    }
}

TEST(SimplexSolver, ConstantChangeThatBreaksARequiredConstraintIsRefused) {
    Fixture f;
    auto [x, y, z] = f.vars;
    auto lower = f.solver.add(LinearExpression(x) - 10.0, Relation::GreaterOrEqual);
    auto upper = f.solver.add(LinearExpression(x) - 50.0, Relation::LessOrEqual);
    auto pinned = f.solver.add(LinearExpression(y) - 7.0, Relation::Equal);
    auto sum = f.solver.add(x + LinearExpression(y) - LinearExpression(z), Relation::Equal);
    ASSERT_TRUE(f.solver.add(LinearExpression(x) - 30.0, Relation::Equal, {250}));
    ASSERT_TRUE(lower && upper && pinned && sum);
    EXPECT_NEAR(f.solver.value(z), 37, tolerance);

    // Lower bound above the upper one: refused, nothing moves.
    EXPECT_FALSE(f.solver.setConstant(*lower, -60));
    EXPECT_NEAR(f.solver.value(x), 30, tolerance);
    EXPECT_NEAR(f.solver.value(z), 37, tolerance);
    // The constant stays the old one: a later change is relative to it.
    EXPECT_TRUE(f.solver.setConstant(*lower, -40));
    EXPECT_NEAR(f.solver.value(x), 40, tolerance);
    EXPECT_TRUE(f.solver.setConstant(*pinned, -1));
    EXPECT_NEAR(f.solver.value(z), 41, tolerance);

    // A redundant required equality that would contradict when changed.
    auto copy = f.solver.add(LinearExpression(y) - 1.0, Relation::Equal);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(f.solver.setConstant(*copy, -2));
    EXPECT_NEAR(f.solver.value(y), 1, tolerance);
    f.solver.remove(*copy);
    EXPECT_TRUE(f.solver.setConstant(*pinned, -2));
    EXPECT_NEAR(f.solver.value(y), 2, tolerance);
}
