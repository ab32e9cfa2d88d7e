#pragma once

// The rules libheif holds the references between a HEIF file's items to when it reads the file (before any
// picture is asked for): a file that breaks one does not open at all, whichever picture is wanted, so the
// app refuses it from its own reading before it lists it. A picture's thumbnail (`thmb`) and auxiliary
// plane (`auxl`) name exactly one picture the file holds, not themselves and not another thumbnail or
// auxiliary plane (so no two name each other); metadata (`cdsc`) describes pictures the file holds (not
// itself, not other metadata). The references of items that are not pictures are not looked at. Nothing here
// depends on the rest of the app: the worker program compiles it as it is.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gfx::codec {

struct HeifItemReference {
    std::uint32_t type{0};
    std::uint32_t from{0};
    std::vector<std::uint32_t> to;
};

// The type of the file's item `id` (its four characters), or nothing when the file holds no such item.
using HeifItemType = std::function<std::optional<std::uint32_t>(std::uint32_t id)>;

// Whether libheif takes items of `type` as pictures (it looks at the references of these only).
bool heifIsPicture(std::uint32_t type);

// Why the references break those rules (said after "the file": "has a thumbnail that names itself"), or
// nothing when they keep them.
std::optional<std::string> heifReferenceFault(std::span<const HeifItemReference> references,
                                              const HeifItemType& typeOf);

} // namespace gfx::codec
