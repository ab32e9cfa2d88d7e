#include <materials/testing/EncipheredMaterial.h>

#include <materials/Managers/AES.h>
#include <materials/Managers/MaterialDecrypter.h>
#include <materials/Managers/WUEncryptUtil.h>

#include <foundation/AppSettings.h>

#include <core/FileManager.h>
#include <core/Hex.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace materials {

namespace {

using fixtures::encipherHead;
using fixtures::kIV;
using fixtures::kMaterialKey;
using fixtures::randomBytes;

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string fromHex(std::string_view hex) {
    auto bytes = core::hex::decode(hex);
    EXPECT_TRUE(bytes);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(WUEncryptUtilTest, DeciphersTheFipsBlockAtTheHead) {
    // FIPS-197 C.1: under key 00 01 .. 0f the block 69c4..5a deciphers to 0011..eeff; with a zero chain
    // value the first CBC block is that block.
    std::string key = fromHex("000102030405060708090a0b0c0d0e0f");
    std::string data = fromHex("69c4e0d86a7b0430d8cdb78070b4c55a") + std::string(1024, '\x5c');
    std::array<std::uint8_t, 16> zero{};
    auto plain = WUEncryptUtil::decryptData(data, key, zero);
    EXPECT_EQ(core::hex::encode(bytesOf(plain.substr(0, 16))), "00112233445566778899aabbccddeeff");
    // Only region A changed: byte 1,024 onward is the input's.
    EXPECT_EQ(plain.substr(1024), data.substr(1024));
}

TEST(WUEncryptUtilTest, DeciphersBothRegionsAsOneChainAndNothingElse) {
    const auto& settings = foundation::AppSettings::current();
    ASSERT_EQ(settings.materialKey, kMaterialKey);
    for (std::size_t length : {0u, 16u, 1024u, 1025u, 9216u, 9217u, 20000u}) {
        SCOPED_TRACE(length);
        auto plain = randomBytes(length, unsigned(length));
        const auto sealed = encipherHead(plain);
        auto input = sealed;
        auto output = WUEncryptUtil::decryptData(input, settings.materialKey);
        EXPECT_EQ(output.size(), length);
        EXPECT_EQ(output, plain);
        EXPECT_EQ(input, sealed); // the caller's bytes are untouched
        if (length <= 1024) {
            EXPECT_EQ(output, sealed);
        }
        if (length == 1025) {
            EXPECT_EQ(sealed[1024], plain[1024]);
        }
        if (length > 9216) {
            // Region B chains on region A's last ciphertext block, not on the vector: deciphering B alone
            // from the vector gets its first block wrong and the rest right.
            auto alone =
                fixtures::evp(false, false, kMaterialKey.substr(0, 16), kIV, sealed.substr(8192, 1024));
            EXPECT_NE(alone.substr(0, 16), plain.substr(8192, 16));
            EXPECT_EQ(alone.substr(16), plain.substr(8208, 1008));
        }
    }
}

TEST(AESTest, CryptRoundTripsWithValidKeysAndRefusesOtherLengths) {
    std::vector<std::uint8_t> iv(kIV.begin(), kIV.end());
    auto message = randomBytes(100, 7);
    for (std::size_t keyLength : {16u, 24u, 32u}) {
        SCOPED_TRACE(keyLength);
        auto key = randomBytes(keyLength, unsigned(keyLength));
        AES aes(bytesOf(key), iv);
        auto sealed = aes.crypt(bytesOf(message), AES::Operation::encrypt);
        ASSERT_TRUE(sealed);
        EXPECT_EQ(sealed->size(), 112u);
        EXPECT_EQ(std::string(sealed->begin(), sealed->end()), fixtures::evp(true, true, key, kIV, message));
        auto opened = aes.crypt(*sealed, AES::Operation::decrypt);
        ASSERT_TRUE(opened);
        EXPECT_EQ(std::string(opened->begin(), opened->end()), message);
        // Not whole blocks: no padding to check.
        auto cut = aes.crypt(std::span(*sealed).first(100), AES::Operation::decrypt);
        ASSERT_FALSE(cut);
        EXPECT_EQ(cut.error().kind, AES::Error::Kind::cryptoFailed);
    }
    for (std::size_t keyLength : {0u, 15u, 31u, 33u}) {
        SCOPED_TRACE(keyLength);
        AES aes(std::vector<std::uint8_t>(keyLength, 1), iv);
        for (auto operation : {AES::Operation::encrypt, AES::Operation::decrypt}) {
            auto result = aes.crypt(std::vector<std::uint8_t>(32, 2), operation);
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(),
                      (AES::Error{AES::Error::Kind::cryptoFailed, AES::kStatusParameterError}));
        }
    }
}

TEST(MaterialDecrypterTest, DecryptDataSplicesAValidHeadAndKeepsEverythingElse) {
    // With a key the cipher takes, a 2,040-byte plain head padded to 2,048 bytes fills regions A and B;
    // deciphered, its first 1,024 bytes take region A's place and the other 1,016 region B's, so the
    // result is 8 bytes shorter.
    const std::string key = "0123456789abcdef";
    auto plainHead = randomBytes(2040, 3);
    auto sealedHead = fixtures::evp(true, true, key, kIV, plainHead);
    ASSERT_EQ(sealedHead.size(), 2048u);
    auto material = randomBytes(20000, 4);
    material.replace(0, 1024, sealedHead.substr(0, 1024));
    material.replace(8192, 1024, sealedHead.substr(1024));
    std::string expected = material;
    expected.replace(0, 1024, plainHead.substr(0, 1024));
    expected.replace(8192, 1024, plainHead.substr(1024));
    EXPECT_EQ(MaterialDecrypter::decryptData(material, key), expected);

    // Unchanged: 1,024 bytes or fewer; the built-in 31-byte key, which the cipher refuses; a plain head
    // shorter than region A (a 1,024-byte head loses its padding).
    auto small = randomBytes(1024, 5);
    EXPECT_EQ(MaterialDecrypter::decryptData(small, key), small);
    EXPECT_EQ(foundation::AppSettings::current().materialDecrypterKey.size(), 31u);
    EXPECT_EQ(MaterialDecrypter::decryptData(material), material);
    auto middle = randomBytes(5000, 6);
    auto middleHead = fixtures::evp(true, true, key, kIV, middle.substr(0, 1008));
    middle.replace(0, 1024, middleHead);
    EXPECT_EQ(MaterialDecrypter::decryptData(middle, key), middle);
}

TEST(MaterialDecrypterTest, DecryptWritesTheCopyOnceAndAgainForANewerMaterial) {
    testkit::TemporaryFolder folder;
    auto material = randomBytes(12000, 9);
    auto lut = folder.write("filters/lut.png", material);
    auto copy = MaterialDecrypter::decrypt(lut);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, folder / "filters/lut.decrypt");
    EXPECT_EQ(folder.read("filters/lut.decrypt"), material); // the built-in key leaves it plain
    EXPECT_EQ(folder.read("filters/lut.png"), material);

