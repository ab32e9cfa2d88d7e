#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace materials {

// Deciphers the head of a package member. Materials are enciphered only in two 1,024-byte regions,
// bytes 0..1023 when the file is longer than 1,024 bytes and bytes 8,192..9,215 when it is longer than
// 9,216, as one AES-128-CBC chain without padding; everything else is plain, so opening a large package
// costs at most 2,048 bytes of deciphering. Keeps no state; any thread.
class WUEncryptUtil {
public:
    WUEncryptUtil() = delete;

    static constexpr std::size_t kRegionLength = 1024;
    static constexpr std::size_t kSecondRegionStart = 8192;

    // A copy of `data` of the same length with the regions deciphered; `data` itself stays as it is. The
    // key is the first 16 bytes of `key` (zero-filled when shorter); the chain starts at `iv`.
    static std::string decryptData(std::string_view data, std::string_view key,
                                   std::span<const std::uint8_t, 16> iv);
    // With the material IV of AppSettings::current().
    static std::string decryptData(std::string_view data, std::string_view key);
};

} // namespace materials
