/*
 * Encrypts or decrypts a whole buffer with AES in CBC mode and PKCS7 padding, reporting failures
 * as status codes.
 */
#include <materials/Managers/AES.h>

#include <core/Aes128.h>

namespace materials {

// Sizes are not checked here; a wrong one shows up as a parameter error from crypt.
AES::AES(std::vector<std::uint8_t> key, std::vector<std::uint8_t> iv)
    : m_key(std::move(key)), m_iv(std::move(iv)) {}

core::Expected<std::vector<std::uint8_t>, AES::Error> AES::crypt(std::span<const std::uint8_t> data,
                                                                 Operation operation) const {
    auto failed = [](std::int32_t status) {
        return core::Unexpected<Error>(Error{Error::Kind::cryptoFailed, status});
    };
    bool validKey = m_key.size() == 16 || m_key.size() == 24 || m_key.size() == 32;
    if (!validKey || m_iv.size() != 16)
        return failed(kStatusParameterError);
    // Padding always adds 1 to 16 bytes, so encrypting 16 bytes gives 32. A failure in either
    // direction is reported with the decode status.
    auto output =
        operation == Operation::encrypt
            ? core::Aes128::encrypt(core::Aes128::Mode::CBC, core::Aes128::Padding::PKCS7, m_key, m_iv, data)
            : core::Aes128::decrypt(core::Aes128::Mode::CBC, core::Aes128::Padding::PKCS7, m_key, m_iv, data);
    if (!output)
        return failed(kStatusDecodeError);
    return std::move(*output);
}

} // namespace materials