    // The second call reuses the copy without reading it or the material.
    ASSERT_TRUE(core::FileManager::writeAtomically(*copy, "kept"));
    auto again = MaterialDecrypter::decrypt(lut);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *copy);
    EXPECT_EQ(folder.read("filters/lut.decrypt"), "kept");

    // Forced, or the material downloaded again after the copy was made: written anew.
    EXPECT_TRUE(MaterialDecrypter::decrypt(lut, true));
    EXPECT_EQ(folder.read("filters/lut.decrypt"), material);
    ASSERT_TRUE(core::FileManager::writeAtomically(*copy, "stale"));
    auto newMaterial = randomBytes(3000, 10);
    folder.write("filters/lut.png", newMaterial);
    std::filesystem::last_write_time(lut, std::filesystem::last_write_time(*copy) + std::chrono::seconds(5));
    EXPECT_TRUE(MaterialDecrypter::decrypt(lut));
    EXPECT_EQ(folder.read("filters/lut.decrypt"), newMaterial);

    auto missing = MaterialDecrypter::decrypt(folder / "filters/missing.png");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, "not-found");
    EXPECT_FALSE(core::FileManager::fileExists(folder / "filters/missing.decrypt"));
}

TEST(MaterialDecrypterTest, DecryptNamesTheMaterialItCannotRead) {
    testkit::TemporaryFolder folder;
    ASSERT_TRUE(core::FileManager::createDirectory(folder / "filters/folder.png"));
    struct Case {
        const char* material;
        const char* code;
        const char* reason;
    };
    const Case cases[] = {
        {"filters/missing.png", "not-found", "does not exist"},
        {"filters/folder.png", "unreadable-file", "is not a file"},
    };
    for (const auto& c : cases) {
        const auto material = folder / c.material;
        auto copy = MaterialDecrypter::decrypt(material, true);
        ASSERT_FALSE(copy) << c.material;
        EXPECT_EQ(copy.error().code, c.code) << c.material;
        EXPECT_NE(copy.error().message.find(material.string()), std::string::npos) << copy.error().message;
        EXPECT_NE(copy.error().message.find(c.reason), std::string::npos) << copy.error().message;
        auto written = material;
        EXPECT_FALSE(core::FileManager::fileExists(written.replace_extension("decrypt"))) << c.material;
    }
}

} // namespace

} // namespace materials
