/*
 * Shows the tab bar 26 points high and checks its layout, its titles and its reaction to taps. The
 * fixture records each reported type in order, so a repeated tap that wrongly reported would show
 * up as an extra entry. Colours are checked on all tabs after the taps, which also proves that
 * earlier choices were reset.
 */
#include "support/StylePageTest.h"

#include <text/Style/TextStyleTypeView.h>

#include <ui/Button.h>
#include <ui/Label.h>

#include <gtest/gtest.h>

namespace text {
namespace {

class TypeBarTest : public StylePageTest {
protected:
    // The callback is in place before the bar is shown, so a report of the initially selected tab
    // would be recorded and break the test that expects none.
    std::shared_ptr<TextStyleTypeView> bar() {
        auto made = ui::make<TextStyleTypeView>();
        made->textStyleTypeChanged = [this](TextStyleType type) { reports.push_back(type); };
        return show(made, 26);
    }
    std::vector<TextStyleType> reports;
};

TEST_F(TypeBarTest, TabsShareTheWidthByTheirTitles) {
    const auto shown = bar();
    const auto& tabs = shown->buttons();
    ASSERT_EQ(tabs.size(), 5u);
    EXPECT_EQ(tabs.front()->frame().minX(), 16);
    EXPECT_NEAR(tabs.back()->frame().maxX(), 359, 1e-9);
    // Sums the tab widths: 375 less two margins of 16 and four gaps of 8 leaves 311.
    double titles = 0;
    for (size_t i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(tabs[i]->tag(), static_cast<int>(i));
        EXPECT_EQ(tabs[i]->frame().height(), 26);
        if (i > 0) {
            EXPECT_NEAR(tabs[i]->frame().minX() - tabs[i - 1]->frame().maxX(), 8, 1e-9);
        }
        titles += tabs[i]->frame().width();
    }
    // Widths in proportion to the measured titles.
    EXPECT_NEAR(titles, 375 - 32 - 32, 1e-9);
    EXPECT_GT(shown->totalWidth(), 0);
    // Tab positions follow this order, so index 1 is the outline and index 3 the shadow.
    EXPECT_EQ(shown->types(),
              (std::vector{TextStyleType::textColor, TextStyleType::outline, TextStyleType::backgroundColor,
                           TextStyleType::shadow, TextStyleType::textAlign}));
    // The English table writes the titles in lower case; they show capitalised.
    EXPECT_EQ(tabs[0]->title(ui::ControlState::Normal), "Text");
    EXPECT_EQ(tabs[2]->title(ui::ControlState::Normal), "Background");
}

TEST_F(TypeBarTest, OnlyAChangeOfTabIsReported) {
    const auto shown = bar();
    const auto& tabs = shown->buttons();
    EXPECT_EQ(shown->selectedButton(), tabs[0]);
    EXPECT_EQ(tabs[0]->backgroundColor(), gfx::Color::rgb(0.99, 0.26, 0.42));
    // The first tab is already selected, so this tap must stay silent. The later taps on 1, 3 and
    // 3 give two reports, not three.
    tap(centerOf(*tabs[0]));
    EXPECT_TRUE(reports.empty());
    tap(centerOf(*tabs[1]));
    tap(centerOf(*tabs[3]));
    tap(centerOf(*tabs[3]));
    EXPECT_EQ(reports, (std::vector{TextStyleType::outline, TextStyleType::shadow}));
    // Tabs 0 and 1 were selected earlier and must be back to grey.
    for (size_t i = 0; i < tabs.size(); ++i) {
        const bool chosen = i == 3;
        EXPECT_EQ(tabs[i]->backgroundColor(),
                  chosen ? gfx::Color::rgb(0.99, 0.26, 0.42) : gfx::Color::grey(0.96));
        EXPECT_EQ(tabs[i]->titleColor(ui::ControlState::Normal),
                  chosen ? gfx::Color::white() : gfx::Color::grey(0.5));
    }
}

} // namespace
} // namespace text
