#include "support/RoutesFixture.h"

#include <editor/EditViewController.h>

#include <cutout/CutoutController.h>
#include <cutout/CutoutStyleModel.h>

#include <gtest/gtest.h>

// The create road on its own program: the cutout screen and the editor it opens run their own work.
namespace {

using namespace hometest;
using foundation::OperationEntry;
using Names = std::vector<std::string>;

const testkit::TemporaryFolder& s_home = programHome();

class CreateRoad : public RoutesTest {};

// ---- The create road -------------------------------------------------------------------------------------

TEST_F(CreateRoad, TheCreatePickerOpensTheCutoutAndItsDoneTheEditorInItsPlace) {
    OperationEntryRoutes::openCreate(false);
    settle();
    ASSERT_EQ(stack(), (Names{"home", "picker"}));
    picker()->backButtonClick();
    settle();
    EXPECT_EQ(stack(), (Names{"home"})) << "back opens nothing";
    EXPECT_EQ(presentedName(), "");

    OperationEntryRoutes::openCreate(false);
    settle();
    auto picked = photo(64, 48);
    pick(picked);
    ASSERT_EQ(presentedName(), "CutoutController");
    EXPECT_EQ(stack(), (Names{"home", "picker"}));
    auto* cutoutScreen = dynamic_cast<cutout::CutoutController*>(presented());
    ASSERT_TRUE(cutoutScreen->data());
    EXPECT_EQ(cutoutScreen->data()->originalImage, picked);
    EXPECT_FALSE(cutoutScreen->data()->isSample);

    // The automatic cut-out finishes first, as the user waits for it.
    ASSERT_TRUE(untilCutOut(*cutoutScreen));

    // Done: the editor takes the cutout screen's place, and the stack behind it goes back to home.
    cutoutScreen->saveAction();
    ASSERT_TRUE(runUntil([&] { return presentedName() == "EditViewController"; }));
    settle();
    EXPECT_EQ(presentedName(), "EditViewController");
    auto* editorScreen = dynamic_cast<editor::EditViewController*>(presented());
    EXPECT_EQ(editorScreen->from, OperationEntry::create);
    const auto* model = std::get_if<cutout::CutoutStyleModel>(&editorScreen->defaultData);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->originalImage, picked);
    EXPECT_EQ(root().presentedViewController()->presentingViewController(), &root());
    EXPECT_EQ(stack(), (Names{"home"}));

    // The editor files its first step on a queue of its own: let that land before the program ends.
    EXPECT_TRUE(runUntil([&] { return editorScreen->history().pendingWrites() == 0; }));
}

} // namespace
