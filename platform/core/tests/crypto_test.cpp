/*
 * Checks the digests and the AES code against published vectors, then covers what the vectors
 * leave out: padding, key lengths and refused arguments. Expected values are written as hex and
 * turned into bytes by fromHex, and the AES tests share one key, vector and plaintext at namespace
 * scope. Encryption and decryption return an optional, so a refused call shows as an empty result,
 * and comparing with a plain vector also checks that a result is there.
 */
#include <core/Aes128.h>
#include <core/Hex.h>
#include <core/Md5.h>
#include <core/Sha256.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using core::Aes128;

namespace {

// Reads two digits at a time, so "2b7e" gives the bytes 2b and 7e. An odd last digit is dropped,
// and empty text gives no bytes.
std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

TEST(CryptoTest, Md5MatchesPublishedVectors) {
    // RFC 1321, appendix A.5.
    struct Case {
        const char* input;
        const char* digest;
    };
    for (auto c :
         {Case{"", "d41d8cd98f00b204e9800998ecf8427e"}, Case{"a", "0cc175b9c0f1b6a831c399e269772661"},
          Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
          Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
          Case{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
          Case{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
               "57edf4a22be3c955ac49da2e2107b67a"}}) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(core::Md5::hex(std::string_view(c.input)), c.digest);
        // The raw digest is compared as well, so the bytes and their hex form are both covered.
        auto raw = core::Md5::digest(std::string_view(c.input));
        EXPECT_EQ(std::vector<std::uint8_t>(raw.begin(), raw.end()), fromHex(c.digest));
    }
}

TEST(Sha256Test, MatchesPublishedVectors) {
    // FIPS 180-2, appendix B.
    EXPECT_EQ(core::hex::encode(core::Sha256::digest(std::string_view("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(core::hex::encode(core::Sha256::digest(std::string_view(""))),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// NIST SP 800-38A, F.1.1 (ECB) and F.2.1 (CBC), AES-128.
const auto kKey = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
const auto kIv = fromHex("000102030405060708090a0b0c0d0e0f");
// 64 bytes, four whole AES blocks, so it can be encrypted without padding.
const auto kPlain = fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                            "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const auto kEcb = fromHex("3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
                          "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4");
// CBC mixes each block with the ciphertext before it, so a chaining mistake would show from the
// second block on, even with a correct first block.
const auto kCbc = fromHex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                          "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");

TEST(CryptoTest, AesMatchesNistVectorsWithoutPadding) {
    struct Case {
        Aes128::Mode mode;
        // A reference is enough, since the vectors at namespace scope outlive the cases.
        const std::vector<std::uint8_t>& cipher;
    };
    for (auto c : {Case{Aes128::Mode::ECB, kEcb}, Case{Aes128::Mode::CBC, kCbc}}) {
        SCOPED_TRACE(c.mode == Aes128::Mode::ECB ? "ECB" : "CBC");
        EXPECT_EQ(Aes128::encrypt(c.mode, Aes128::Padding::None, kKey, kIv, kPlain), c.cipher);
        EXPECT_EQ(Aes128::decrypt(c.mode, Aes128::Padding::None, kKey, kIv, c.cipher), kPlain);
    }
}

TEST(CryptoTest, AesKeyLengthChoosesTheVariant) {
    // FIPS-197 appendix C: one block under AES-128, AES-192 and AES-256.
    const auto plain = fromHex("00112233445566778899aabbccddeeff");
    struct Case {
        std::size_t keyLength;
        const char* cipher;
    };
    for (auto c : {Case{16, "69c4e0d86a7b0430d8cdb78070b4c55a"}, Case{24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                   Case{32, "8ea2b7ca516745bfeafc49904b496089"}}) {
        SCOPED_TRACE(c.keyLength);
        std::vector<std::uint8_t> key(c.keyLength);
        // The key counts up from zero: 00 to 0f for 16 bytes, 00 to 1f for 32.
        for (std::size_t i = 0; i < key.size(); ++i)
            key[i] = static_cast<std::uint8_t>(i);
        EXPECT_EQ(Aes128::encrypt(Aes128::Mode::ECB, Aes128::Padding::None, key, {}, plain),
                  fromHex(c.cipher));
        EXPECT_EQ(Aes128::decrypt(Aes128::Mode::ECB, Aes128::Padding::None, key, {}, fromHex(c.cipher)),
                  plain);
        // One CBC block from a zero vector is the ECB block.
        std::vector<std::uint8_t> zero(16, 0);
        EXPECT_EQ(Aes128::encrypt(Aes128::Mode::CBC, Aes128::Padding::None, key, zero, plain),
                  fromHex(c.cipher));
        // Four blocks with padding run the chaining and the stripping under each key length too,
        // where the single block above cannot.
        auto sealed = Aes128::encrypt(Aes128::Mode::CBC, Aes128::Padding::PKCS7, key, kIv, kPlain);
        ASSERT_TRUE(sealed);
        EXPECT_EQ(Aes128::decrypt(Aes128::Mode::CBC, Aes128::Padding::PKCS7, key, kIv, *sealed), kPlain);
    }
    // None of these is 16, 24 or 32. The text is one whole block and the vector fits, so the key
    // length alone can cause the refusal.
    for (std::size_t length : {0u, 15u, 17u, 20u, 31u, 33u, 64u}) {
        SCOPED_TRACE(length);
        std::vector<std::uint8_t> key(length, 7);
        EXPECT_FALSE(Aes128::encrypt(Aes128::Mode::CBC, Aes128::Padding::PKCS7, key, kIv, plain));
        EXPECT_FALSE(Aes128::decrypt(Aes128::Mode::ECB, Aes128::Padding::None, key, {}, plain));
    }
}

TEST(CryptoTest, Pkcs7PaddingAddsAndStripsAWholeBlockOrLess) {
    for (auto mode : {Aes128::Mode::ECB, Aes128::Mode::CBC}) {
        // A whole-block input gains one block of 0x10 bytes; the vector blocks come first.
        auto padded = Aes128::encrypt(mode, Aes128::Padding::PKCS7, kKey, kIv, kPlain);
        ASSERT_TRUE(padded);
        // This must stop the test on a wrong size, because std::equal below reads as many bytes
        // from the result as the expected vector has.
        ASSERT_EQ(padded->size(), kPlain.size() + 16);
        const auto& expected = mode == Aes128::Mode::ECB ? kEcb : kCbc;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), padded->begin()));
        // Decrypting without padding leaves the added block in place, so its bytes can be looked
        // at.
        auto raw = Aes128::decrypt(mode, Aes128::Padding::None, kKey, kIv, *padded);
        ASSERT_TRUE(raw);
        EXPECT_EQ(std::vector<std::uint8_t>(raw->end() - 16, raw->end()),
                  std::vector<std::uint8_t>(16, 0x10));
        EXPECT_EQ(Aes128::decrypt(mode, Aes128::Padding::PKCS7, kKey, kIv, *padded), kPlain);

        // Short inputs round-trip at every length within a block.
        for (size_t length = 0; length <= 17; ++length) {
            std::vector<std::uint8_t> text(kPlain.begin(), kPlain.begin() + static_cast<long>(length));
            auto sealed = Aes128::encrypt(mode, Aes128::Padding::PKCS7, kKey, kIv, text);
            ASSERT_TRUE(sealed);
            // There is always at least one byte of padding: lengths 0 and 15 give 16 bytes, while
            // 16 and 17 give 32.
            EXPECT_EQ(sealed->size(), (length / 16 + 1) * 16);
            EXPECT_EQ(Aes128::decrypt(mode, Aes128::Padding::PKCS7, kKey, kIv, *sealed), text);
        }
    }
}

// Each refused call has one bad argument and is otherwise valid, so a failure points at the check
// that is missing.
TEST(CryptoTest, AesRejectsBadArguments) {
    std::vector<std::uint8_t> shortKey(15, 1);
    std::vector<std::uint8_t> fifteen(15, 1);
    EXPECT_FALSE(Aes128::encrypt(Aes128::Mode::ECB, Aes128::Padding::None, shortKey, kIv, kPlain));
    EXPECT_FALSE(Aes128::encrypt(Aes128::Mode::CBC, Aes128::Padding::None, kKey, fifteen, kPlain));
    EXPECT_TRUE(Aes128::encrypt(Aes128::Mode::ECB, Aes128::Padding::None, kKey, {}, kPlain)); // ECB: no IV
    // Without padding the input must be whole blocks, and 15 bytes are not.
    EXPECT_FALSE(Aes128::encrypt(Aes128::Mode::ECB, Aes128::Padding::None, kKey, kIv, fifteen));
    // Ciphertext must be whole blocks even when padding is in use.
    EXPECT_FALSE(Aes128::decrypt(Aes128::Mode::ECB, Aes128::Padding::PKCS7, kKey, kIv, fifteen));
    // The NIST ciphertext does not end in valid padding.
    EXPECT_FALSE(Aes128::decrypt(Aes128::Mode::CBC, Aes128::Padding::PKCS7, kKey, kIv, kCbc));
}

} // namespace
