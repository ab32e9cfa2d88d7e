#pragma once

#include <memory>
#include <string>
#include <utility>

namespace ui {

// Base of every UI object (views, layers, recognisers, controllers).
//
// UI objects are created only through make<T>(...): it constructs the object
// and then calls its virtual initialize(). Constructors cannot dispatch
// virtually or hand out weak_from_this(); initialize() can, so set-up that
// calls overridable hooks or stores self-referencing closures belongs there.
// UI objects are held by std::shared_ptr and live and die on the main thread.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The dynamic class name without namespaces ("View", "GradientButton").
    // Derived from the C++ type; override only to present another name.
    virtual std::string className() const;

    template <class T> std::shared_ptr<T> sharedAs() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template <class T> std::weak_ptr<T> weakAs() { return sharedAs<T>(); }

protected:
    Object() = default;

    // Library base classes build their own parts here (a view makes its
    // layer); runs before initialize() so subclasses find them in place.
    virtual void constructParts() {}

    // The first virtual call an object receives; subclasses set themselves up
    // here and call their base class's initialize() first.
    virtual void initialize() {}

private:
    template <class T, class... Args> friend std::shared_ptr<T> make(Args&&... args);
    void finishConstruction() {
        constructParts();
        initialize();
    }
};

template <class T, class... Args> std::shared_ptr<T> make(Args&&... args) {
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    static_cast<Object&>(*object).finishConstruction();
    return object;
}

} // namespace ui
