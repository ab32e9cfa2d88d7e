/*
 * Creates, activates and describes layout relations between two views, or between a view and a
 * constant. create checks that the two attributes can be compared and returns null if not.
 * setActive installs the constraint on the items' nearest common ancestor, which then holds a
 * shared pointer to it, while the constraint itself refers to its items only weakly. While it is
 * installed, m_container points to that ancestor, and changes to the constant or the priority are
 * passed to the layout engine there, if one exists.
 */
#include <ui/Constraint.h>
#include <ui/View.h>

#include "LayoutEngine.h"
#include "ViewConstraints.h"

#include <core/Logger.h>

#include <algorithm>
#include <sstream>

namespace ui {

namespace {

enum class Category { None, Horizontal, Vertical, Size };

// Groups attributes by what they measure. create relates two attributes only within one group, so
// Left may meet CenterX but not Top.
Category category(LayoutAttribute attribute) {
    switch (attribute) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Right:
    case LayoutAttribute::Leading:
    case LayoutAttribute::Trailing:
    case LayoutAttribute::CenterX:
        return Category::Horizontal;
    case LayoutAttribute::Top:
    case LayoutAttribute::Bottom:
    case LayoutAttribute::CenterY:
        return Category::Vertical;
    case LayoutAttribute::Width:
    case LayoutAttribute::Height:
        return Category::Size;
    case LayoutAttribute::NotAnAttribute:
        break;
    }
    return Category::None;
}

const char* name(LayoutAttribute attribute) {
    switch (attribute) {
    case LayoutAttribute::Left:
        return "left";
    case LayoutAttribute::Right:
        return "right";
    case LayoutAttribute::Top:
        return "top";
    case LayoutAttribute::Bottom:
        return "bottom";
    case LayoutAttribute::Leading:
        return "leading";
    case LayoutAttribute::Trailing:
        return "trailing";
    case LayoutAttribute::Width:
        return "width";
    case LayoutAttribute::Height:
        return "height";
    case LayoutAttribute::CenterX:
        return "centerX";
    case LayoutAttribute::CenterY:
        return "centerY";
    case LayoutAttribute::NotAnAttribute:
        break;
    }
    return "none";
}

const char* symbol(LayoutRelation relation) {
    switch (relation) {
    case LayoutRelation::LessThanOrEqual:
        return "<=";
    case LayoutRelation::GreaterThanOrEqual:
        return ">=";
    case LayoutRelation::Equal:
        break;
    }
    return "==";
}

// The address tells apart views of the same class in a log line.
std::string itemName(const View* view) {
    if (!view)
        return "(gone)";
    std::ostringstream out;
    out << view->className() << '(' << static_cast<const void*>(view) << ')';
    return out.str();
}

// Climbs from first and stops at the first view that second also descends from, so the result is
// the nearest such view. Without a second item it is first itself; views in separate trees give
// null.
View* commonAncestor(View& first, View* second) {
    if (!second)
        return &first;
    for (View* view = &first; view; view = view->superview()) {
        if (second->isDescendant(*view))
            return view;
    }
    return nullptr;
}

} // namespace

Constraint::Constraint(std::weak_ptr<View> firstItem, LayoutAttribute firstAttribute, LayoutRelation relation,
                       std::weak_ptr<View> secondItem, LayoutAttribute secondAttribute, double multiplier,
                       double constant)
    : m_firstItem(std::move(firstItem)), m_firstAttribute(firstAttribute), m_relation(relation),
      m_secondItem(std::move(secondItem)), m_secondAttribute(secondAttribute), m_multiplier(multiplier),
      m_constant(constant) {}

Constraint::~Constraint() = default;

std::shared_ptr<Constraint> Constraint::create(View& firstItem, LayoutAttribute firstAttribute,
                                               LayoutRelation relation, View* secondItem,
                                               LayoutAttribute secondAttribute, double multiplier,
                                               double constant) {
    Category first = category(firstAttribute);
    Category second = secondItem ? category(secondAttribute) : Category::None;
    // Without a second category only a size will do: Width == 100 passes, Left == 100 is refused.
    // Otherwise the groups must match: Width to Height passes, Left to Top does not.
    bool valid =
        first != Category::None && (second == Category::None ? first == Category::Size : first == second);
    if (!valid) {
        core::Logger::error(std::string("Constraint: cannot relate ") + name(firstAttribute) + " to " +
                            (secondItem ? name(secondAttribute) : "a constant"));
        return nullptr;
    }
    // Whatever attribute was passed is dropped here, because setActive takes any other value to
    // mean that a second item is expected and must still be alive.
    if (!secondItem)
        secondAttribute = LayoutAttribute::NotAnAttribute;
    return make<Constraint>(firstItem.weakAs<View>(), firstAttribute, relation,
                            secondItem ? secondItem->weakAs<View>() : std::weak_ptr<View>(), secondAttribute,
                            multiplier, constant);
}

