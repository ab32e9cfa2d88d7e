#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace core {

// AES over OpenSSL's EVP interface. The key's length chooses the variant: 16 bytes AES-128 (the usual
// one, hence the name), 24 bytes AES-192, 32 bytes AES-256.
class Aes128 {
public:
    enum class Mode { CBC, ECB };
    enum class Padding { PKCS7, None };

    // Nothing when the key is not 16, 24 or 32 bytes, the CBC IV is not 16 bytes (ECB ignores it), the input
    // of an unpadded operation is not a whole number of blocks, or decryption finds bad padding.
    static std::optional<std::vector<std::uint8_t>> encrypt(Mode mode, Padding padding,
                                                            std::span<const std::uint8_t> key,
                                                            std::span<const std::uint8_t> iv,
                                                            std::span<const std::uint8_t> data);
    static std::optional<std::vector<std::uint8_t>> decrypt(Mode mode, Padding padding,
                                                            std::span<const std::uint8_t> key,
                                                            std::span<const std::uint8_t> iv,
                                                            std::span<const std::uint8_t> data);
};

} // namespace core
