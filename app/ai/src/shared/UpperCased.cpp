/*
 * Upper-cases UTF-8 text in place, byte by byte, keeping its length.
 */
#include "UpperCased.h"

namespace ai {

std::string upperCased(std::string text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 'a' && byte <= 'z') {
            text[i] = static_cast<char>(byte - 'a' + 'A');
        } else if (byte == 0xC3 && i + 1 < text.size()) {
            auto next = static_cast<unsigned char>(text[i + 1]);
            // After 0xC3, é (0xA9) becomes É (0x89); 0xB7 is the division sign and stays.
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7)
                text[i + 1] = static_cast<char>(next - 0x20);
            ++i;
        }
    }
    return text;
}

} // namespace ai
