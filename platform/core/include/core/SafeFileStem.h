#pragma once

#include <string>
#include <string_view>

namespace core {

// The file name stem for an id that came from outside (a template's layer id, an id in a downloaded
// list, a cut-out or mask id). The id itself when it is 1 to 64 characters of [A-Za-z0-9_-] (so the
// app's own upper-case UUIDs keep their form); otherwise 'h' and the 64 lower-case hex digits of the
// id's SHA-256, 65 characters, a length no id that passes unchanged has. Never a path: no separator,
// no dot, never empty.
std::string safeFileStem(std::string_view id);

} // namespace core
