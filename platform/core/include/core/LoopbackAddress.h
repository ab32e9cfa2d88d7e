#pragma once

#include <string_view>

namespace core {

// True for a literal loopback address as a URL names its host (without brackets): IPv4 in 127.0.0.0/8
// written as four decimal parts, or the IPv6 address ::1. A name is never one, "localhost" included:
// what a name resolves to is not known here. An IPv4-mapped IPv6 address is not one either.
bool isLoopbackAddress(std::string_view host);

} // namespace core
