/*
 * Checks hex text both ways, including input that must be refused.
 */
#include <core/Hex.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

TEST(HexTest, EncodesAndDecodesBothCases) {
    const std::vector<std::uint8_t> bytes{0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(core::hex::encode(bytes), "000fa5ff");
    EXPECT_EQ(core::hex::encode(bytes, core::hex::Case::Upper), "000FA5FF");
    EXPECT_EQ(core::hex::decode("000fA5Ff"), bytes);

    struct Refused {
        const char* text;
    };
    // Covers an odd length, letters past f, a space and a separator; none is skipped or partly
    // decoded.
    for (auto c : {Refused{"0"}, Refused{"0g"}, Refused{"zz00"}, Refused{" 00"}, Refused{"00-"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(core::hex::decode(c.text));
    }
    // A fixed-size target needs exactly two digits for each byte: six digits are too many for two
    // bytes, two too few.
    std::array<std::uint8_t, 2> fixed{};
    EXPECT_TRUE(core::hex::decode("beef", fixed));
    EXPECT_EQ(fixed, (std::array<std::uint8_t, 2>{0xbe, 0xef}));
    EXPECT_FALSE(core::hex::decode("beefee", fixed));
    EXPECT_FALSE(core::hex::decode("be", fixed));
}

} // namespace
