#include <aiservices/RequestToken.h>

#include <aiservices/Md5HexString.h>

#include <foundation/AppSettings.h>

#include <core/Aes128.h>

#include <cstdint>
#include <span>

namespace aiservices {

namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

RequestTokenSecrets RequestTokenSecrets::current() {
    const auto& settings = foundation::AppSettings::current();
    return {settings.aiTokenSuffix, settings.aiTokenKey, settings.aiTokenIV};
}

std::optional<std::string> makeRequestToken(std::string_view uid, const RequestTokenSecrets& secrets) {
    std::string signedText(uid);
    signedText += secrets.suffix;
    auto digest = md5(signedText);
    auto cipher = core::Aes128::encrypt(core::Aes128::Mode::CBC, core::Aes128::Padding::PKCS7,
                                        bytesOf(secrets.key), bytesOf(secrets.iv), bytesOf(digest));
    if (!cipher)
        return std::nullopt;
    return md5HexString(*cipher);
}

std::optional<std::string> makeRequestToken(std::string_view uid) {
    return makeRequestToken(uid, RequestTokenSecrets::current());
}

} // namespace aiservices
