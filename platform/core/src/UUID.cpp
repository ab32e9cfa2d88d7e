/*
 * Makes random UUIDs, reads their 36-character text form and writes it back in upper case. Text
 * and bytes run in the same order, with dashes after bytes 4, 6, 8 and 10.
 */
#include <core/UUID.h>

#include <core/Hex.h>
#include <core/Logger.h>

#include <cstdlib>
#include <openssl/rand.h>

namespace core {

UUID::UUID() {
    if (RAND_bytes(m_bytes.data(), static_cast<int>(m_bytes.size())) != 1) {
        // Identifiers name files and uploads; a predictable one is not acceptable.
        Logger::error("the system random source failed");
        std::abort();
    }
    // Marks the value as a version 4 UUID of the standard variant: 0xFF becomes 0x4F here and 0xBF
    // in byte 8.
    m_bytes[6] = static_cast<std::uint8_t>((m_bytes[6] & 0x0F) | 0x40);
    m_bytes[8] = static_cast<std::uint8_t>((m_bytes[8] & 0x3F) | 0x80);
}

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != 36)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    size_t byte = 0;
    for (size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        // Each group between dashes has an even length, so a pair never straddles a dash and i + 1
        // stays within the 36 characters.
        int high = hex::digitValue(text[i]);
        int low = hex::digitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return UUID(bytes);
}

std::string UUID::uuidString() const {
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < m_bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += hex::digit(m_bytes[i] >> 4, hex::Case::Upper);
        text += hex::digit(m_bytes[i], hex::Case::Upper);
    }
    return text;
}

} // namespace core
