#pragma once

#include <media/FetchQuery.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace media {

// The objects a fetch found: a snapshot, unchanged by later changes to the library (a change object
// gives the result after them). Any thread.
template <typename T> class FetchResult {
public:
    FetchResult() = default;
    FetchResult(std::vector<T> objects, FetchQuery query)
        : m_objects(std::move(objects)), m_query(std::move(query)) {}

    std::size_t count() const { return m_objects.size(); }
    bool empty() const { return m_objects.empty(); }
    // `index` < count().
    const T& object(std::size_t index) const { return m_objects.at(index); }
    std::optional<T> firstObject() const {
        return m_objects.empty() ? std::nullopt : std::optional<T>(m_objects.front());
    }
    std::optional<T> lastObject() const {
        return m_objects.empty() ? std::nullopt : std::optional<T>(m_objects.back());
    }
    const std::vector<T>& objects() const { return m_objects; }
    auto begin() const { return m_objects.begin(); }
    auto end() const { return m_objects.end(); }

    const FetchQuery& query() const { return m_query; }

    bool operator==(const FetchResult&) const = default;

private:
    std::vector<T> m_objects;
    FetchQuery m_query;
};

} // namespace media
