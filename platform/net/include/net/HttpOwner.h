#pragma once

#include <cstdint>

namespace net {

// Names whose requests are whose, so that a client can cancel its own requests without touching
// anybody else's (HttpClient::cancel(owner)). Every owner made is new; copies name the same owner.
class HttpOwner {
public:
    HttpOwner();

    std::uint64_t id() const { return m_id; }
    bool operator==(const HttpOwner& other) const = default;

private:
    std::uint64_t m_id;
};

} // namespace net
