/*
 * Derives a readable class name from an object's dynamic type: the runtime's type name is
 * demangled and then stripped of its leading namespaces.
 */
#include <ui/Object.h>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace ui {

Object::~Object() = default;

namespace {

// "app::screens::Foo<ui::Bar>" -> "Foo<ui::Bar>": drop the namespaces of the
// outermost name only, leaving template arguments alone.
std::string withoutNamespaces(const std::string& name) {
    int depth = 0;
    size_t start = 0;
    // Stopping one short keeps name[i + 1] in range. For "a::B<c::D>" start becomes 3, and the
    // inner "::" is passed over because depth is 1.
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        char c = name[i];
        if (c == '<' || c == '(')
            ++depth;
        else if (c == '>' || c == ')')
            --depth;
        else if (depth == 0 && c == ':' && name[i + 1] == ':') {
            start = i + 2;
            ++i;
        }
    }
    return name.substr(start);
}

} // namespace

std::string Object::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // The demangler allocates its result with malloc, so it is released with free, which also
    // accepts null.
    std::free(demangled);
    return withoutNamespaces(name);
}

} // namespace ui
