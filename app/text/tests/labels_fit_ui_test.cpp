// Every title of the text editor shows whole in each language that has its own texts: its keyboard, font
// and style pages, the style page on each of its tabs.
#include "support/FontListTest.h"

#include <text/EditTextViewController.h>
#include <text/Style/TextStyleTypeView.h>
#include <text/Style/TextStyleView.h>
#include <text/TextModel.h>

#include <foundation/testing/EachScreenInEachLanguage.h>

#include <ui/Button.h>
#include <ui/ModalPresentationStyle.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace text {
namespace {

class TextLabelsFit : public FontListTest {
public:
    // For the table's openers.
    using FontListTest::settle;
    using FontListTest::tap;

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
    // The style page on its tab `tab`.
    void openStyle(int tab) {
        auto screen = open();
        tap(*screen->styleButton);
        runTurns();
        ASSERT_TRUE(screen->textStyleView());
        tap(*screen->textStyleView()->textStyleTypeView()->buttons().at(std::size_t(tab)));
        settle();
    }

    std::shared_ptr<ui::ViewController> opener;
};

using Page = foundation::testing::ScreenRow<TextLabelsFit>;

const std::vector<Page>& pages() {
    static const std::vector<Page> table{
        {"keyboard", [](TextLabelsFit& t) { t.open(); }},
        {"fonts",
         [](TextLabelsFit& t) {
             auto screen = t.open();
             t.tap(*screen->fontButton);
             t.settle();
         }},
        {"style, text colour", [](TextLabelsFit& t) { t.openStyle(0); }},
        {"style, outline", [](TextLabelsFit& t) { t.openStyle(1); }},
        {"style, background", [](TextLabelsFit& t) { t.openStyle(2); }},
        {"style, shadow", [](TextLabelsFit& t) { t.openStyle(3); }},
        {"style, alignment", [](TextLabelsFit& t) { t.openStyle(4); }},
    };
    return table;
}

class EachPage : public foundation::testing::EachScreenInEachLanguage<TextLabelsFit> {};

TEST_P(EachPage, EveryTitleShowsWhole) {
    expectEveryTitleWhole(pages());
}

INSTANTIATE_TEST_SUITE_P(Pages, EachPage, foundation::testing::everyRowInEveryLanguage(pages().size()),
                         foundation::testing::rowNames(pages));

} // namespace
} // namespace text
