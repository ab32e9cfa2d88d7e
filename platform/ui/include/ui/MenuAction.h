#pragma once

#include <gfx/Forward.h>

#include <functional>
#include <memory>
#include <string>

namespace ui {

// One entry of a menu: a title, an optional image and a handler. A context
// menu runs the handler once it has closed. Create with MenuAction::make().
class MenuAction {
public:
    enum Attributes : unsigned {
        None = 0,
        // Drawn red: it destroys or deletes something.
        Destructive = 1 << 0,
        // Drawn dimmed; choosing it does nothing.
        Disabled = 1 << 1,
    };
    using Handler = std::function<void(MenuAction&)>;

    MenuAction(std::string title, std::shared_ptr<gfx::Image> image, Handler handler,
               unsigned attributes = None)
        : m_title(std::move(title)), m_image(std::move(image)), m_handler(std::move(handler)),
          m_attributes(attributes) {}
    static std::shared_ptr<MenuAction> make(std::string title, std::shared_ptr<gfx::Image> image = {},
                                            Handler handler = {}, unsigned attributes = None) {
        return std::make_shared<MenuAction>(std::move(title), std::move(image), std::move(handler),
                                            attributes);
    }

    const std::string& title() const { return m_title; }
    const std::shared_ptr<gfx::Image>& image() const { return m_image; }
    const Handler& handler() const { return m_handler; }
    unsigned attributes() const { return m_attributes; }
    void setAttributes(unsigned attributes) { m_attributes = attributes; }
    bool isDestructive() const { return (m_attributes & Destructive) != 0; }
    bool isDisabled() const { return (m_attributes & Disabled) != 0; }

private:
    std::string m_title;
    std::shared_ptr<gfx::Image> m_image;
    Handler m_handler;
    unsigned m_attributes;
};

} // namespace ui
