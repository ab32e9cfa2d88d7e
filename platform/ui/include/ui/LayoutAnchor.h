#pragma once

#include <ui/Forward.h>
#include <ui/LayoutAttribute.h>

#include <memory>

namespace ui {

// One attribute of a view, to make constraints from in a readable way:
//
//     child->leadingAnchor().constraintEqualTo(parent->leadingAnchor(), 16)
//     child->widthAnchor().constraintEqualTo(child->heightAnchor(), 1.5, 0)
//     child->heightAnchor().constraintEqualToConstant(44)
//
// The constraints come back inactive. Mismatched anchors (a position with a
// size, the two axes) give null, with an error in the log.
class LayoutAnchor {
public:
    LayoutAnchor(std::weak_ptr<View> view, LayoutAttribute attribute)
        : m_view(std::move(view)), m_attribute(attribute) {}

    std::shared_ptr<View> view() const { return m_view.lock(); }
    LayoutAttribute attribute() const { return m_attribute; }

    // this == other + constant, and the inequalities.
    std::shared_ptr<Constraint> constraintEqualTo(const LayoutAnchor& other, double constant = 0) const;
    std::shared_ptr<Constraint> constraintGreaterThanOrEqualTo(const LayoutAnchor& other,
                                                               double constant = 0) const;
    std::shared_ptr<Constraint> constraintLessThanOrEqualTo(const LayoutAnchor& other,
                                                            double constant = 0) const;
    // Sizes: this == multiplier × other + constant.
    std::shared_ptr<Constraint> constraintEqualTo(const LayoutAnchor& other, double multiplier,
                                                  double constant) const;
    std::shared_ptr<Constraint> constraintEqualToConstant(double constant) const;
    std::shared_ptr<Constraint> constraintGreaterThanOrEqualToConstant(double constant) const;
    std::shared_ptr<Constraint> constraintLessThanOrEqualToConstant(double constant) const;

private:
    std::weak_ptr<View> m_view;
    LayoutAttribute m_attribute;
};

} // namespace ui
