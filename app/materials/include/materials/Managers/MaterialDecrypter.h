#pragma once

#include <core/Expected.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace materials {

// Writes a deciphered copy of a material file (a filter's lookup table) beside it, with the extension
// "decrypt", and reuses that copy on later calls. The key is AppSettings::current().materialDecrypterKey:
// with the built-in 31-byte key the cipher refuses to run and the copy is the material unchanged, which
// is what the filter packages (stored plain) need. Keeps no state; any thread.
class MaterialDecrypter {
public:
    MaterialDecrypter() = delete;

    // The copy's path (lut.png → lut.decrypt). Unless `force`, an existing copy at least as new as the
    // material is returned unread; an older one (the material was downloaded again) is written anew.
    // Fails with "not-found" for a missing material, "unreadable-file" for one that cannot be read and
    // "io" when the copy cannot be written, the message naming the file.
    static core::Expected<std::filesystem::path> decrypt(const std::filesystem::path& file,
                                                         bool force = false);

    // `data` with its head deciphered: data of 1,024 bytes or fewer, and data whose head the cipher
    // refuses or whose plain head comes out shorter than 1,024 bytes, come back unchanged. Never fails.
    static std::string decryptData(std::string_view data);
    static std::string decryptData(std::string_view data, std::string_view key);
};

} // namespace materials
