/*
 * Checks that a relative path can be joined to a base folder only if the result stays inside it.
 * Text is percent-decoded once by default, or taken as written on request, and a refused path
 * gives nullopt. The fixture builds real folders and symbolic links, because some refusals depend
 * on what is on disk and not on the text alone.
 */
#include <testkit/TemporaryFolder.h>

#include <core/FileManager.h>
#include <core/SafeJoin.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class SafeJoinTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Also brings base itself into being, which nothing else here does, so it has to come
        // before the links created in it.
        core::FileManager::createDirectory(base / "inside");
        core::FileManager::createDirectory(outside.path() / "secret");
        fs::create_symlink(outside.path(), base / "escape");
        fs::create_symlink(base / "inside", base / "innerLink");
    }

    testkit::TemporaryFolder root;
    // A separate folder, so that the "escape" link really leads out of base.
    testkit::TemporaryFolder outside;
    fs::path base{root / "base"};
};

TEST_F(SafeJoinTest, RefusesHostilePaths) {
    // Any ".." is refused, even in "a/..", which would not leave base. "%252e" and "%2525" decode
    // to text that still holds an escape, so a second decoding elsewhere could change their
    // meaning. "innerLink/file" shows that links are refused even when their target lies inside
    // base, and "." names base itself.
    for (const char* hostile : {
             "",
             "/etc/passwd",
             "//etc/passwd",
             "..",
             "../x",
             "a/../../x",
             "a/..",
             "inside/../../x",
             "./..",
             "%2e%2e/x",
             "%2E%2E%2Fx",
             "..%2fx",
             "%2fetc%2fpasswd",
             "%252e%252e/x",
             "%2525",
             "a%00b",
             "a%0Ab",
             "a\\..\\b",
             "%5c..%5cb",
             "%",
             "%4",
             "%zz",
             "escape",
             "escape/secret",
             "innerLink/file",
             ".",
             "./",
         }) {
        SCOPED_TRACE(hostile);
        EXPECT_EQ(core::safeJoin(base, hostile), std::nullopt);
    }
}

TEST_F(SafeJoinTest, JoinsOrdinaryPathsAfterDecoding) {
    struct Case {
        const char* relative;
        const char* expected;
    };
    // "." parts, doubled slashes and a trailing slash are dropped. "100%25.png" passes because the
    // '%' left after decoding starts no escape, and "new/deep/file" shows that the target need not
    // exist.
    for (auto c :
         {Case{"a.png", "a.png"}, Case{"inside/b.json", "inside/b.json"}, Case{"./inside//c", "inside/c"},
          Case{"dir/", "dir"}, Case{"%20space.png", " space.png"}, Case{"caf%C3%A9", "caf\xC3\xA9"},
          Case{"100%25.png", "100%.png"}, Case{"new/deep/file", "new/deep/file"}}) {
        SCOPED_TRACE(c.relative);
        auto joined = core::safeJoin(base, c.relative);
        ASSERT_TRUE(joined);
        EXPECT_EQ(*joined, base / c.expected);
    }
}

TEST_F(SafeJoinTest, NamesAsWrittenAreNotDecodedButStillConfined) {
    struct Case {
        const char* relative;
        const char* expected; // nullptr: refused
    };
    // Without decoding, "%2e%2e" is an ordinary name and a lone '%' is allowed. Real "..",
    // absolute paths, backslashes and empty text are refused just the same.
    for (auto c : {Case{"100%.txt", "100%.txt"}, Case{"a%20b.txt", "a%20b.txt"}, Case{"%2e%2e/x", "%2e%2e/x"},
                   Case{"..%2fx", "..%2fx"}, Case{"../x", nullptr}, Case{"/etc/passwd", nullptr},
                   Case{"a\\b", nullptr}, Case{"", nullptr}, Case{"a/../../x", nullptr}}) {
        SCOPED_TRACE(c.relative);
        auto joined = core::safeJoin(base, c.relative, core::PathText::AsWritten);
        if (c.expected)
            EXPECT_EQ(joined, base / c.expected);
        else
            EXPECT_EQ(joined, std::nullopt);
    }
}

} // namespace
