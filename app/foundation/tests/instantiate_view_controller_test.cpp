/*
 * Checks that instantiateViewController() makes controllers full screen over the style their class
 * chose in initialize(), and that passing true keeps the class's style.
 */
#include <foundation/BaseController.h>
#include <foundation/InstantiateViewController.h>

#include <host/HeadlessHost.h>

#include <gtest/gtest.h>

namespace foundation {
namespace {

// A screen that chooses its own presentation style when it is made.
class SheetController : public BaseController {
protected:
    // The base class is set up first, so PageSheet is the last style set here.
    void initialize() override {
        BaseController::initialize();
        setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    }
};

TEST(InstantiateViewControllerTest, FullScreenUnlessTheClassKeepsItsOwnStyle) {
    host::HeadlessHost host;
    auto full = instantiateViewController<SheetController>();
    EXPECT_EQ(full->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    auto kept = instantiateViewController<SheetController>(true);
    EXPECT_EQ(kept->modalPresentationStyle(), ui::ModalPresentationStyle::PageSheet);
    // In both modes the controller is only made: nothing presents it or loads its view.
    for (const auto& controller : {full, kept}) {
        EXPECT_EQ(controller->presentingViewController(), nullptr);
        EXPECT_FALSE(controller->isViewLoaded());
    }
}

} // namespace
} // namespace foundation
