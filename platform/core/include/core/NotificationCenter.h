#pragma once

#include <core/Notification.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace core {

// Broadcasts notifications by name. Observers run synchronously on the posting thread, in the order they
// were added. An observation lasts as long as its Token: dropping the token removes the observer. Any thread.
// An observer added or removed while a post is under way is not called by that post; a token dropped
// on another thread while its observer runs does not wait for it to return.
class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;

    // Keeps one observation alive; move-only.
    class Token {
    public:
        Token() = default;
        Token(Token&& other) noexcept;
        Token& operator=(Token&& other) noexcept;
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token();

        // Ends the observation now (as destroying the token does).
        void reset();
        bool isActive() const;

    private:
        friend class NotificationCenter;
        struct Registry;
        Token(std::weak_ptr<Registry> registry, std::uint64_t id);

        std::weak_ptr<Registry> m_registry;
        std::uint64_t m_id{0};
    };

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide center.
    static NotificationCenter& defaultCenter();

    // Calls `observer` for every later post of `name`.
    [[nodiscard]] Token addObserver(std::string name, Observer observer);

    void post(std::string name, Notification::UserInfo userInfo = {});
    void post(const Notification& notification);

private:
    std::shared_ptr<Token::Registry> m_registry;
};

} // namespace core
