#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ui {

// The general pasteboard (the desktop's clipboard once the host connects it; kept in memory until then).
// Main thread only.
class Pasteboard {
public:
    // Where the text lives: the host installs the system clipboard.
    class Store {
    public:
        virtual ~Store() = default;
        virtual std::optional<std::string> string() const = 0;
        virtual void setString(const std::string& text) = 0;
    };

    static Pasteboard& general();

    std::optional<std::string> string() const;
    void setString(const std::string& text);

    // Null brings back the in-memory store.
    void setStore(std::shared_ptr<Store> store);

private:
    Pasteboard();
    std::shared_ptr<Store> m_store;
};

} // namespace ui
