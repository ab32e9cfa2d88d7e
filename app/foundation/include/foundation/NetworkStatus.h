#pragma once

namespace foundation {

// What the network status page shows: a server job under way, one that timed out, or no network.
enum class NetworkStatus { Loading, Timeout, Unavailable };

} // namespace foundation
