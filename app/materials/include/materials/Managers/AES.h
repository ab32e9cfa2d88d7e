#pragma once

#include <core/Expected.h>

#include <cstdint>
#include <span>
#include <vector>

namespace materials {

// One-shot AES-CBC with PKCS#7 padding. The key's length chooses AES-128, -192 or -256; any other length
// fails in crypt(). Never changes after creation; any thread.
class AES {
public:
    enum class Operation : int { encrypt = 0, decrypt = 1 };

    struct Error {
        enum class Kind { keyGeneration, cryptoFailed, badKeyLength, badInputVectorLength };
        Kind kind{Kind::cryptoFailed};
        // The cipher routine's status for cryptoFailed (one of the kStatus values), else 0.
        std::int32_t status{0};

        bool operator==(const Error& other) const = default;
    };

    // Statuses of a failed routine.
    static constexpr std::int32_t kStatusParameterError = -4300;
    static constexpr std::int32_t kStatusDecodeError = -4304;

    // Creation checks nothing: the routine judges the key and the vector when it runs.
    AES(std::vector<std::uint8_t> key, std::vector<std::uint8_t> iv);

    // Enciphers (adding 1 to 16 bytes of padding) or deciphers (removing it). cryptoFailed with
    // kStatusParameterError for a key of another length or a vector other than 16 bytes, with
    // kStatusDecodeError for a ciphertext that is not whole blocks or whose padding does not check.
    core::Expected<std::vector<std::uint8_t>, Error> crypt(std::span<const std::uint8_t> data,
                                                           Operation operation) const;

    const std::vector<std::uint8_t>& key() const { return m_key; }
    const std::vector<std::uint8_t>& iv() const { return m_iv; }

private:
    std::vector<std::uint8_t> m_key;
    std::vector<std::uint8_t> m_iv;
};

} // namespace materials
