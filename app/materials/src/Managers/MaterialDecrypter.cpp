#include <materials/Managers/MaterialDecrypter.h>

#include <materials/Managers/AES.h>
#include <materials/Managers/WUEncryptUtil.h>

#include <foundation/AppSettings.h>

#include <core/FileManager.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace materials {

namespace {

constexpr std::size_t kRegion = WUEncryptUtil::kRegionLength;
constexpr std::size_t kSecondStart = WUEncryptUtil::kSecondRegionStart;

// True when the copy was written no earlier than the material, so it still matches it.
bool isCurrent(const std::filesystem::path& copy, const std::filesystem::path& file) {
    std::error_code error;
    auto copyTime = std::filesystem::last_write_time(copy, error);
    if (error)
        return false;
    auto fileTime = std::filesystem::last_write_time(file, error);
    return error || copyTime >= fileTime;
}

} // namespace

core::Expected<std::filesystem::path> MaterialDecrypter::decrypt(const std::filesystem::path& file,
                                                                 bool force) {
    auto copy = file;
    copy.replace_extension("decrypt");
    if (!force && core::FileManager::fileExists(copy) && isCurrent(copy, file))
        return copy;
    std::error_code error;
    const auto type = std::filesystem::status(file, error).type();
    if (type == std::filesystem::file_type::not_found)
        return core::failure("not-found", "the material " + file.string() + " does not exist");
    // A folder reads as empty: its copy would be an empty file that no decoder takes.
    if (type != std::filesystem::file_type::regular)
        return core::failure("unreadable-file", "the material " + file.string() + " is not a file");
    auto bytes = core::FileManager::readFile(file);
    if (!bytes)
        return core::failure("unreadable-file", "the material " + file.string() + " cannot be read");
    core::FileManager::removeItem(copy);
    if (!core::FileManager::writeAtomically(copy, decryptData(*bytes)))
        return core::failure("io", "the deciphered copy " + copy.string() + " cannot be written");
    return copy;
}

std::string MaterialDecrypter::decryptData(std::string_view data) {
    return decryptData(data, foundation::AppSettings::current().materialDecrypterKey);
}

std::string MaterialDecrypter::decryptData(std::string_view data, std::string_view key) {
    if (data.size() <= kRegion)
        return std::string(data);
    const auto& iv = foundation::AppSettings::current().materialIV;
    AES aes(std::vector<std::uint8_t>(key.begin(), key.end()),
            std::vector<std::uint8_t>(iv.begin(), iv.end()));

    bool hasSecond = data.size() > kSecondStart + kRegion;
    std::vector<std::uint8_t> head(data.begin(), data.begin() + kRegion);
    if (hasSecond)
        head.insert(head.end(), data.begin() + kSecondStart, data.begin() + kSecondStart + kRegion);
    auto plainHead = aes.crypt(head, AES::Operation::decrypt);
    // A plain head shorter than region A cannot be spliced without shifting the body: keep the input.
    if (!plainHead || plainHead->size() < kRegion)
        return std::string(data);

    std::string result(data);
    std::copy_n(plainHead->begin(), kRegion, result.begin());
    if (plainHead->size() > kRegion) {
        // The rest of the plain head takes region B's place; the result is shorter by the padding.
        result.replace(kSecondStart, kRegion,
                       std::string(plainHead->begin() + static_cast<long>(kRegion), plainHead->end()));
    }
    return result;
}

} // namespace materials
