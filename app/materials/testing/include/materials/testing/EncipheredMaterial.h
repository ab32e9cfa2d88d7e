#pragma once

// Test fixtures enciphered the way the material server does it, written straight against OpenSSL so
// the code under test never checks itself.

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace materials::fixtures {

inline const std::array<std::uint8_t, 16> kIV{0x3a, 0x8c, 0x19, 0xd2, 0x7e, 0x45, 0x0b, 0x6c,
                                              0x93, 0xe1, 0xa4, 0x7d, 0x2c, 0x58, 0xb0, 0xe6};
inline const std::string kMaterialKey = "quartzmint.fabric.driftwoodlane";

// One EVP pass over `data` (no padding unless `pad`) with a 16-, 24- or 32-byte key.
inline std::string evp(bool encrypt, bool pad, std::string_view key, std::span<const std::uint8_t> iv,
                       std::string_view data) {
    const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_cbc()
                               : key.size() == 24 ? EVP_aes_192_cbc()
                                                  : EVP_aes_256_cbc();
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    std::string out(data.size() + 16, '\0');
    int written = 0;
    int last = 0;
    bool ok = EVP_CipherInit_ex(context, cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                iv.data(), encrypt ? 1 : 0) == 1;
    EVP_CIPHER_CTX_set_padding(context, pad ? 1 : 0);
    ok = ok && EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                                reinterpret_cast<const unsigned char*>(data.data()), int(data.size())) == 1;
    ok =
        ok && EVP_CipherFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + written, &last) == 1;
    EVP_CIPHER_CTX_free(context);
    EXPECT_TRUE(ok);
    out.resize(std::size_t(written + last));
    return out;
}

// `plain` with bytes 0..1023 (longer than 1,024) and 8,192..9,215 (longer than 9,216) enciphered as one
// AES-128-CBC chain under the first 16 bytes of `key`.
inline std::string encipherHead(std::string_view plain, std::string_view key = kMaterialKey,
                                std::span<const std::uint8_t> iv = kIV) {
    std::string out(plain);
    if (plain.size() <= 1024)
        return out;
    bool second = plain.size() > 9216;
    std::string head(plain.substr(0, 1024));
    if (second)
        head += plain.substr(8192, 1024);
    auto sealed = evp(true, false, key.substr(0, 16), iv, head);
    out.replace(0, 1024, sealed.substr(0, 1024));
    if (second)
        out.replace(8192, 1024, sealed.substr(1024));
    return out;
}

inline std::string randomBytes(std::size_t length, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(length, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

} // namespace materials::fixtures
