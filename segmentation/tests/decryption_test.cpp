// Model decryption: AES-128-CBC over whole files, zero completion of a short last block, the messages
// of missing and empty files, key completion and cutting, and the settings that hold key and IV.
#include "ModelCipherSettings.h"
#include "ModelDecryption.h"

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Takes two digits per byte, upper or lower case, so "0a" becomes 10. A single digit left over at
// the end is dropped, and std::stoi throws when a pair starts with something that is no hex digit.
Bytes fromHex(std::string_view hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// The library's buffers are released with std::free, so a plain unique_ptr, which uses delete,
// would not match them. unique_ptr skips the deleter for null, which is what the failure tests
// hold.
struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<unsigned char, FreeDeleter>;

// Independent reference: OpenSSL with the given cipher, no padding.
Bytes openssl(const EVP_CIPHER* cipher, bool encrypt, const Bytes& key, const uint8_t* iv, const Bytes& in) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(context, cipher, nullptr, key.data(), iv, encrypt ? 1 : 0);
    // With padding on, encrypting whole blocks would append a sixteen-byte block, and decrypting
    // would check and strip the end. With it off, `in` must be a multiple of 16 bytes or the final
    // step fails.
    EVP_CIPHER_CTX_set_padding(context, 0);
    // OpenSSL may need up to one block more room than the input while it works; the resize below
    // cuts the buffer to the bytes it reported.
    Bytes out(in.size() + 16);
    int written = 0, tail = 0;
    EVP_CipherUpdate(context, out.data(), &written, in.data(), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(context, out.data() + written, &tail);
    EVP_CIPHER_CTX_free(context);
    out.resize(static_cast<size_t>(written + tail));
    return out;
}

class DecryptionTest : public testing::Test {
protected:
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the path is handed to the code under test. Writing a name again replaces the old content,
    // which the loops rely on.
    std::string write(const std::string& name, const Bytes& bytes) {
        auto path = m_folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    testkit::TemporaryFolder m_folder;
};

// NIST SP 800-38A, F.2.2 CBC-AES128.Decrypt.
const Bytes kNistKey = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kNistIv = fromHex("000102030405060708090a0b0c0d0e0f");
// Four blocks, 64 bytes: the blocks after the first also check the chaining, since each one is
// combined with the ciphertext block before it.
const Bytes kNistCipher = fromHex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                                  "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
const Bytes kNistPlain = fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                 "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

// A view, not a copy: the vector must hold at least 16 bytes and outlive the call it is passed to.
std::span<const uint8_t, 16> iv16(const Bytes& iv) {
    return std::span<const uint8_t, 16>(iv.data(), 16);
}

TEST_F(DecryptionTest, DeciphersThePublishedVector) {
    auto path = write("nist.bin", kNistCipher);
    // An impossible length, so the check below shows that the call really set it.
    int length = -1;
    Buffer plain(SegMat::decrypt_cbc(path.c_str(), &length, kNistKey.data(), 16, iv16(kNistIv)));
    ASSERT_TRUE(plain);
    // Fatal, because the next line uses the length as the end of a range in the buffer.
    ASSERT_EQ(length, 64);
    EXPECT_EQ(Bytes(plain.get(), plain.get() + length), kNistPlain);
}

TEST_F(DecryptionTest, ResultLengthIsTheFileLengthRoundedUpAndNothingIsStripped) {
    const Bytes key = fromHex("000102030405060708090a0b0c0d0e0f");
    const Bytes iv = fromHex("f0e0d0c0b0a090807060504030201000");
    struct Case {
        size_t fileLength;
        int expected;
    };
    // Each length is rounded up to a multiple of 16: 100 gives 112 and 17 gives 32, while 16 and
    // 32 stay as they are because no padding block is taken off.
    for (Case c : {Case{100, 112}, Case{32, 32}, Case{1, 16}, Case{16, 16}, Case{17, 32}}) {
        SCOPED_TRACE(c.fileLength);
        // The text has the rounded length, so the reference cipher gets whole blocks to encrypt
        // before the cut.
        Bytes plainText(static_cast<size_t>(c.expected));
        for (size_t i = 0; i < plainText.size(); ++i)
            plainText[i] = static_cast<uint8_t>(i * 7 + 3);
        Bytes cipher = openssl(EVP_aes_128_cbc(), true, key, iv.data(), plainText);
        cipher.resize(c.fileLength); // the file is cut; its last block gets completed with zeros
        auto path = write("cut.bin", cipher);

        int length = -1;
        Buffer plain(SegMat::decrypt_cbc(path.c_str(), &length, key.data(), 16, iv16(iv)));
        ASSERT_TRUE(plain);
        ASSERT_EQ(length, c.expected);

        // The zeros complete the ciphertext, not the text. For 100 bytes the seventh block is 4
        // bytes of cipher and 12 zeros, which does not decipher to the text, so the expected bytes
        // come from OpenSSL given the same completed input.
        Bytes completed = cipher;
        completed.resize(static_cast<size_t>(c.expected), 0);
        Bytes expected = openssl(EVP_aes_128_cbc(), false, key, iv.data(), completed);
        EXPECT_EQ(Bytes(plain.get(), plain.get() + length), expected);
        // Whole blocks before the cut decipher to the original text.
        size_t whole = c.fileLength / 16 * 16;
        // For 100 bytes this compares the first 96; for a file of 1 byte the range is empty and
        // the check holds trivially.
        EXPECT_TRUE(std::equal(plainText.begin(), plainText.begin() + static_cast<long>(whole), plain.get()));
    }
}

TEST_F(DecryptionTest, KeysShorterThan16AreCompletedWithTheFillerAndLongerOnesCut) {
    const Bytes iv = fromHex("000102030405060708090a0b0c0d0e0f");
    Bytes plainText(48);
    for (size_t i = 0; i < plainText.size(); ++i)
        plainText[i] = static_cast<uint8_t>(255 - i);

    const Bytes shortKey = fromHex("0102030405");
    // The 5 given bytes are followed by 11 fillers, taken from the library's own constant so that
    // the test follows its value.
    Bytes completedKey = shortKey;
    completedKey.resize(16, SegMat::kKeyFiller);
    Bytes longKey = fromHex("00112233445566778899aabbccddeeff0123456789");
    // The long key has 21 bytes, of which the last 5 must have no effect.
    Bytes cutKey(longKey.begin(), longKey.begin() + 16);

    // The members are references, so the key vectors must outlive the table; they are locals of
    // the test and do.
    struct Case {
        const char* name;
        const Bytes& given;
        const Bytes& effective;
    };
    for (const Case& c : {Case{"short", shortKey, completedKey}, Case{"long", longKey, cutKey}}) {
        SCOPED_TRACE(c.name);
        // Encrypted with the effective key but deciphered with the given one, so the text comes
        // back only if the library completes or cuts the key in the same way.
        auto path = write("key.bin", openssl(EVP_aes_128_cbc(), true, c.effective, iv.data(), plainText));
        int length = 0;
        Buffer plain(SegMat::decrypt_cbc(path.c_str(), &length, c.given.data(),
                                         static_cast<int>(c.given.size()), iv16(iv)));
        ASSERT_TRUE(plain);
        EXPECT_EQ(Bytes(plain.get(), plain.get() + length), plainText);
    }
}

TEST_F(DecryptionTest, MissingAndEmptyFilesPrintTheirLinesAndGiveNull) {
    const auto& settings = SegMat::ModelCipherSettings::current();
    std::string missing = (m_folder / "absent.model").string();
    auto empty = write("empty.model", {});
    struct Case {
        std::string path;
        std::string expectedOutput;
    };
    // A file that cannot be opened prints two lines, one that opens but holds nothing only the
    // second. The texts are compared exactly, so changing the wording breaks this test.
    for (const Case& c : {Case{missing, "Can not open file " + missing + "\nfile name error!\n"},
                          Case{empty, "file name error!\n"}}) {
        SCOPED_TRACE(c.path);
        // An arbitrary value that must survive: the length is written only on success.
        int length = 1234;
        testing::internal::CaptureStdout();
        Buffer plain(SegMat::decrypt_cbc(c.path.c_str(), &length, settings.key.data(), 16));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expectedOutput);
        EXPECT_FALSE(plain);
        EXPECT_EQ(length, 1234);
    }
}

TEST_F(DecryptionTest, ReadFileReturnsTheWholeFileAndLeavesLengthAloneOnFailure) {
    // The zero in the middle shows that the length is the file's size and not that of a C string,
    // which would end after 3 bytes.
    Bytes content{1, 2, 3, 0, 5};
    auto path = write("five.bin", content);
    int length = 0;
    Buffer data(SegMat::read_file(path.c_str(), &length));
    ASSERT_TRUE(data);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(Bytes(data.get(), data.get() + 5), content);

    length = 77;
    testing::internal::CaptureStdout();
    Buffer none(SegMat::read_file((m_folder / "nothing").c_str(), &length));
    // Ends the capture and drops the text, whose wording is checked in the test above.
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(none);
    EXPECT_EQ(length, 77);
}

TEST_F(DecryptionTest, TheDefaultIvComesFromTheSettings) {
    const auto& settings = SegMat::ModelCipherSettings::current();
    Bytes key(settings.key.begin(), settings.key.end());
    Bytes plainText(64, 0x5a);
    // In CBC the IV enters only the first block, so a wrong default would show in the first 16
    // bytes and leave the other 48 intact.
    auto path = write("default.bin", openssl(EVP_aes_128_cbc(), true, key, settings.iv.data(), plainText));
    int length = 0;
    Buffer plain(SegMat::decrypt_cbc(path.c_str(), &length, key.data(), 16));
    ASSERT_TRUE(plain);
    EXPECT_EQ(Bytes(plain.get(), plain.get() + length), plainText);
}

TEST(ModelCipherSettingsTest, BuiltInValuesAreTheBuildsAndTheEnvironmentOverridesValidValuesOnly) {
    auto builtIn = SegMat::ModelCipherSettings::builtIn();
    // Compared with the build's own definitions, so a build with another key or IV passes the same
    // test.
    EXPECT_EQ(Bytes(builtIn.key.begin(), builtIn.key.end()), fromHex(ORLIN_MODEL_KEY_HEX));
    EXPECT_EQ(Bytes(builtIn.iv.begin(), builtIn.iv.end()), fromHex(ORLIN_MODEL_IV_HEX));

    ::setenv("CORVANE_MODEL_KEY", "000102030405060708090A0B0C0D0E0F", 1);
    ::setenv("CORVANE_MODEL_IV", "not hex at all", 1);
    testing::internal::CaptureStderr();
    // The two variables are judged separately: the valid key is taken while the unreadable IV
    // falls back to the built-in one. The variables belong to the whole process, so they are unset
    // again before the checks.
    auto overridden = SegMat::ModelCipherSettings::fromEnvironment();
    std::string warning = testing::internal::GetCapturedStderr();
    ::unsetenv("CORVANE_MODEL_KEY");
    ::unsetenv("CORVANE_MODEL_IV");

    // Given in upper case and compared with lower case: both spellings must give the same bytes.
    EXPECT_EQ(Bytes(overridden.key.begin(), overridden.key.end()),
              fromHex("000102030405060708090a0b0c0d0e0f"));
    EXPECT_EQ(overridden.iv, builtIn.iv);
    // The complaint names the variable, never a value.
    EXPECT_NE(warning.find("CORVANE_MODEL_IV"), std::string::npos);
    EXPECT_EQ(warning.find("not hex"), std::string::npos);

    // Wrong lengths, such as 1 and 17 bytes, are refused, and so are 32 characters of which the
    // first two are no hex digits.
    for (const char* bad :
         {"", "00", "0001020304050607080910111213141516", "zz0102030405060708090a0b0c0d0e0f"})
        EXPECT_FALSE(SegMat::ModelCipherSettings::parseHex(bad)) << bad;
}

TEST_F(DecryptionTest, StreamingGivesTheSameBytesAsTheWholeFile) {
    // Short last blocks, one block, and files spanning several of the stream's chunks.
    const size_t lengths[] = {100, 32, 16, (size_t{3} << 20) + 5, (size_t{2} << 20)};
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        // Arbitrary bytes will do, as without a padding check any whole blocks decipher to
        // something. The pattern repeats only after 251 bytes, which matches neither the block nor
        // the chunk size, so lost, repeated or swapped pieces change the result.
        Bytes cipher(length);
        for (size_t i = 0; i < length; ++i)
            cipher[i] = static_cast<uint8_t>((i * 131 + length) % 251);
        auto path = write("model.bin", cipher);
        int wholeLength = 0;
        Buffer whole(SegMat::decrypt_cbc(path.c_str(), &wholeLength, kNistKey.data(), 16, iv16(kNistIv)));
        ASSERT_TRUE(whole);

        Bytes streamed;
        size_t largest = 0;
        EXPECT_TRUE(SegMat::decrypt_cbc_to(path.c_str(), kNistKey.data(), 16, iv16(kNistIv),
                                           [&](std::span<const uint8_t> piece) {
                                               EXPECT_FALSE(piece.empty());
                                               // Appended in order of arrival, so the comparison
                                               // below also checks the order of the pieces.
                                               streamed.insert(streamed.end(), piece.begin(), piece.end());
                                               largest = std::max(largest, piece.size());
                                               return true;
                                           }));
        EXPECT_EQ(streamed, Bytes(whole.get(), whole.get() + wholeLength));
        // Never held whole: a piece is at most a mebibyte and the block held back from the one before.
        EXPECT_LE(largest, (size_t{1} << 20) + 16);
    }
}

