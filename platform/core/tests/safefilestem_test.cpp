#include <core/SafeFileStem.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

bool isStem(const std::string& text) {
    return !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                   "0123456789_-") == std::string::npos;
}

TEST(SafeFileStemTest, SafeIdsPassUnsafeOnesBecomeDistinctHashStems) {
    struct Kept {
        std::string id;
    };
    for (const auto& c : {Kept{"8F2C1A9E-3B4D-4C5E-9F60-7A8B9C0D1E2F"}, Kept{"a"}, Kept{"layer_01-b"},
                          Kept{std::string(64, 'x')}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(core::safeFileStem(c.id), c.id);
    }

    const std::vector<std::string> unsafe{"../a",  "a/b", "",    "\xc3\xa9",    std::string(65, 'x'),
                                          "a.png", "..",  "a b", "/etc/passwd", std::string("a\0b", 3)};
    std::set<std::string> stems;
    for (const auto& id : unsafe) {
        SCOPED_TRACE(id);
        auto stem = core::safeFileStem(id);
        EXPECT_EQ(stem.size(), 65u);
        EXPECT_EQ(stem.front(), 'h');
        EXPECT_TRUE(isStem(stem)) << stem;
        // A kept id is at most 64 characters, so no hash stem can name a kept id's file.
        EXPECT_NE(core::safeFileStem(stem), stem);
        stems.insert(stem);
    }
    EXPECT_EQ(stems.size(), unsafe.size());
    // The stem is the id's SHA-256 (checked against sha256sum), so it is the same in every run.
    EXPECT_EQ(core::safeFileStem("../a"),
              "h61b4c98bfb92bdc9391613020e5b8cbf68460066e4af7ef9708da61728f61156");
}

} // namespace
