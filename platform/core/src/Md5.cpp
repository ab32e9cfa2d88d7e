/*
 * Computes MD5 digests with OpenSSL, either piece by piece through update and finalize or in one
 * call. The text overloads view their characters as bytes and share the byte versions.
 */
#include <core/Md5.h>

#include <core/Hex.h>

#include <openssl/evp.h>

namespace core {

// Owns the OpenSSL context and starts it at once, so update can be called straight after
// construction.
struct Md5::Context {
    Context() : context(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context, EVP_md5(), nullptr); }
    ~Context() { EVP_MD_CTX_free(context); }
    EVP_MD_CTX* context;
};

Md5::Md5() : m_context(std::make_unique<Context>()) {}

Md5::~Md5() = default;

void Md5::update(std::span<const std::uint8_t> bytes) {
    EVP_DigestUpdate(m_context->context, bytes.data(), bytes.size());
}

std::array<std::uint8_t, 16> Md5::finalize() {
    std::array<std::uint8_t, 16> result{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_context->context, result.data(), &size);
    // Starts a new digest, so the object can be reused without mixing in earlier input.
    EVP_DigestInit_ex(m_context->context, EVP_md5(), nullptr);
    return result;
}

std::array<std::uint8_t, 16> Md5::digest(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 16> result{};
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), result.data(), &size, EVP_md5(), nullptr);
    return result;
}

std::array<std::uint8_t, 16> Md5::digest(std::string_view bytes) {
    return digest(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string Md5::hex(std::span<const std::uint8_t> bytes) {
    return toHex(digest(bytes));
}

std::string Md5::toHex(const std::array<std::uint8_t, 16>& digest) {
    // A name before :: is looked up without regard to functions, so this finds the namespace and
    // not Md5::hex.
    return hex::encode(digest);
}

std::string Md5::hex(std::string_view bytes) {
    return hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace core
