#pragma once

#include <foundation/LanguageUtil.h>
#include <foundation/testing/DisplayLanguage.h>

#include <testkit/TruncatedTexts.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace foundation::testing {

// One screen of a table: how to open it on the test's fixture.
template <class Fixture> struct ScreenRow {
    const char* name;
    std::function<void(Fixture&)> open;
};

// A test over a table of screens, each in each language that has its own texts: the parameter is the row
// and the language. Fixture is a testkit::ScreenTest.
//
//     class EachScreen : public EachScreenInEachLanguage<MyFixture> {};
//     TEST_P(EachScreen, EveryTitleShowsWhole) { expectEveryTitleWhole(screens()); }
//     INSTANTIATE_TEST_SUITE_P(Screens, EachScreen, everyRowInEveryLanguage(screens().size()),
//                              rowNames(screens));
template <class Fixture>
class EachScreenInEachLanguage : public Fixture,
                                 public ::testing::WithParamInterface<std::tuple<std::size_t, std::string>> {
protected:
    // Opens the parameter's row in its language and expects every text the window shows whole.
    void expectEveryTitleWhole(const std::vector<ScreenRow<Fixture>>& rows) {
        const auto& [index, language] = this->GetParam();
        DisplayLanguage shown(language);
        ASSERT_EQ(LanguageUtil::currentLanguage(), language);
        rows.at(index).open(*this);
        if (this->HasFatalFailure())
            return;
        this->snapshot();
        EXPECT_EQ(testkit::truncatedTexts(this->window()), std::vector<std::string>{});
    }
};

// Every row of a table of `count` in every language.
inline auto everyRowInEveryLanguage(std::size_t count) {
    return ::testing::Combine(::testing::Range<std::size_t>(0, count),
                              ::testing::ValuesIn(DisplayLanguage::all()));
}

// The tests' names: each row's name and the language (see DisplayLanguage::screenTestName).
template <class Rows> auto rowNames(Rows rows) {
    return [rows](const ::testing::TestParamInfo<std::tuple<std::size_t, std::string>>& info) {
        return DisplayLanguage::screenTestName(rows().at(std::get<0>(info.param)).name,
                                               std::get<1>(info.param));
    };
}

} // namespace foundation::testing
