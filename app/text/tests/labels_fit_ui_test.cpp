// Every title of the text editor shows whole in each language that has its own texts: its keyboard, font
// and style pages, the style page on each of its tabs.
#include "support/FontListTest.h"

#include <text/EditTextViewController.h>
#include <text/Style/TextStyleTypeView.h>
#include <text/Style/TextStyleView.h>
#include <text/TextModel.h>

#include <foundation/LanguageUtil.h>
#include <foundation/testing/DisplayLanguage.h>

#include <ui/Button.h>
#include <ui/ModalPresentationStyle.h>

#include <testkit/TruncatedTexts.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace text {
namespace {

using foundation::testing::DisplayLanguage;

// The page shown, and the style tab when it is the style page.
struct Page {
    const char* name;
    int tab;
};

const std::vector<Page>& pages() {
    static const std::vector<Page> table{
        {"keyboard", -1},         {"fonts", -1},        {"style, text colour", 0}, {"style, outline", 1},
        {"style, background", 2}, {"style, shadow", 3}, {"style, alignment", 4},
    };
    return table;
}

class EachPage : public FontListTest,
                 public ::testing::WithParamInterface<std::tuple<std::size_t, std::string>> {
protected:
    // The screen over a plain opener, as the editor presents it, with a text.
    std::shared_ptr<EditTextViewController> open() {
        opener = ui::make<ui::ViewController>();
        present(opener);
        auto screen = ui::make<EditTextViewController>();
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        TextModel words = EditTextViewController::defaultModel();
        words.title = "Words";
        screen->defaultTextModel = words;
        opener->present(screen, false);
        settle();
        return screen;
    }

    std::shared_ptr<ui::ViewController> opener;
};

TEST_P(EachPage, EveryTitleShowsWhole) {
    const auto& [index, language] = GetParam();
    DisplayLanguage shown(language);
    ASSERT_EQ(foundation::LanguageUtil::currentLanguage(), language);
    const Page& page = pages()[index];
    auto screen = open();
    const std::string name = page.name;
    if (name == "fonts") {
        tap(*screen->fontButton);
    } else if (page.tab >= 0) {
        tap(*screen->styleButton);
        runTurns();
        ASSERT_TRUE(screen->textStyleView());
        tap(*screen->textStyleView()->textStyleTypeView()->buttons().at(std::size_t(page.tab)));
    }
    settle();
    snapshot();
    EXPECT_EQ(testkit::truncatedTexts(window()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Pages, EachPage,
                         ::testing::Combine(::testing::Range<std::size_t>(0, pages().size()),
                                            ::testing::ValuesIn(DisplayLanguage::all())),
                         [](const auto& info) {
                             return DisplayLanguage::screenTestName(pages()[std::get<0>(info.param)].name,
                                                                    std::get<1>(info.param));
                         });

} // namespace
} // namespace text
