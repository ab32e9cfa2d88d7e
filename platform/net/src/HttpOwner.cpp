/*
 * Gives each newly constructed HttpOwner the next id from an atomic counter.
 */
#include <net/HttpOwner.h>

#include <atomic>

namespace net {

namespace {
std::atomic<std::uint64_t> s_nextOwner{1};
}

HttpOwner::HttpOwner() : m_id(s_nextOwner.fetch_add(1, std::memory_order_relaxed)) {}

} // namespace net
