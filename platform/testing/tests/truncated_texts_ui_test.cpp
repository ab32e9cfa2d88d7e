#include <testkit/TruncatedTexts.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/View.h>

#include <gfx/Font.h>

#include <gtest/gtest.h>

namespace testkit {
namespace {

std::shared_ptr<ui::Label> label(const char* text, double width) {
    auto made = ui::make<ui::Label>(gfx::Rect{0, 0, width, 30});
    made->setFont(gfx::Font::systemFont(15));
    made->setText(text);
    return made;
}

TEST(TruncatedTexts, NamesTheShownLabelsAndButtonTitlesDrawnCutShort) {
    auto root = ui::make<ui::View>(gfx::Rect{0, 0, 300, 300});
    auto whole = label("Save", 120);
    auto cut = label("Speichern und teilen", 60);
    // Cut short but not shown: neither itself nor under a hidden or transparent parent.
    auto hidden = label("Verborgen und abgeschnitten", 60);
    hidden->setHidden(true);
    auto faded = ui::make<ui::View>(gfx::Rect{0, 0, 300, 300});
    faded->setAlpha(0);
    faded->addSubview(label("Durchsichtig und abgeschnitten", 60));
    // A title squeezed by its button's width, and one with room.
    auto inner = ui::make<ui::View>(gfx::Rect{0, 100, 300, 100});
    auto narrow = ui::make<ui::Button>(gfx::Rect{0, 0, 50, 32});
    narrow->setTitle("SPEICHERN", ui::ControlState::Normal);
    auto wide = ui::make<ui::Button>(gfx::Rect{0, 40, 200, 32});
    wide->setTitle("SAVE", ui::ControlState::Normal);
    // A text with no room at all draws nothing, and says nothing of itself.
    auto squeezed = label("Leer", 0);
    for (const auto& view :
         std::vector<std::shared_ptr<ui::View>>{whole, cut, hidden, faded, inner, squeezed})
        root->addSubview(view);
    inner->addSubview(narrow);
    inner->addSubview(wide);

    root->layoutIfNeeded();
    root->snapshot(1);
    EXPECT_EQ(truncatedTexts(*root), (std::vector<std::string>{"Speichern und teilen", "SPEICHERN", "Leer"}));
    EXPECT_TRUE(truncatedTexts(*whole).empty());

    // Given room, the same texts draw whole.
    cut->setFrame({0, 0, 250, 30});
    narrow->setFrame({0, 0, 200, 32});
    squeezed->setFrame({0, 0, 100, 30});
    root->layoutIfNeeded();
    root->snapshot(1);
    EXPECT_TRUE(truncatedTexts(*root).empty());
}

} // namespace
} // namespace testkit
