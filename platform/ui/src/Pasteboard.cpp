/*
 * Forwards text reads and writes to a replaceable store, starting with one in memory, so there is
 * a store to call at all times.
 */
#include <ui/Pasteboard.h>

namespace ui {

namespace {

class MemoryStore final : public Pasteboard::Store {
public:
    std::optional<std::string> string() const override { return m_text; }
    void setString(const std::string& text) override { m_text = text; }

private:
    std::optional<std::string> m_text;
};

} // namespace

Pasteboard::Pasteboard() : m_store(std::make_shared<MemoryStore>()) {}

Pasteboard& Pasteboard::general() {
    // Allocated on first use and never deleted, so it stays usable during static destruction.
    static Pasteboard* pasteboard = new Pasteboard;
    return *pasteboard;
}

std::optional<std::string> Pasteboard::string() const {
    return m_store->string();
}

void Pasteboard::setString(const std::string& text) {
    m_store->setString(text);
}

void Pasteboard::setStore(std::shared_ptr<Store> store) {
    // Null brings back a new, empty memory store.
    m_store = store ? std::move(store) : std::make_shared<MemoryStore>();
}

} // namespace ui
