/*
 * Builds constraints from one anchor and either a second anchor or a plain number. The public
 * methods only choose the relation, the multiplier and whether there is a second side; relate()
 * then looks up the views and creates the constraint. Callers must be ready for a null result,
 * which comes back, after a logged error, when a view has gone.
 */
#include <ui/Constraint.h>
#include <ui/LayoutAnchor.h>
#include <ui/View.h>

#include <core/Logger.h>

namespace ui {

namespace {

std::shared_ptr<Constraint> relate(const LayoutAnchor& anchor, LayoutRelation relation,
                                   const LayoutAnchor* other, double multiplier, double constant) {
    auto view = anchor.view();
    auto otherView = other ? other->view() : nullptr;
    // A null `other` is a valid request for a constraint against a number; only an anchor whose
    // view no longer exists is refused.
    if (!view || (other && !otherView)) {
        core::Logger::error("Layout anchor of a view that is gone");
        return nullptr;
    }
    return Constraint::create(*view, anchor.attribute(), relation, otherView.get(),
                              other ? other->attribute() : LayoutAttribute::NotAnAttribute, multiplier,
                              constant);
}

} // namespace

std::shared_ptr<Constraint> LayoutAnchor::constraintEqualTo(const LayoutAnchor& other,
                                                            double constant) const {
    return relate(*this, LayoutRelation::Equal, &other, 1, constant);
}

std::shared_ptr<Constraint> LayoutAnchor::constraintGreaterThanOrEqualTo(const LayoutAnchor& other,
                                                                         double constant) const {
    return relate(*this, LayoutRelation::GreaterThanOrEqual, &other, 1, constant);
}

std::shared_ptr<Constraint> LayoutAnchor::constraintLessThanOrEqualTo(const LayoutAnchor& other,
                                                                      double constant) const {
    return relate(*this, LayoutRelation::LessThanOrEqual, &other, 1, constant);
}

// The first of the two numbers is a factor, while a single number after the anchor is an offset.
// With multiplier 0.5 and constant 10, an other side of 200 asks for 110.
std::shared_ptr<Constraint> LayoutAnchor::constraintEqualTo(const LayoutAnchor& other, double multiplier,
                                                            double constant) const {
    return relate(*this, LayoutRelation::Equal, &other, multiplier, constant);
}

std::shared_ptr<Constraint> LayoutAnchor::constraintEqualToConstant(double constant) const {
    return relate(*this, LayoutRelation::Equal, nullptr, 1, constant);
}

std::shared_ptr<Constraint> LayoutAnchor::constraintGreaterThanOrEqualToConstant(double constant) const {
    return relate(*this, LayoutRelation::GreaterThanOrEqual, nullptr, 1, constant);
}

std::shared_ptr<Constraint> LayoutAnchor::constraintLessThanOrEqualToConstant(double constant) const {
    return relate(*this, LayoutRelation::LessThanOrEqual, nullptr, 1, constant);
}

} // namespace ui
