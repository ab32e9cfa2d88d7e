// Closing the app's window on the editor: a document the save page does not have yet is asked about with
// the close button's confirmation; a saved one quits at once until the next step.
#include "support/EditorScreenFixture.h"

#include <foundation/LanguageUtil.h>
#include <foundation/QuitConfirmation.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Button.h>
#include <ui/Control.h>

namespace editor {
namespace {

class EditorQuitTest : public fixtures::EditorScreenTest {
protected:
    // What the app does when its window is closed; true: it quits at once.
    bool closeWindow() {
        return confirmation.shouldQuit(window(), [this] { ++quits; });
    }
    ui::AlertController* alert() const {
        return dynamic_cast<ui::AlertController*>(screen->presentedViewController());
    }

    foundation::QuitConfirmation confirmation;
    int quits{0};
};

TEST_F(EditorQuitTest, AnUnsavedDocumentAsksOnceAndExitQuits) {
    open();
    EXPECT_FALSE(closeWindow());
    settle();
    ASSERT_TRUE(alert());
    auto* first = alert();
    EXPECT_EQ(first->title(), foundation::LanguageUtil::stringWithKey("discard_title_edit"));
    ASSERT_EQ(first->actions().size(), 2u);
    EXPECT_EQ(first->actions()[1]->title(), foundation::LanguageUtil::stringWithKey("text_exit"));
    // Closing again while it asks shows no second confirmation.
    EXPECT_FALSE(closeWindow());
    settle();
    EXPECT_EQ(alert(), first);
    EXPECT_FALSE(first->presentedViewController());

    tap(*first->controlFor(*first->actions()[0]));
    settle();
    EXPECT_FALSE(alert());
    EXPECT_EQ(quits, 0);

    EXPECT_FALSE(closeWindow());
    settle();
    ASSERT_TRUE(alert());
    tap(*alert()->controlFor(*alert()->actions()[1]));
    settle();
    EXPECT_EQ(quits, 1);
}

TEST_F(EditorQuitTest, ASavedDocumentQuitsAtOnceUntilTheNextStep) {
    int saves = 0;
    EditorRoutes::shared().savePage = [&saves](const auto&, auto) { ++saves; };
    open();
    screen->saveFlow().saveContent(*screen->saveButton);
    // The picture is drawn off the main thread, behind a spinner.
    ASSERT_TRUE(runUntil([&] { return saves == 1; }));
    EXPECT_TRUE(closeWindow());
    EXPECT_FALSE(alert());

    setLayers({sticker(60)});
    EXPECT_FALSE(closeWindow());
    settle();
    EXPECT_TRUE(alert());
    EXPECT_EQ(quits, 0);
}

} // namespace
} // namespace editor
