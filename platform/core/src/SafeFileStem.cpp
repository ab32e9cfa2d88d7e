/*
 * Makes a file name stem from an id: short ids of ASCII letters, digits, '_' and '-' pass
 * unchanged, and others, including an empty one, are replaced by a hash.
 */
#include <core/SafeFileStem.h>

#include <core/Hex.h>
#include <core/Sha256.h>

#include <algorithm>

namespace core {

namespace {

constexpr std::size_t kMaxPlainLength = 64;

bool isStemCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

} // namespace

std::string safeFileStem(std::string_view id) {
    if (!id.empty() && id.size() <= kMaxPlainLength && std::all_of(id.begin(), id.end(), isStemCharacter))
        return std::string(id);
    // With 64 hex digits this is 65 characters long, one more than a plain id may have, so the two
    // forms cannot collide.
    return "h" + hex::encode(Sha256::digest(id));
}

} // namespace core
