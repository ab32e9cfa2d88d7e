/*
 * Checks the shared table of routes through which the editor reaches other screens. A reset fills
 * some entries again and empties the rest, and the sort help entry presents its page on the
 * controller it is given. The table outlives a test, so the fixture resets it on the way out.
 */
#include <editor/EditorRoutes.h>

#include <help/SortHelpViewController.h>

#include <testkit/ScreenTest.h>

#include <ui/ViewController.h>

#include <gtest/gtest.h>

namespace editor {
namespace {

class EditorRoutesTest : public testkit::ScreenTest {
protected:
    ~EditorRoutesTest() override { EditorRoutes::reset(); }
};

TEST_F(EditorRoutesTest, ResetKeepsOnlyTheDefaultsOfEarlierAreas) {
    auto& routes = EditorRoutes::shared();
    routes.savePage = [](const EditorRoutes::Presenter&, EditorRoutes::SaveRequest) {};
    // One entry was just filled and this one is emptied, so the reset has to undo a change in
    // either direction.
    routes.sortHelpPage = nullptr;
    EditorRoutes::reset();
    EXPECT_TRUE(routes.sortHelpPage);
    EXPECT_TRUE(routes.cutoutScreen);
    EXPECT_TRUE(routes.stickerPicker);
    EXPECT_TRUE(routes.textScreen);
    EXPECT_FALSE(routes.savePage);
    EXPECT_FALSE(routes.photoPicker);
    EXPECT_FALSE(routes.imageCrop);
    EXPECT_FALSE(routes.resolutionMenu);
    EXPECT_FALSE(routes.customRatioDialog);
    EXPECT_FALSE(EditorRoutes::reportEmpty("save page"));
}

TEST_F(EditorRoutesTest, TheSortHelpPageIsPresentedFromTheEditor) {
    auto editor = ui::make<ui::ViewController>();
    present(editor);
    EditorRoutes::shared().sortHelpPage(editor);
    settle();
    EXPECT_TRUE(dynamic_cast<help::SortHelpViewController*>(editor->presentedViewController()));
}

} // namespace
} // namespace editor