std::shared_ptr<Constraint> Constraint::create(View& item, LayoutAttribute attribute, LayoutRelation relation,
                                               double constant) {
    return create(item, attribute, relation, nullptr, LayoutAttribute::NotAnAttribute, 1, constant);
}

// Marks the superviews of both items as well as the container, since an item can sit several
// levels below it. Items that are gone are skipped.
void Constraint::setNeedsLayout() const {
    if (m_container)
        m_container->setNeedsLayout();
    for (const auto& item : {firstItem(), secondItem()}) {
        if (item && item->superview())
            item->superview()->setNeedsLayout();
    }
}

void Constraint::setConstant(double constant) {
    if (constant == m_constant)
        return;
    m_constant = constant;
    if (!isActive())
        return;
    // An inactive constraint has returned by now, so m_container is set. Without an engine there
    // is nothing to update, and marking for layout is enough.
    if (auto* engine = LayoutEngine::existing(*m_container))
        engine->constantChanged(*this);
    setNeedsLayout();
}

void Constraint::setPriority(LayoutPriority priority) {
    // Clamped before the comparison, so that asking for 1500 on a constraint already at 1000
    // counts as no change.
    priority.value = std::clamp(priority.value, 1.0, 1000.0);
    if (priority == m_priority)
        return;
    m_priority = priority;
    if (!isActive())
        return;
    if (auto* engine = LayoutEngine::existing(*m_container))
        engine->priorityChanged(*this);
    setNeedsLayout();
}

void Constraint::setActive(bool active) {
    if (active == isActive())
        return;
    // Keeps the constraint alive to the end of the call, as the container's list may hold the last
    // reference when it is erased below. It is also the pointer that list is searched for.
    auto self = sharedAs<Constraint>();
    if (active) {
        auto first = firstItem();
        auto second = secondItem();
        // An empty second item is normal for a constant but means a dead view when a second
        // attribute is set; activation then fails instead of treating the relation as one-sided.
        bool secondGone = m_secondAttribute != LayoutAttribute::NotAnAttribute && !second;
        View* container = first && !secondGone ? commonAncestor(*first, second.get()) : nullptr;
        if (!container) {
            core::Logger::error("Cannot activate " + description() + ": its items have no common ancestor");
            return;
        }
        m_broken = false;
        m_container = container;
        container->constraintState().installed.push_back(self);
        if (auto* engine = LayoutEngine::existing(*container))
            engine->add(*this);
        setNeedsLayout();
    } else {
        // Has to run before m_container is cleared, or the container would not be marked for
        // layout.
        setNeedsLayout();
        View* container = m_container;
        if (auto* engine = LayoutEngine::existing(*container))
            engine->remove(*this);
        m_container = nullptr;
        m_broken = false;
        std::erase(container->constraintState().installed, self);
    }
}

// Works through the list in order, skipping null entries. One that cannot be activated logs an
// error and does not stop the rest.
void Constraint::activate(const std::vector<std::shared_ptr<Constraint>>& constraints) {
    for (const auto& constraint : constraints) {
        if (constraint)
            constraint->setActive(true);
    }
}

void Constraint::deactivate(const std::vector<std::shared_ptr<Constraint>>& constraints) {
    for (const auto& constraint : constraints) {
        if (constraint)
            constraint->setActive(false);
    }
}

// Gives text such as "View(0x10).left == View(0x20).right + 8 @750". A multiplier of 1, a zero
// constant after a second item and a required priority are left out; a dead item reads "(gone)".
std::string Constraint::description() const {
    std::ostringstream out;
    if (!m_identifier.empty())
        out << m_identifier << ": ";
    out << itemName(firstItem().get()) << '.' << name(m_firstAttribute) << ' ' << symbol(m_relation) << ' ';
    if (m_secondAttribute != LayoutAttribute::NotAnAttribute) {
        if (m_multiplier != 1)
            out << m_multiplier << " × ";
        out << itemName(secondItem().get()) << '.' << name(m_secondAttribute);
        if (m_constant != 0)
            out << (m_constant < 0 ? " - " : " + ") << std::abs(m_constant);
    } else {
        out << m_constant;
    }
    if (!m_priority.isRequired())
        out << " @" << m_priority.value;
    return out.str();
}

} // namespace ui
