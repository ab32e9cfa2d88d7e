#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace foundation {

// How an association keeps its value (raw values are the platform's association policies).
enum class AssociationPolicy : std::uintptr_t {
    assign = 0,
    retainNonatomic = 1,
    copyNonatomic = 3,
    retain = 769,
    copy = 771,
};

// One slot of type T on every object: the instance itself is the key, so two instances are independent
// slots. Objects are anything held by std::shared_ptr (views, images, models); a value lives as long as
// its object and is never seen on another object that later takes the same address. Values are kept as
// copies, except that an std::shared_ptr value under `assign` is held weakly (it reads as absent once
// gone). Any thread.
template <class T> class ObjectAssociation final {
public:
    explicit ObjectAssociation(AssociationPolicy policy = AssociationPolicy::retainNonatomic)
        : m_policy(policy) {}
    ObjectAssociation(const ObjectAssociation&) = delete;
    ObjectAssociation& operator=(const ObjectAssociation&) = delete;

    AssociationPolicy policy() const { return m_policy; }

    // The value stored on `object` in this slot; none when there is none (or `object` is null).
    template <class O> std::optional<T> get(const std::shared_ptr<O>& object) const {
        if (!object)
            return std::nullopt;
        std::lock_guard lock(m_mutex);
        auto it = m_values.find(key(object));
        if (it == m_values.end())
            return std::nullopt;
        if constexpr (isSharedPointer) {
            if (const auto* weak = std::any_cast<std::weak_ptr<typename T::element_type>>(&it->second)) {
                if (auto strong = weak->lock())
                    return T(std::move(strong));
                return std::nullopt;
            }
        }
        if (const auto* value = std::any_cast<T>(&it->second))
            return *value;
        return std::nullopt;
    }

    // Stores `value` on `object` in this slot, or removes the slot's value when `value` is none.
    template <class O> void set(const std::shared_ptr<O>& object, std::optional<T> value) {
        if (!object)
            return;
        std::lock_guard lock(m_mutex);
        pruneReleasedObjects();
        if (!value) {
            m_values.erase(key(object));
            return;
        }
        std::any stored;
        if constexpr (isSharedPointer) {
            if (m_policy == AssociationPolicy::assign)
                stored = std::weak_ptr<typename T::element_type>(*value);
            else
                stored = std::move(*value);
        } else {
            stored = std::move(*value);
        }
        m_values.insert_or_assign(key(object), std::move(stored));
    }

private:
    template <class U> struct IsSharedPointer : std::false_type {};
    template <class U> struct IsSharedPointer<std::shared_ptr<U>> : std::true_type {};
    static constexpr bool isSharedPointer = IsSharedPointer<T>::value;

    using Key = std::weak_ptr<const void>;

    template <class O> static Key key(const std::shared_ptr<O>& object) {
        return std::shared_ptr<const void>(object, static_cast<const void*>(object.get()));
    }

    void pruneReleasedObjects() {
        std::erase_if(m_values, [](const auto& entry) { return entry.first.expired(); });
    }

    AssociationPolicy m_policy;
    mutable std::mutex m_mutex;
    // Ordered by owner: an object that died and one made later at the same address are different keys.
    std::map<Key, std::any, std::owner_less<Key>> m_values;
};

} // namespace foundation
