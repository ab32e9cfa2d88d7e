#include <core/Md5.h>

#include <openssl/evp.h>

namespace core {

std::array<std::uint8_t, 16> Md5::digest(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 16> result{};
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), result.data(), &size, EVP_md5(), nullptr);
    return result;
}

std::array<std::uint8_t, 16> Md5::digest(std::string_view bytes) {
    return digest(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string Md5::hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (auto byte : digest(bytes)) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
    }
    return text;
}

std::string Md5::hex(std::string_view bytes) {
    return hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace core
