/*
 * Builds a small tree of labels and buttons, some with symbols the fonts lack, and checks which
 * texts are reported and in what order.
 */
#include <testkit/MissingGlyphs.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/View.h>

#include <gtest/gtest.h>

namespace testkit {
namespace {

TEST(MissingGlyphs, NamesTheLabelsAndButtonTitlesThatWouldDrawBoxes) {
    auto root = ui::make<ui::View>(gfx::Rect{0, 0, 200, 200});
    auto drawn = ui::make<ui::Label>();
    drawn->setText("Undo \u2191");
    auto boxed = ui::make<ui::Label>();
    boxed->setText("\u21B6");
    // Hidden on purpose: it must be reported all the same.
    boxed->setHidden(true);
    auto inner = ui::make<ui::View>();
    auto button = ui::make<ui::Button>();
    button->setTitle("\u2715", ui::ControlState::Normal);
    auto plain = ui::make<ui::Button>();
    plain->setTitle("SAVE", ui::ControlState::Normal);
    root->addSubview(drawn);
    root->addSubview(boxed);
    root->addSubview(inner);
    // One level deeper, so the titles are reached only by recursion.
    inner->addSubview(button);
    inner->addSubview(plain);

    EXPECT_EQ(textsWithMissingGlyphs(*root), (std::vector<std::string>{"\u21B6", "\u2715"}));
    // The starting view is itself examined, here with nothing to report.
    EXPECT_TRUE(textsWithMissingGlyphs(*drawn).empty());
}

} // namespace
} // namespace testkit