TEST_F(DecryptionTest, StreamingStopsWhenThePiecesAreRefused) {
    Bytes cipher((size_t{3} << 20) + 5, 0x5a);
    auto path = write("model.bin", cipher);
    size_t pieces = 0;
    // True for the first piece, false for the second. With pieces of at most a mebibyte and 16
    // bytes, a file of over three mebibytes has at least a third, so a count of 2 shows that the
    // refusal ended the reading.
    EXPECT_FALSE(SegMat::decrypt_cbc_to(path.c_str(), kNistKey.data(), 16, iv16(kNistIv),
                                        [&](std::span<const uint8_t>) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2u);
}

TEST_F(DecryptionTest, StreamingAMissingOrEmptyFileFails) {
    size_t pieces = 0;
    // Accepts whatever it is given, so a false result can only come from the file. The count runs
    // over both calls and must stay 0.
    const SegMat::DecipheredPieces count = [&](std::span<const uint8_t>) {
        ++pieces;
        return true;
    };
    testing::internal::CaptureStdout();
    EXPECT_FALSE(
        SegMat::decrypt_cbc_to((m_folder / "missing").c_str(), kNistKey.data(), 16, iv16(kNistIv), count));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("file name error!"), std::string::npos);
    auto empty = write("empty.bin", {});
    EXPECT_FALSE(SegMat::decrypt_cbc_to(empty.c_str(), kNistKey.data(), 16, iv16(kNistIv), count));
    EXPECT_EQ(pieces, 0u);
}

} // namespace
