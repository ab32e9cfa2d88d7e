/*
 * Builds a request token from a user id: the id and a secret suffix are hashed with MD5, the
 * digest's hex text is encrypted with AES-128 in CBC mode, and the result is spelled in hex. The
 * shorter overload takes its secrets from the current app settings.
 */
#include <aiservices/RequestToken.h>

#include <aiservices/Md5HexString.h>

#include <foundation/AppSettings.h>

#include <core/Aes128.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace aiservices {

namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr std::size_t kSecretBytes = 16;

} // namespace

RequestTokenSecrets RequestTokenSecrets::current() {
    const auto& settings = foundation::AppSettings::current();
    return {settings.aiTokenSuffix, settings.aiTokenKey, settings.aiTokenIV};
}

core::Expected<std::string> makeRequestToken(std::string_view uid, const RequestTokenSecrets& secrets) {
    // Checked here, not left to the cipher, which would take a longer key as AES-192 or AES-256.
    if (secrets.key.size() != kSecretBytes)
        return core::failure("invalid-secret", "the request-signing key is not 16 bytes");
    if (secrets.iv.size() != kSecretBytes)
        return core::failure("invalid-secret", "the request-signing IV is not 16 bytes");
    std::string signedText(uid);
    signedText += secrets.suffix;
    // The cipher gets the 32 hex characters, not the 16 raw bytes. PKCS7 adds a whole block of 16,
    // so 48 bytes come out and the token has 96 characters.
    auto digest = md5(signedText);
    auto cipher = core::Aes128::encrypt(core::Aes128::Mode::CBC, core::Aes128::Padding::PKCS7,
                                        bytesOf(secrets.key), bytesOf(secrets.iv), bytesOf(digest));
    if (!cipher)
        return core::failure("encrypt-failed", "the request token cannot be encrypted");
    // Only the hex spelling is reused here; nothing is hashed again.
    return md5HexString(*cipher);
}

core::Expected<std::string> makeRequestToken(std::string_view uid) {
    return makeRequestToken(uid, RequestTokenSecrets::current());
}

} // namespace aiservices
