#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace core {

// MD5 digests (for file digests and names; not for security). The static members digest bytes at
// hand; an instance digests a stream fed piece by piece, so large files need not be held whole.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    // The digest of everything fed so far; the instance then starts over empty.
    std::array<std::uint8_t, 16> finalize();

    static std::array<std::uint8_t, 16> digest(std::span<const std::uint8_t> bytes);
    static std::array<std::uint8_t, 16> digest(std::string_view bytes);
    // The digest as 32 lower-case hex digits.
    static std::string hex(std::span<const std::uint8_t> bytes);
    static std::string hex(std::string_view bytes);
    // A digest already computed, as 32 lower-case hex digits.
    static std::string toHex(const std::array<std::uint8_t, 16>& digest);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

} // namespace core
