/*
 * Checks how a request token is built from a uid and three secrets: the MD5 of uid plus suffix,
 * written as hex text, is encrypted with AES-128-CBC and written as hex again. Fixed vectors pin
 * the exact output, random uids compare it with the fake server's separate OpenSSL computation,
 * and unusable secrets must give an error that doesn't reveal them.
 */
#include <aiservices/Md5HexString.h>
#include <aiservices/RequestToken.h>

#include <core/UUID.h>

#include "FakeAIServer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace aiservices {

namespace {

using testsupport::FakeAIServer;

// Known answers made once with the openssl command-line tool.
TEST(RequestTokenTest, KnownAnswerVectors) {
    struct Vector {
        const char* uid;
        RequestTokenSecrets secrets;
        const char* signedDigest;
        const char* token;
    };
    const Vector vectors[] = {
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
         {"corvane-origin-01", "CorvaneTokenKey1", "CorvaneTokenIV01"},
         "851e64c932bc2743d9be3754ff94f38f",
         "5e0955f8c2e62901d5d0935456a672d0cf07d84357f64b1dcc301cfeea87b64d012c0358a07714b65799c0716308756a"},
        {"00000000-0000-4000-8000-000000000000",
         {"ABCDEFGHIJKLMNOPQ", "0123456789abcdef", "fedcba9876543210"},
         "badc9ba55376ccc61d4c20f914e9cd8d",
         "ca8c687f44265401ce7d95a772864489b12542a049b61ac88212f961e6587a70c753d2187944edc7ec8f7ae70fb20de6"},
    };
    for (const auto& vector : vectors) {
        SCOPED_TRACE(vector.uid);
        // Checks the intermediate digest apart from the token, so a failure shows whether the
        // hashing or the encryption step differs.
        EXPECT_EQ(md5(std::string(vector.uid) + vector.secrets.suffix), vector.signedDigest);
        auto token = makeRequestToken(vector.uid, vector.secrets);
        ASSERT_TRUE(token);
        EXPECT_EQ(*token, vector.token);
    }
}

TEST(RequestTokenTest, AgreesWithTheServersOwnComputationAndIsStablePerUid) {
    const RequestTokenSecrets secrets{"corvane-origin-01", "CorvaneTokenKey1", "CorvaneTokenIV01"};
    // Filled by position, so suffix, key and IV must stay in this order.
    const FakeAIServer::Secrets serverSecrets{secrets.suffix, secrets.key, secrets.iv};
    std::string previous;
    for (int i = 0; i < 8; ++i) {
        auto uid = core::UUID().uuidString();
        auto token = makeRequestToken(uid, secrets);
        ASSERT_TRUE(token);
        // The digest is 32 hex characters. Padding adds a full 16-byte block, giving 48 encrypted
        // bytes and so 96 hex digits.
        EXPECT_EQ(token->size(), 96u);
        EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos) << *token;
        EXPECT_EQ(*token, FakeAIServer::expectedToken(uid, serverSecrets));
        // A second call with the same uid must give the same token, so nothing random may enter
        // it.
        EXPECT_EQ(makeRequestToken(uid, secrets).valueOr(""), *token);
        // Compares neighbouring rounds; in the first one previous is still empty.
        EXPECT_NE(*token, previous);
        previous = *token;
    }
}

TEST(RequestTokenTest, NoTokenWhenTheKeyOrVectorCannotEncrypt) {
    const std::string uid = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    struct Case {
        RequestTokenSecrets secrets;
        // What the message names as the cause.
        const char* cause;
    };
    // The key lengths here are 15, 17, 0 and 24, and the IV lengths 5 and 0, where both must be
    // 16.
    const Case unusable[] = {
        {{"corvane-origin-01", "CorvaneTokenKey", "CorvaneTokenIV01"}, "key"},
        {{"corvane-origin-01", "CorvaneTokenKey1x", "CorvaneTokenIV01"}, "key"},
        {{"corvane-origin-01", "", "CorvaneTokenIV01"}, "key"},
        // Long enough for AES-192: still not the 16 bytes the server signs with.
        {{"corvane-origin-01", "CorvaneTokenKey1CorvaneT", "CorvaneTokenIV01"}, "key"},
        {{"corvane-origin-01", "CorvaneTokenKey1", "short"}, "IV"},
        {{"corvane-origin-01", "CorvaneTokenKey1", ""}, "IV"},
    };
    for (const auto& c : unusable) {
        SCOPED_TRACE(c.secrets.key + " / " + c.secrets.iv);
        auto token = makeRequestToken(uid, c.secrets);
        ASSERT_FALSE(token);
        EXPECT_EQ(token.error().code, "invalid-secret");
        EXPECT_NE(token.error().message.find(std::string("request-signing ") + c.cause), std::string::npos)
            << token.error().message;
        // The message goes to the log: it never holds a secret.
        for (const auto& secret : {c.secrets.key, c.secrets.iv}) {
            // Skips the empty secrets: find with an empty string matches at position 0, which
            // would look like a leak.
            if (secret.size() > 2) {
                EXPECT_EQ(token.error().message.find(secret), std::string::npos) << token.error().message;
            }
        }
    }
}

TEST(Md5HexStringTest, DigestsAsLowerCaseHex) {
    EXPECT_EQ(md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // UTF-8 bytes of the text.
    EXPECT_EQ(md5("\xc3\xa9"), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
    // The bytes 0x00 and 0x0a need a leading zero; without it the digits would run together and
    // the text would be shorter than two per byte.
    const std::array<std::uint8_t, 4> bytes{0x00, 0x0a, 0xf0, 0xff};
    // Formats the given bytes without hashing them, so four bytes give eight digits.
    EXPECT_EQ(md5HexString(bytes), "000af0ff");
    EXPECT_EQ(md5HexString({}), "");
}

} // namespace

} // namespace aiservices
