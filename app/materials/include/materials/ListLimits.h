#pragma once

#include <core/Json.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace materials {

// What the app accepts of a list or record from the resource host. The largest real lists (the
// template categories with their entries) take well under a megabyte; 4 MiB leaves room to grow.
// Their decoders count the document's elements before building anything: 4 MiB of list at the 20 or
// more bytes a real member takes is under 200 000 of them.
struct ListLimits {
    static constexpr std::uint64_t kMaxBytes = 4u << 20;
    static constexpr std::size_t kMaxElements = 200'000;

    // The parse every list decoder uses: throws core::json::DecodeError (SizeError past kMaxElements).
    static core::json::Json parse(std::string_view text) {
        return core::json::parseDocument(text, core::json::Limits{kMaxElements});
    }
};

} // namespace materials
