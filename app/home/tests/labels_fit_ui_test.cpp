// Every title of the home screen shows whole in each language that has its own texts.
#include "support/HomeFixture.h"

#include <foundation/LanguageUtil.h>
#include <foundation/testing/DisplayLanguage.h>

#include <testkit/TruncatedTexts.h>

#include <ui/Window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace hometest;
using foundation::testing::DisplayLanguage;

class HomeLabelsFit : public HomeScreenTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(HomeLabelsFit, EveryTitleShowsWhole) {
    DisplayLanguage language(GetParam());
    ASSERT_EQ(foundation::LanguageUtil::currentLanguage(), GetParam());
    store(categories(3));
    auto screen = makeHome();
    present(screen);
    settle();
    snapshot();
    EXPECT_EQ(testkit::truncatedTexts(window()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Languages, HomeLabelsFit, ::testing::ValuesIn(DisplayLanguage::all()),
                         DisplayLanguage::testName);

} // namespace
