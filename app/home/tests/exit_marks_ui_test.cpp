// Every close, back and done mark reads in both appearances: each page, sheet and failure view that shows
// one is opened light and dark, and the mark's drawn pixels are compared with the pixels behind it.
#include "support/PageTable.h"

#include <foundation/ExitMark.h>
#include <foundation/testing/Contrast.h>

#include <ui/Button.h>
#include <ui/ControlState.h>

#include <core/Bundle.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace hometest {
namespace {

using foundation::testing::Ink;

// A mark of fewer pixels is not seen at all (a 24-point cross at scale 3 draws several hundred).
constexpr int kLeastInk = 60;
constexpr double kLeastContrast = 3.0;

std::string styleName(gfx::UserInterfaceStyle style) {
    return style == gfx::UserInterfaceStyle::Dark ? "dark" : "light";
}

class EachScreen : public PageTableTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(EachScreen, EveryExitMarkStandsOutFromWhatIsBehindIt) {
    const Page& screen = pages()[GetParam()];
    for (auto style : {gfx::UserInterfaceStyle::Light, gfx::UserInterfaceStyle::Dark}) {
        SCOPED_TRACE(styleName(style));
        window().setOverrideUserInterfaceStyle(style);
        screen.open(*this);
        if (HasFatalFailure())
            return;
        for (const char* mark : screen.marks) {
            SCOPED_TRACE(mark);
            const auto controls = controlsShowing(mark);
            ASSERT_FALSE(controls.empty()) << "no reachable control shows the mark";
            for (ui::Button* control : controls) {
                const Ink ink = inkOf(*control);
                EXPECT_GE(ink.pixels, kLeastInk) << "the mark draws almost nothing";
                EXPECT_GE(ink.strokeContrast, kLeastContrast) << ink.pixels << " pixels drawn";
            }
        }
        present(ui::make<ui::ViewController>());
        settle();
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, EachScreen, ::testing::Range<std::size_t>(0, pages().size()), pageTestName);

// The table covers every exit mark the app has, so a screen with a new one cannot be left out.
TEST(ExitMarks, EveryMarkIsDrawnOnSomeScreenOfTheTable) {
    std::set<std::string> tabled;
    for (const Page& screen : pages())
        tabled.insert(screen.marks.begin(), screen.marks.end());
    for (std::string_view mark : foundation::ExitMark::names())
        EXPECT_TRUE(tabled.contains(std::string(mark))) << mark << " is on no screen of the table";
}

// An image named as a close, back, cancel, confirm or done mark is one of the exit marks, so it is drawn
// to follow the appearance and is checked above.
TEST(ExitMarks, EveryImageNamedAsAWayOutIsAnExitMark) {
    const std::set<std::string> words{"close", "back", "cancel", "confirm", "ensure", "done"};
    const auto names = foundation::ExitMark::names();
    const auto folder = core::Bundle::main().bundlePath() / "Images";
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    int marks = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string stem = entry.path().stem().string();
        std::string word;
        std::istringstream parts(stem);
        bool wayOut = false;
        while (std::getline(parts, word, '_'))
            wayOut = wayOut || words.contains(word.substr(0, word.find('~')));
        if (!wayOut || entry.path().extension() == ".json")
            continue;
        ++marks;
        const std::string name = stem.substr(0, stem.find_first_of("~@"));
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << entry.path().filename();
    }
    EXPECT_GT(marks, 0);
}

// Each mark is a template that the bundle holds.
TEST(ExitMarks, EachMarkIsATemplateImageOfTheBundle) {
    for (std::string_view mark : foundation::ExitMark::names()) {
        auto image = foundation::ExitMark::image(mark);
        ASSERT_TRUE(image) << mark;
        EXPECT_EQ(image->renderingMode(), gfx::Image::RenderingMode::AlwaysTemplate) << mark;
        EXPECT_EQ(foundation::ExitMark::image(mark), image) << mark << ": one image for every control";
    }
    EXPECT_FALSE(foundation::ExitMark::image("home_setting")) << "not a way out";
}

} // namespace
} // namespace hometest
