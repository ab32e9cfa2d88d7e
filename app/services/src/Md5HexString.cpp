/*
 * Hashes text with MD5 and spells bytes as lowercase hex, so a 16-byte digest becomes 32
 * characters.
 */
#include <aiservices/Md5HexString.h>

#include <core/Hex.h>
#include <core/Md5.h>

namespace aiservices {

std::string md5HexString(std::span<const std::uint8_t> digest) {
    return core::hex::encode(digest, core::hex::Case::Lower);
}

std::string md5(std::string_view text) {
    auto digest = core::Md5::digest(text);
    return md5HexString(digest);
}

} // namespace aiservices
