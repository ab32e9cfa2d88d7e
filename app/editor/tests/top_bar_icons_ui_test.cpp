// The editor's controls draw what they show: the top bar's buttons are icons from images, and no text on
// the screen holds a character that none of the app's fonts has (it would show as a box).
#include "support/EditorScreenFixture.h"

#include <testkit/MissingGlyphs.h>

#include <ui/Button.h>
#include <ui/ControlState.h>

namespace editor {
namespace {

using TopBarIconsTest = fixtures::EditorScreenTest;

TEST_F(TopBarIconsTest, EveryTextOnTheEditorDrawsAndTheTopBarButtonsAreIcons) {
    open();
    ASSERT_TRUE(snapshot());
    EXPECT_EQ(testkit::textsWithMissingGlyphs(*screen->view()), std::vector<std::string>{});

    const std::pair<const char*, std::shared_ptr<ui::Button>> icons[] = {
        {"close", screen->closeButton},
        {"undo", screen->undoButton},
        {"redo", screen->redoButton},
        {"template cover", screen->previewThumbnailButton},
    };
    for (const auto& [name, button] : icons) {
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(button->image(ui::ControlState::Normal)) << name;
        EXPECT_FALSE(button->title(ui::ControlState::Normal)) << name;
    }
}

} // namespace
} // namespace editor
