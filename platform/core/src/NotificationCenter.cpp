/*
 * Delivers named notifications to registered observers, synchronously on the posting thread.
 * addObserver returns a token that owns the registration: destroying, resetting or overwriting it
 * removes the observer. Tokens hold the registry weakly, so they may outlive the center. The
 * registry's mutex covers the list but is never held while an observer runs, so observers may add,
 * remove or post.
 */
#include <core/NotificationCenter.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace core {

struct NotificationCenter::Token::Registry {
    struct Entry {
        std::uint64_t id;
        std::string name;
        // Shared so that post can keep an observer alive while calling it, even if its entry is
        // removed meanwhile.
        std::shared_ptr<Observer> observer;
    };

    std::mutex mutex;
    std::vector<Entry> entries;
    // Starts at 1, which leaves 0 for tokens that hold no registration.
    std::uint64_t nextId{1};

    void remove(std::uint64_t id) {
        std::shared_ptr<Observer> released;
        {
            std::lock_guard lock(mutex);
            auto found =
                std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
            if (found == entries.end())
                return;
            released = std::move(found->observer);
            entries.erase(found);
        }
        // `released` dies outside the lock: its captures may touch the center again.
    }

    bool contains(std::uint64_t id) {
        std::lock_guard lock(mutex);
        return std::any_of(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
    }
};

NotificationCenter::Token::Token(std::weak_ptr<Registry> registry, std::uint64_t id)
    : m_registry(std::move(registry)), m_id(id) {}

NotificationCenter::Token::Token(Token&& other) noexcept
    : m_registry(std::move(other.m_registry)), m_id(std::exchange(other.m_id, 0)) {}

NotificationCenter::Token& NotificationCenter::Token::operator=(Token&& other) noexcept {
    if (this != &other) {
        // Ends the registration held so far; otherwise it would stay in the list with no token
        // left to remove it.
        reset();
        m_registry = std::move(other.m_registry);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

NotificationCenter::Token::~Token() {
    reset();
}

// Can be called repeatedly: afterwards the registry pointer is empty, and a center that is gone is
// skipped.
void NotificationCenter::Token::reset() {
    if (auto registry = m_registry.lock())
        registry->remove(m_id);
    m_registry.reset();
    m_id = 0;
}

bool NotificationCenter::Token::isActive() const {
    auto registry = m_registry.lock();
    return registry && registry->contains(m_id);
}

NotificationCenter::NotificationCenter() : m_registry(std::make_shared<Token::Registry>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: tokens held by other static objects may outlive it otherwise.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

// Dropping the returned token ends the registration at once.
NotificationCenter::Token NotificationCenter::addObserver(std::string name, Observer observer) {
    std::lock_guard lock(m_registry->mutex);
    std::uint64_t id = m_registry->nextId++;
    m_registry->entries.push_back({id, std::move(name), std::make_shared<Observer>(std::move(observer))});
    return Token(m_registry, id);
}

void NotificationCenter::post(std::string name, Notification::UserInfo userInfo) {
    post(Notification{std::move(name), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    // A snapshot in order of registration: observers added during this post aren't called by it,
    // and changes to the list can't disturb the loop.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Observer>>> matching;
    {
        std::lock_guard lock(m_registry->mutex);
        for (auto& entry : m_registry->entries)
            if (entry.name == notification.name)
                matching.emplace_back(entry.id, entry.observer);
    }
    for (auto& [id, observer] : matching) {
        // An earlier observer of this post may have dropped this one's token.
        if (m_registry->contains(id))
            (*observer)(notification);
    }
}

} // namespace core
