#pragma once

#include <string_view>

namespace core::detail {

// Writes every byte to the descriptor, going on after short writes and interruptions. False on any
// other error.
bool writeAll(int fd, std::string_view bytes);

} // namespace core::detail
