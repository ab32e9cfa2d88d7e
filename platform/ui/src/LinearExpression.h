#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace ui {

// An unknown of the constraint solver, made by SimplexSolver::newVariable().
struct SolverVariable {
    std::uint32_t id{0};
    constexpr bool operator==(const SolverVariable&) const = default;
};

// constant + sum of coefficient × variable; a variable may appear more than
// once (the solver adds the terms up).
struct LinearExpression {
    std::vector<std::pair<SolverVariable, double>> terms;
    double constant{0};

    LinearExpression() = default;
    LinearExpression(double value) : constant(value) {}
    LinearExpression(SolverVariable variable) : terms{{variable, 1.0}} {}

    LinearExpression& operator+=(const LinearExpression& other) {
        terms.insert(terms.end(), other.terms.begin(), other.terms.end());
        constant += other.constant;
        return *this;
    }
    LinearExpression& operator*=(double factor) {
        for (auto& term : terms)
            term.second *= factor;
        constant *= factor;
        return *this;
    }
};

inline LinearExpression operator+(LinearExpression a, const LinearExpression& b) {
    return a += b;
}
inline LinearExpression operator*(LinearExpression a, double factor) {
    return a *= factor;
}
inline LinearExpression operator*(double factor, LinearExpression a) {
    return a *= factor;
}
inline LinearExpression operator-(LinearExpression a, LinearExpression b) {
    return a += b * -1.0;
}
inline LinearExpression operator-(LinearExpression a) {
    return a * -1.0;
}

} // namespace ui
