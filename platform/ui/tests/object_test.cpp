/*
 * Checks what ui::make and the view base class promise. The set-up hook runs on an object that
 * already has its final type, its layer and a shared owner; className reports the dynamic type; a
 * frame given at creation takes effect without an animation. The screen classes store what the
 * hook saw, and the first test reads it back.
 */
#include <ui/Layer.h>
#include <ui/View.h>

#include <gtest/gtest.h>

namespace app {

// A base whose set-up calls a hook that subclasses override.
class ScreenBase : public ui::View {
public:
    std::vector<std::string> calls;

protected:
    void initialize() override {
        View::initialize();
        setupUI();
    }
    virtual void setupUI() { calls.push_back("ScreenBase::setupUI"); }
};

class EditScreen : public ScreenBase {
public:
    bool layerExistedDuringSetup{false};
    bool couldShareSelf{false};

protected:
    void setupUI() override {
        calls.push_back("EditScreen::setupUI");
        layerExistedDuringSetup = layer() != nullptr;
        // An object still in its constructor has no shared owner and weak_from_this is expired
        // there, so true means the hook ran after make took ownership.
        couldShareSelf = !weak_from_this().expired();
    }
};

template <class T> class Box : public ui::View {};

} // namespace app

TEST(ObjectModel, HookCalledFromInitializeRunsTheOverride) {
    auto screen = ui::make<app::EditScreen>();
    EXPECT_EQ(screen->calls, std::vector<std::string>{"EditScreen::setupUI"});
    EXPECT_TRUE(screen->layerExistedDuringSetup);
    EXPECT_TRUE(screen->couldShareSelf);
}

TEST(ObjectModel, ClassNameIsTheDynamicClassWithoutNamespaces) {
    std::shared_ptr<ui::View> asBase = ui::make<app::EditScreen>();
    EXPECT_EQ(asBase->className(), "EditScreen");
    EXPECT_EQ(ui::make<ui::View>()->className(), "View");
    EXPECT_EQ(ui::make<ui::Layer>()->className(), "Layer");
    EXPECT_EQ(ui::make<app::Box<int>>()->className(), "Box<int>");
}

TEST(ObjectModel, ViewMadeWithFrameHasItWithoutAnimating) {
    auto view = ui::make<ui::View>(gfx::Rect{10, 20, 30, 40});
    EXPECT_EQ(view->frame(), (gfx::Rect{10, 20, 30, 40}));
    EXPECT_FALSE(view->layer()->hasAnimations());
    // The view is the layer's delegate, held weakly.
    EXPECT_EQ(view->layer()->delegate().lock().get(), static_cast<ui::LayerDelegate*>(view.get()));
}
