// Every title of the editor shows whole in each language that has its own texts, with a layer chosen, the
// layer list open and a template downloading: a title too long for its place makes its button grow within
// its bar, or shrinks, but is never cut short.
#include "support/EditorScreenFixture.h"

#include <foundation/LanguageUtil.h>
#include <foundation/testing/DisplayLanguage.h>

#include <testkit/TruncatedTexts.h>

#include <editor/EditSortView.h>
#include <editor/LayerOrder.h>

#include <materials/Template/TemplateDownloadView.h>

#include <ui/Button.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace editor {
namespace {

using foundation::testing::DisplayLanguage;

class EditorLabelsFit : public fixtures::EditorScreenTest,
                        public ::testing::WithParamInterface<std::string> {};

TEST_P(EditorLabelsFit, EveryTitleShowsWholeAndTheTopBarsButtonsKeepApart) {
    DisplayLanguage language(GetParam());
    open();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(foundation::LanguageUtil::currentLanguage(), GetParam());
    snapshot();
    EXPECT_EQ(testkit::truncatedTexts(window()), std::vector<std::string>{}) << "the editor as it opens";

    // The top bar's shown buttons lie inside it, none over another.
    std::vector<ui::Button*> buttons;
    for (const auto& view : screen->topBar->subviews())
        if (auto* button = dynamic_cast<ui::Button*>(view.get()); button && !button->isHidden())
            buttons.push_back(button);
    ASSERT_GE(buttons.size(), 5u) << "close, undo, redo, export size and save";
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_TRUE(screen->topBar->bounds().contains(buttons[i]->frame())) << i;
        for (std::size_t j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(buttons[i]->frame().intersects(buttons[j]->frame())) << i << " and " << j;
    }

    // A chosen layer shows the layer bar under it.
    tap(fromCenter(0, 0));
    settle();
    ASSERT_TRUE(selected());
    snapshot();
    EXPECT_EQ(testkit::truncatedTexts(window()), std::vector<std::string>{}) << "with a layer chosen";

    // The layer list, opened from its pill.
    tap(*screen->layerOrder().sortView->expandButton);
    settle();
    snapshot();
    EXPECT_EQ(testkit::truncatedTexts(window()), std::vector<std::string>{}) << "with the layer list open";

    // A template's download shows its progress with a cancel button.
    screen->downloadProgress->setHidden(false);
    screen->cancelButtonContainer->setHidden(false);
    settle();
    snapshot();
    EXPECT_EQ(testkit::truncatedTexts(window()), std::vector<std::string>{}) << "while a template downloads";
}

INSTANTIATE_TEST_SUITE_P(Languages, EditorLabelsFit, ::testing::ValuesIn(DisplayLanguage::all()),
                         DisplayLanguage::testName);

} // namespace
} // namespace editor
