#include "ModelDecryption.h"

#include "ModelCipherSettings.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace SegMat {

namespace {

constexpr int kBlock = 16;

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// AES-128 inverse cipher with CBC chaining over whole blocks, in place (FIPS-197, SP 800-38A).
bool decipherInPlace(unsigned char* data, int length, const unsigned char (&key)[kBlock],
                     std::span<const uint8_t, 16> iv) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!context)
        return false;
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key, iv.data()) != 1)
        return false;
    // The plaintext carries its own padding inside the model; the cipher must strip nothing.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    int written = 0;
    if (EVP_DecryptUpdate(context.get(), data, &written, data, length) != 1 || written != length)
        return false;
    int tail = 0;
    bool finished = EVP_DecryptFinal_ex(context.get(), data + written, &tail) == 1 && tail == 0;
    // Models load on long-lived queue threads: free OpenSSL's per-thread state now, not at thread exit.
    context.reset();
    OPENSSL_thread_stop();
    return finished;
}

void fullKeyOf(const unsigned char* key, int key_length, unsigned char (&fullKey)[kBlock]) {
    std::memset(fullKey, kKeyFiller, sizeof fullKey);
    if (key != nullptr && key_length > 0)
        std::memcpy(fullKey, key, static_cast<size_t>(std::min(key_length, kBlock)));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

unsigned char* read_file(const char* path, int* length) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::printf("Can not open file %s\n", path);
        return nullptr;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    // Room is kept for rounding up to whole cipher blocks, so the rounded length still fits an int.
    if (size <= 0 || size > INT_MAX - kBlock || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    auto* buffer = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(size), 1));
    if (buffer == nullptr) {
        std::fclose(file);
        return nullptr;
    }
    // A short read leaves the unread tail zero.
    (void)std::fread(buffer, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    *length = static_cast<int>(size);
    return buffer;
}

unsigned char* decrypt_cbc(const char* path, int* length, const unsigned char* key, int key_length) {
    return decrypt_cbc(path, length, key, key_length, ModelCipherSettings::current().iv);
}

unsigned char* decrypt_cbc(const char* path, int* length, const unsigned char* key, int key_length,
                           std::span<const uint8_t, 16> iv) {
    unsigned char fullKey[kBlock];
    fullKeyOf(key, key_length, fullKey);

    int fileLength = 0;
    unsigned char* file = read_file(path, &fileLength);
    if (file == nullptr) {
        std::puts("file name error!");
        return nullptr;
    }
    int rounded = (fileLength + kBlock - 1) / kBlock * kBlock;
    // Models are large: grow the file's own buffer to whole blocks rather than copying it.
    auto* buffer = static_cast<unsigned char*>(std::realloc(file, static_cast<size_t>(rounded)));
    if (buffer == nullptr) {
        std::free(file);
        return nullptr;
    }
    std::memset(buffer + fileLength, 0, static_cast<size_t>(rounded - fileLength));

    bool ok = decipherInPlace(buffer, rounded, fullKey, iv);
    OPENSSL_cleanse(fullKey, sizeof fullKey);
    if (!ok) {
        std::free(buffer);
        return nullptr;
    }
    *length = rounded;
    return buffer;
}

bool decrypt_cbc_to(const char* path, const unsigned char* key, int key_length,
                    std::span<const uint8_t, 16> iv, const DecipheredPieces& pieces) {
    constexpr size_t kChunk = size_t{1} << 20;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) {
        std::printf("Can not open file %s\n", path);
        std::puts("file name error!");
        return false;
    }
    unsigned char fullKey[kBlock];
    fullKeyOf(key, key_length, fullKey);
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    bool ok =
        context && EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, fullKey, iv.data()) == 1;
    OPENSSL_cleanse(fullKey, sizeof fullKey);
    if (ok)
        EVP_CIPHER_CTX_set_padding(context.get(), 0);
    // Room for the block the cipher may hold back from one chunk to the next.
    std::vector<unsigned char> in(kChunk), out(kChunk + kBlock);
    size_t total = 0;
    while (ok) {
        const size_t read = std::fread(in.data(), 1, kChunk, file.get());
        if (read == 0)
            break;
        total += read;
        int written = 0;
        ok = EVP_DecryptUpdate(context.get(), out.data(), &written, in.data(), static_cast<int>(read)) == 1 &&
             (written == 0 || pieces({out.data(), static_cast<size_t>(written)}));
    }
    ok = ok && !std::ferror(file.get()) && total > 0 && total <= size_t{INT_MAX} - kBlock;
    // A short last block is completed with zeros and deciphered like the rest; nothing is stripped.
    const size_t tail = (kBlock - total % kBlock) % kBlock;
    if (ok && tail > 0) {
        std::fill_n(in.data(), tail, 0);
        int written = 0;
        ok = EVP_DecryptUpdate(context.get(), out.data(), &written, in.data(), static_cast<int>(tail)) == 1 &&
             (written == 0 || pieces({out.data(), static_cast<size_t>(written)}));
    }
    int left = 0;
    ok = ok && EVP_DecryptFinal_ex(context.get(), out.data(), &left) == 1 && left == 0;
    context.reset();
    OPENSSL_thread_stop();
    return ok;
}

} // namespace SegMat
