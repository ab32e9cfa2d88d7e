#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace SegMat {

// Reads a whole file into a new buffer (release with free) and stores its length. Returns null, with
// length unchanged, when the file cannot be opened (a line on standard output says so), is empty, or
// is too long for an int.
unsigned char* read_file(const char* path, int* length);

// Reads an AES-128-CBC enciphered file and deciphers it in memory with the model initialisation vector
// of ModelCipherSettings. A short last block is completed with zeros first; nothing is stripped, so the
// result (release with free) is the file length rounded up to a multiple of 16, stored in length.
// Only the first 16 bytes of a longer key are used; a shorter key is completed with kKeyFiller.
unsigned char* decrypt_cbc(const char* path, int* length, const unsigned char* key, int key_length);

// The same with an explicit initialisation vector.
unsigned char* decrypt_cbc(const char* path, int* length, const unsigned char* key, int key_length,
                           std::span<const uint8_t, 16> iv);

// Takes the next deciphered piece; false to stop the stream.
using DecipheredPieces = std::function<bool(std::span<const uint8_t> piece)>;

// Deciphers the file as decrypt_cbc does, a piece at a time, handing each to `pieces` (on its way to a
// model reader, for one) instead of holding the result whole. False, after handing over part of it
// perhaps, when the file cannot be read, deciphering fails or `pieces` stops taking them.
bool decrypt_cbc_to(const char* path, const unsigned char* key, int key_length,
                    std::span<const uint8_t, 16> iv, const DecipheredPieces& pieces);

inline constexpr unsigned char kKeyFiller = 0x00;

} // namespace SegMat
