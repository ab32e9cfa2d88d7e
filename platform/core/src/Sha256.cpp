/*
 * Computes SHA-256 digests in one call to OpenSSL's EVP interface; the text overload views its
 * characters as bytes and forwards them.
 */
#include <core/Sha256.h>

#include <openssl/evp.h>

namespace core {

std::array<std::uint8_t, 32> Sha256::digest(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 32> result{};
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), result.data(), &size, EVP_sha256(), nullptr);
    return result;
}

std::array<std::uint8_t, 32> Sha256::digest(std::string_view bytes) {
    return digest(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace core
