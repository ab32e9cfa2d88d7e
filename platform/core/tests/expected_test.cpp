/*
 * Exercises a result type that holds either a value or an error, using a small digit parser as the
 * producer of both outcomes.
 */
#include <core/Expected.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

core::Expected<int> parsePositive(const std::string& text) {
    // Refuses signs, spaces and points as well as letters, so the conversion below sees digits
    // only: "4x" fails at the x.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return core::failure("not-a-number", "\"" + text + "\" is not a positive number");
    return std::stoi(text);
}

TEST(ExpectedTest, CarriesAValueOrAnErrorWithItsReason) {
    auto good = parsePositive("42");
    ASSERT_TRUE(good);
    EXPECT_TRUE(good.hasValue());
    EXPECT_EQ(*good, 42);
    EXPECT_EQ(good.valueOr(7), 42);

    auto bad = parsePositive("4x");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), (core::Error{"not-a-number", "\"4x\" is not a positive number"}));
    EXPECT_EQ(bad.valueOr(7), 7);
}

TEST(ExpectedTest, ValueAndErrorOfTheSameTypeStayApart) {
    core::Expected<std::string, std::string> value = std::string("text");
    // Both sides are strings here, so the wrapper alone marks this one as the error.
    core::Expected<std::string, std::string> error = core::Unexpected(std::string("why"));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, "text");
    ASSERT_FALSE(error);
    EXPECT_EQ(error.error(), "why");
}

TEST(ExpectedTest, MoveOnlyValuesAndVoid) {
    core::Expected<std::unique_ptr<int>> owned = std::make_unique<int>(5);
    ASSERT_TRUE(owned);
    // The value is read from an rvalue so that the pointer is moved out; a unique_ptr cannot be
    // copied.
    std::unique_ptr<int> taken = std::move(owned).value();
    EXPECT_EQ(*taken, 5);

    core::Expected<void> done;
    EXPECT_TRUE(done);
    core::Expected<void> failed = core::failure("io", "the disk is full");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, "io");
}

// Reading the absent side must end the process. A thrown exception would not satisfy a death
// check.
TEST(ExpectedDeathTest, ReadingTheWrongSideIsAFault) {
    auto bad = parsePositive("x");
    EXPECT_DEATH((void)bad.value(), "");
    auto good = parsePositive("1");
    EXPECT_DEATH((void)good.error(), "");
}

} // namespace
