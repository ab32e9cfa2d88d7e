/*
 * Encrypts and decrypts byte buffers with AES in CBC or ECB mode through OpenSSL's EVP interface.
 * Both entry points hand over to one routine and differ only in the direction flag. The key's
 * length picks the variant, so 16, 24 and 32 bytes give AES-128, AES-192 and AES-256. A wrong
 * length, or a failing init, update or final step, yields an empty optional.
 */
#include <core/Aes128.h>

#include <memory>
#include <openssl/evp.h>

namespace core {

namespace {

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

std::optional<std::vector<std::uint8_t>> run(bool encrypting, Aes128::Mode mode, Aes128::Padding padding,
                                             std::span<const std::uint8_t> key,
                                             std::span<const std::uint8_t> iv,
                                             std::span<const std::uint8_t> data) {
    constexpr size_t kBlock = 16;
    const EVP_CIPHER* cipher = nullptr;
    switch (key.size()) {
    case 16:
        cipher = mode == Aes128::Mode::CBC ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
        break;
    case 24:
        cipher = mode == Aes128::Mode::CBC ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
        break;
    case 32:
        cipher = mode == Aes128::Mode::CBC ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
        break;
    default:
        return std::nullopt;
    }
    // CBC needs an IV of exactly one block; in ECB mode the IV is ignored, whatever its length.
    if (mode == Aes128::Mode::CBC && iv.size() != kBlock)
        return std::nullopt;
    // Without padding the input must be whole blocks, and so must any ciphertext: 20 bytes are
    // refused for decryption, but PKCS7 encryption takes them and returns 32.
    if ((padding == Aes128::Padding::None || !encrypting) && data.size() % kBlock != 0)
        return std::nullopt;

    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
    if (!context)
        return std::nullopt;
    const unsigned char* ivData = mode == Aes128::Mode::CBC ? iv.data() : nullptr;
    if (EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), ivData, encrypting ? 1 : 0) != 1)
        return std::nullopt;
    // EVP pads by default, so Padding::None has to switch it off explicitly.
    EVP_CIPHER_CTX_set_padding(context.get(), padding == Aes128::Padding::PKCS7 ? 1 : 0);

    // The spare block is for padding: 16 input bytes become 32 under PKCS7, which adds a full
    // block to aligned input.
    std::vector<std::uint8_t> output(data.size() + kBlock);
    int written = 0;
    if (EVP_CipherUpdate(context.get(), output.data(), &written, data.data(),
                         static_cast<int>(data.size())) != 1)
        return std::nullopt;
    // The final step writes right behind the update's output; when decrypting with PKCS7 it also
    // fails on malformed padding.
    int finalWritten = 0;
    if (EVP_CipherFinal_ex(context.get(), output.data() + written, &finalWritten) != 1)
        return std::nullopt;
    output.resize(static_cast<size_t>(written + finalWritten));
    return output;
}

} // namespace

std::optional<std::vector<std::uint8_t>> Aes128::encrypt(Mode mode, Padding padding,
                                                         std::span<const std::uint8_t> key,
                                                         std::span<const std::uint8_t> iv,
                                                         std::span<const std::uint8_t> data) {
    return run(true, mode, padding, key, iv, data);
}

std::optional<std::vector<std::uint8_t>> Aes128::decrypt(Mode mode, Padding padding,
                                                         std::span<const std::uint8_t> key,
                                                         std::span<const std::uint8_t> iv,
                                                         std::span<const std::uint8_t> data) {
    return run(false, mode, padding, key, iv, data);
}

} // namespace core
