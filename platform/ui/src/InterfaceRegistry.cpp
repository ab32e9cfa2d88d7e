/*
 * Maps names to builder functions that create sets of objects on demand. Loading looks up the
 * builder and runs it with the given owner; loadView does the same and picks out a view.
 */
#include <ui/InterfaceRegistry.h>
#include <ui/View.h>

namespace ui {

InterfaceRegistry& InterfaceRegistry::shared() {
    static InterfaceRegistry registry;
    return registry;
}

void InterfaceRegistry::registerInterface(std::string name, Builder builder) {
    // An empty builder removes the name, so load does not meet a stored builder it cannot call.
    if (!builder) {
        unregisterInterface(name);
        return;
    }
    m_builders.insert_or_assign(std::move(name), std::move(builder));
}

void InterfaceRegistry::unregisterInterface(std::string_view name) {
    if (auto found = m_builders.find(name); found != m_builders.end())
        m_builders.erase(found);
}

bool InterfaceRegistry::contains(std::string_view name) const {
    return m_builders.find(name) != m_builders.end();
}

std::vector<std::shared_ptr<Object>> InterfaceRegistry::load(std::string_view name, Object* owner) const {
    auto found = m_builders.find(name);
    if (found == m_builders.end())
        return {};
    // A copy: the builder may register further interfaces while it runs.
    Builder builder = found->second;
    return builder(owner);
}

std::shared_ptr<View> InterfaceRegistry::loadView(std::string_view name, Object* owner) const {
    // The first view in the builder's order wins; an unknown name gives an empty list and so null.
    for (auto& object : load(name, owner)) {
        if (auto view = std::dynamic_pointer_cast<View>(object))
            return view;
    }
    return nullptr;
}

} // namespace ui
