// The canvas size a template document asks for is checked before anything is built from it.
#include <editor/TemplateSize.h>

#include <gtest/gtest.h>

#include <limits>

namespace editor {
namespace {

TEST(TemplateSize, OnlySidesOfOneToTwentyThousandWithinOneToAHundredAreUsable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double width;
        double height;
        bool usable;
    };
    for (const auto& c : {
             Case{1080, 1920, true},     Case{1, 1, true},           Case{20'000, 20'000, true},
             Case{100, 1, true},         Case{1, 100, true},         Case{200, 20'000, true},
             Case{1e308, 1e-308, false}, // finite and positive, yet its aspect overflows
             Case{1e-308, 1e308, false}, Case{0, 100, false},        Case{100, 0, false},
             Case{-1, 100, false},       Case{100, -1, false},       Case{nan, 100, false},
             Case{100, nan, false},      Case{infinity, 100, false}, Case{30'000, 30'000, false},
             Case{30'000, 1000, false},  Case{1, 200, false},        Case{200, 1, false},
             Case{0.5, 0.5, false},
         }) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(TemplateSize::isUsable(c.width, c.height), c.usable);
    }
}

} // namespace
} // namespace editor
