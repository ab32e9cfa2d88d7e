#pragma once

#include <ui/Forward.h>
#include <ui/LayoutAttribute.h>
#include <ui/LayoutPriority.h>
#include <ui/LayoutRelation.h>
#include <ui/Object.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {

// A linear relation between two attributes of views:
//
//     firstItem.firstAttribute  (<=, ==, >=)  multiplier × secondItem.secondAttribute + constant
//
// or, with no second item, between a width or height and the constant.
// Positions compare within one axis (left, right, leading, trailing and
// centre X; top, bottom and centre Y); widths and heights with each other, so
// `width == 1.5 × height` keeps an aspect ratio.
//
// An active constraint is installed on the nearest common ancestor of its
// items, which owns it; views whose translatesAutoresizingMaskIntoConstraints
// is false get their frames from the active constraints in the layout pass
// (before their superview's layoutSubviews), other views keep their frames
// and only anchor the rest. Changes (activation, constant, priority) take
// effect at the next layout. A required constraint that contradicts the
// others is reported once in the log, with the constraints it meets, and left
// out (it stays active but unsatisfied) until it changes or is activated
// again. Create with Constraint::create(); main thread only.
class Constraint : public Object {
public:
    // Null, with an error in the log, for a pairing that means nothing (a
    // position with a size or with the other axis, a position with no second
    // item).
    static std::shared_ptr<Constraint> create(View& firstItem, LayoutAttribute firstAttribute,
                                              LayoutRelation relation, View* secondItem,
                                              LayoutAttribute secondAttribute, double multiplier = 1,
                                              double constant = 0);
    // width or height (relation) constant.
    static std::shared_ptr<Constraint> create(View& item, LayoutAttribute attribute, LayoutRelation relation,
                                              double constant);

    // Use create().
    Constraint(std::weak_ptr<View> firstItem, LayoutAttribute firstAttribute, LayoutRelation relation,
               std::weak_ptr<View> secondItem, LayoutAttribute secondAttribute, double multiplier,
               double constant);
    ~Constraint() override;

    std::shared_ptr<View> firstItem() const { return m_firstItem.lock(); }
    LayoutAttribute firstAttribute() const { return m_firstAttribute; }
    LayoutRelation relation() const { return m_relation; }
    std::shared_ptr<View> secondItem() const { return m_secondItem.lock(); }
    LayoutAttribute secondAttribute() const { return m_secondAttribute; }
    double multiplier() const { return m_multiplier; }

    double constant() const { return m_constant; }
    void setConstant(double constant);

    // Required (1000) by default.
    LayoutPriority priority() const { return m_priority; }
    void setPriority(LayoutPriority priority);

    // Activating needs a common ancestor of the items (an error in the log
    // otherwise, and the constraint stays inactive).
    bool isActive() const { return m_container != nullptr; }
    void setActive(bool active);
    static void activate(const std::vector<std::shared_ptr<Constraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<Constraint>>& constraints);

    // A name for logs.
    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string identifier) { m_identifier = std::move(identifier); }

    // "<identifier: >View.width == 0.5 × View.height + 10 @250".
    std::string description() const;

private:
    friend class View;
    friend class LayoutEngine;

    // Marks the views whose frames this constraint may move.
    void setNeedsLayout() const;

    std::weak_ptr<View> m_firstItem;
    LayoutAttribute m_firstAttribute;
    LayoutRelation m_relation;
    std::weak_ptr<View> m_secondItem;
    LayoutAttribute m_secondAttribute;
    double m_multiplier;
    double m_constant;
    LayoutPriority m_priority;
    std::string m_identifier;
    // The view it is installed on while active (that view owns it).
    View* m_container{nullptr};
    // Left out of the solution after a conflict; reported once.
    bool m_broken{false};
};

} // namespace ui
