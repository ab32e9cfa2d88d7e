// Every title of the cutout screen and its tools' menus shows whole in each language that has its own
// texts.
#include "support/CutoutScreenFixture.h"

#include <cutout/EraserMenuView.h>

#include <foundation/BaseButton.h>
#include <foundation/LanguageUtil.h>
#include <foundation/testing/DisplayLanguage.h>

#include <testkit/TruncatedTexts.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cutout {
namespace {

using namespace cutout::screentest;
using foundation::testing::DisplayLanguage;

class CutoutLabelsFit : public CutoutScreenTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CutoutLabelsFit, EveryTitleShowsWholeWithEachTool) {
    DisplayLanguage language(GetParam());
    ASSERT_EQ(foundation::LanguageUtil::currentLanguage(), GetParam());
    open(model({400, 300}));
    snapshot();
    EXPECT_EQ(testkit::truncatedTexts(window()), std::vector<std::string>{}) << "as it opens";
    for (CutoutMenuType tool : {CutoutMenuType::eraser, CutoutMenuType::repair, CutoutMenuType::magic,
                                CutoutMenuType::auto_, CutoutMenuType::smooth, CutoutMenuType::lasso}) {
        SCOPED_TRACE(rawValue(tool));
        choose(tool);
        settle();
        snapshot();
        EXPECT_EQ(testkit::truncatedTexts(window()), std::vector<std::string>{});
    }
    // The eraser's size title offers the other column on a button of its own.
    choose(CutoutMenuType::eraser);
    tap(screen->views().eraserMenuView().sizeTitleButton());
    settle();
    ASSERT_FALSE(screen->views().sizeTypeButton().isHidden());
    snapshot();
    EXPECT_EQ(testkit::truncatedTexts(window()), std::vector<std::string>{})
        << "with the other column offered";
}

INSTANTIATE_TEST_SUITE_P(Languages, CutoutLabelsFit, ::testing::ValuesIn(DisplayLanguage::all()),
                         DisplayLanguage::testName);

} // namespace
} // namespace cutout
