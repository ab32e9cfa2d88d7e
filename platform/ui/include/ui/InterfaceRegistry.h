#pragma once

#include <ui/Forward.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Interface files: a builder function registered under a name makes the
// objects of one screen, view or cell and connects them to the owner's
// outlets. Views, cells and controllers that come from an interface file look
// theirs up by className(), so a subclass gets its own interface, never its
// parent's; a name without a builder loads nothing.
//
// Builders are registered at start-up from one explicit registerInterfaces()
// per library or app area (static self-registration would be dropped by the
// linker). Main thread only.
class InterfaceRegistry {
public:
    // Makes the interface's objects; `owner` (may be null) is the object whose
    // outlets the builder connects. Returns the top-level objects in order.
    using Builder = std::function<std::vector<std::shared_ptr<Object>>(Object* owner)>;

    // The process-wide registry.
    static InterfaceRegistry& shared();

    // Registers `builder` under `name`, replacing an earlier one.
    void registerInterface(std::string name, Builder builder);
    void unregisterInterface(std::string_view name);
    bool contains(std::string_view name) const;

    // Runs the builder of `name`; empty when there is none.
    std::vector<std::shared_ptr<Object>> load(std::string_view name, Object* owner) const;
    // The first top-level view of `name`; null when there is none.
    std::shared_ptr<View> loadView(std::string_view name, Object* owner) const;

private:
    std::map<std::string, Builder, std::less<>> m_builders;
};

} // namespace ui
