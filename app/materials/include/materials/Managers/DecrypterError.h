#pragma once

namespace materials {

// Why MaterialDecrypter::decrypt gave no copy: the material could not be read, the key has no byte form,
// or the copy could not be written. It carries nothing more.
struct DecrypterError {
    bool operator==(const DecrypterError&) const = default;
};

} // namespace materials
