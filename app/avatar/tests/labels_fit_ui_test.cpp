// Every title of the avatar screens shows whole in each language that has its own texts: the face guide's
// card and the results screen with each set of its buttons.
#include "support/AvatarResultFakes.h"
#include "support/AvatarScreenTest.h"

#include <avatar/AIAvatarGuideViewController.h>
#include <avatar/AIAvatarResultPresent.h>
#include <avatar/AIGenerateResultViewController.h>

#include <photos/Interfaces.h>

#include <cutout/CoreMLManager.h>

#include <foundation/BaseNavigationController.h>
#include <foundation/testing/EachScreenInEachLanguage.h>

#include <media/FakeFaceDetector.h>

#include <ui/ModalPresentationStyle.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace avatar {
namespace {

class AvatarLabelsFit : public testing::AvatarScreenTest {
public:
    void SetUp() override {
        AvatarScreenTest::SetUp();
        photos::registerInterfaces();
        testing::installTemplateList();
        cutout::CoreMLManager::setFaceDetector(detector);
        // Seen before: the tips would lie over the buttons.
        for (const char* type : {"replace", "prompt", "moreStyle"})
            core::UserDefaults::standard().setBool(
                std::string(AIGenerateResultViewController::kGuideKey) + type, true);
    }
    void TearDown() override {
        if (root && root->presentedViewController())
            root->dismiss(false);
        screen.reset();
        cutout::CoreMLManager::setFaceDetector(nullptr);
        AvatarScreenTest::TearDown();
    }

    // The face guide's card over the picker, as the picker shows it.
    void openGuide() {
        root = ui::make<ui::ViewController>();
        present(root);
        auto guide = ui::make<AIAvatarGuideViewController>();
        guide->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        root->present(guide, false);
        settle();
    }

    // The results screen as the home route opens it, its prompt editing offered or not.
    void openResults(bool promptEditing) {
        auto presenter = std::make_shared<AIAvatarResultPresent>(
            testing::solid(300, 400, 200, 180, 160), "uploads/source.webp", "anime sketch portrait",
            std::vector<std::string>{}, std::nullopt, "a1", "cat-anime", 4,
            [] { return std::make_shared<testing::CountingAvatarServices>(); });
        screen = ui::make<AIGenerateResultViewController>(presenter);
        auto navigation = ui::make<foundation::BaseNavigationController>(screen);
        navigation->setNavigationBarHidden(true, false);
        navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        root = ui::make<ui::ViewController>();
        present(root);
        root->present(navigation, false);
        settle();
        screen->setPromptEditingHidden(!promptEditing);
        settle();
    }

    std::shared_ptr<media::FakeFaceDetector> detector{std::make_shared<media::FakeFaceDetector>()};
    std::shared_ptr<AIGenerateResultViewController> screen;
};

using Screen = foundation::testing::ScreenRow<AvatarLabelsFit>;

const std::vector<Screen>& screens() {
    static const std::vector<Screen> table{
        {"face guide", [](AvatarLabelsFit& t) { t.openGuide(); }},
        {"results, prompt and replace", [](AvatarLabelsFit& t) { t.openResults(true); }},
        {"results, replace alone", [](AvatarLabelsFit& t) { t.openResults(false); }},
    };
    return table;
}

class EachScreen : public foundation::testing::EachScreenInEachLanguage<AvatarLabelsFit> {};

TEST_P(EachScreen, EveryTitleShowsWhole) {
    expectEveryTitleWhole(screens());
}

INSTANTIATE_TEST_SUITE_P(Screens, EachScreen, foundation::testing::everyRowInEveryLanguage(screens().size()),
                         foundation::testing::rowNames(screens));

} // namespace
} // namespace avatar
