// Closing the app's window on the cutout screen: an untouched mask quits at once; a changed one is asked
// about first with the screen's own discard sheet.
#include "support/CutoutScreenFixture.h"

#include <foundation/LanguageUtil.h>
#include <foundation/QuitConfirmation.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Control.h>

namespace cutout {
namespace {

using namespace cutout::screentest;

class CutoutQuitTest : public CutoutScreenTest {
protected:
    // What the app does when its window is closed; true: it quits at once.
    bool closeWindow() {
        return confirmation.shouldQuit(window(), [this] { ++quits; });
    }
    ui::AlertController* sheet() const {
        return dynamic_cast<ui::AlertController*>(screen->navigationController()->presentedViewController());
    }

    foundation::QuitConfirmation confirmation;
    int quits{0};
};

TEST_F(CutoutQuitTest, AnUntouchedMaskQuitsAtOnceAndAStrokeAsksWithTheDiscardSheet) {
    open(model({600, 400}));
    EXPECT_TRUE(closeWindow());
    EXPECT_FALSE(sheet());

    trace({{100, 400}, {130, 400}, {160, 400}, {250, 400}});
    ASSERT_EQ(steps(), 2u);
    EXPECT_FALSE(closeWindow());
    settle();
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->title(), foundation::LanguageUtil::stringWithKey("discard_title"));
    ASSERT_EQ(sheet()->actions().size(), 2u);
    EXPECT_EQ(sheet()->actions()[1]->title(), foundation::LanguageUtil::stringWithKey("text_discard"));

    // Cancel keeps everything.
    tap(*sheet()->controlFor(*sheet()->actions()[0]));
    settle();
    EXPECT_FALSE(sheet());
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(steps(), 2u);

    // Discard quits; nothing is handed back.
    EXPECT_FALSE(closeWindow());
    settle();
    ASSERT_TRUE(sheet());
    tap(*sheet()->controlFor(*sheet()->actions()[1]));
    settle();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(results.empty());
}

} // namespace
} // namespace cutout
