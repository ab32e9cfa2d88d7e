/*
 * Checks that temporary folders are distinct, empty at first and gone afterwards, and that home
 * folders set CORVANE_HOME and put it back. Inner blocks end the folders' lifetimes so that the
 * effects of destruction can be seen.
 */
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace testkit {
namespace {

// Keeps an unset variable apart from an empty one.
std::optional<std::string> home() {
    const char* value = std::getenv("CORVANE_HOME");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(TemporaryFolderTest, IsFreshAndGoesWithEverythingInIt) {
    std::filesystem::path kept;
    {
        TemporaryFolder folder;
        TemporaryFolder other;
        EXPECT_NE(folder.path(), other.path());
        ASSERT_TRUE(std::filesystem::is_directory(folder.path()));
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
        // The explicit length keeps the zero byte, at which a plain C string would end; all three
        // bytes must survive writing and reading.
        auto file = folder.write("a/b/c.txt", std::string("x\0y", 3));
        EXPECT_EQ(file, folder / "a/b/c.txt");
        EXPECT_EQ(folder.read("a/b/c.txt"), std::string("x\0y", 3));
        EXPECT_EQ(folder.read("missing"), std::nullopt);
        kept = folder.path();
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(TemporaryFolderTest, AsHomeIsTheProgramsHomeUntilItGoes) {
    setenv("CORVANE_HOME", "/before", 1);
    {
        auto outer = TemporaryFolder::asHome();
        EXPECT_EQ(home(), outer.path().string());
        {
            auto inner = TemporaryFolder::asHome();
            EXPECT_EQ(home(), inner.path().string());
        }
        // The inner home restores the outer one's path, not "/before".
        EXPECT_EQ(home(), outer.path().string());
        // An ordinary folder must leave the variable alone.
        TemporaryFolder plain;
        EXPECT_EQ(home(), outer.path().string());
    }
    EXPECT_EQ(home(), "/before");
    // Starting from unset, the home must unset the variable again, not leave it empty.
    unsetenv("CORVANE_HOME");
    { auto folder = TemporaryFolder::asHome(); }
    EXPECT_EQ(home(), std::nullopt);
}

} // namespace
} // namespace testkit
