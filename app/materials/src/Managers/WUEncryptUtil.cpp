#include <materials/Managers/WUEncryptUtil.h>

#include <foundation/AppSettings.h>

#include <core/Aes128.h>
#include <core/Logger.h>

#include <algorithm>
#include <vector>

namespace materials {

std::string WUEncryptUtil::decryptData(std::string_view data, std::string_view key,
                                       std::span<const std::uint8_t, 16> iv) {
    std::string plain(data);
    if (data.size() <= kRegionLength)
        return plain;
    bool hasSecond = data.size() > kSecondRegionStart + kRegionLength;

    // Region B continues region A's chain, so deciphering A‖B in one CBC pass is the block loop over both.
    std::vector<std::uint8_t> head;
    head.reserve(2 * kRegionLength);
    head.insert(head.end(), data.begin(), data.begin() + kRegionLength);
    if (hasSecond)
        head.insert(head.end(), data.begin() + kSecondRegionStart,
                    data.begin() + kSecondRegionStart + kRegionLength);

    std::array<std::uint8_t, 16> keyBytes{};
    std::copy_n(key.begin(), std::min(key.size(), keyBytes.size()), keyBytes.begin());
    auto deciphered =
        core::Aes128::decrypt(core::Aes128::Mode::CBC, core::Aes128::Padding::None, keyBytes, iv, head);
    if (!deciphered || deciphered->size() != head.size()) {
        // Cannot happen with a 16-byte key and whole blocks; the bytes go back as they came.
        core::Logger::error("material head could not be deciphered");
        return plain;
    }
    std::copy_n(deciphered->begin(), kRegionLength, plain.begin());
    if (hasSecond)
        std::copy_n(deciphered->begin() + kRegionLength, kRegionLength, plain.begin() + kSecondRegionStart);
    return plain;
}

std::string WUEncryptUtil::decryptData(std::string_view data, std::string_view key) {
    return decryptData(data, key, foundation::AppSettings::current().materialIV);
}

} // namespace materials
