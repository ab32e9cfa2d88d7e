/*
 * Tells whether text holds nothing but ASCII whitespace; empty text counts.
 */
#include <core/IsBlank.h>

namespace core {

bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos;
}

} // namespace core
