// Every title of the save page shows whole in each language that has its own texts, with each second
// action and each row of tools an origin gives it.
#include "support/SavePageFixture.h"

#include <foundation/LanguageUtil.h>
#include <foundation/OperationEntry.h>
#include <foundation/testing/DisplayLanguage.h>

#include <testkit/TruncatedTexts.h>

#include <ui/Window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace photos::testing {
namespace {

using foundation::testing::DisplayLanguage;

class SavePageLabelsFit : public SavePageTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SavePageLabelsFit, EveryTitleShowsWholeFromEachOrigin) {
    DisplayLanguage language(GetParam());
    ASSERT_EQ(foundation::LanguageUtil::currentLanguage(), GetParam());
    // Between them: both second actions and every tool of the page's row.
    for (auto origin : {foundation::OperationEntry::create, foundation::OperationEntry::avatar,
                        foundation::OperationEntry::canvas}) {
        SCOPED_TRACE(std::string(foundation::rawValue(origin)));
        start(solidImage(400, 300, 30, 140, 220), origin);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(alert(), nullptr) << "saved";
        settle();
        snapshot();
        EXPECT_EQ(testkit::truncatedTexts(window()), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SavePageLabelsFit, ::testing::ValuesIn(DisplayLanguage::all()),
                         DisplayLanguage::testName);

} // namespace
} // namespace photos::testing
