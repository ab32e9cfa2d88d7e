#pragma once

#include <core/Expected.h>

#include <string>
#include <string_view>

namespace aiservices {

// What the app shares with the AI server to sign its requests: the suffix of the signed text and the AES
// key and initialisation vector (16 bytes each).
struct RequestTokenSecrets {
    std::string suffix;
    std::string key;
    std::string iv;

    // The values of foundation::AppSettings::current().
    static RequestTokenSecrets current();

    bool operator==(const RequestTokenSecrets& other) const = default;
};

// The `token` header of a request with identifier `uid`: the MD5 hex digest of uid + suffix, encrypted
// with AES-128-CBC (PKCS#7 padding) under the key and IV, as 96 lower-case hex digits. An error
// "invalid-secret" naming the key or the IV when one is not 16 bytes (the message never holds a secret).
core::Expected<std::string> makeRequestToken(std::string_view uid, const RequestTokenSecrets& secrets);
core::Expected<std::string> makeRequestToken(std::string_view uid);

} // namespace aiservices
