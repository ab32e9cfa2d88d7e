// The home's feature kits with the real intro popups of start-up: the first tap introduces the feature,
// try goes on into it, and every later tap opens it at once.
#include "support/RoutesFixture.h"

#include <home/HomeViewController.h>
#include <home/Startup.h>

#include <help/AIExpandGuideViewController.h>
#include <help/EnhancerGuideViewController.h>
#include <help/Interfaces.h>
#include <help/RemoveObjectsGuideViewController.h>

#include <ui/Button.h>
#include <ui/View.h>

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using namespace hometest;
using Names = std::vector<std::string>;

// Binding the reference calls programHome() while globals are initialised, before gtest constructs
// a fixture.
const testkit::TemporaryFolder& s_home = programHome();

class IntroPopups : public RoutesTest {
protected:
    IntroPopups() {
        help::registerInterfaces();
        // Start-up's popup entries over the fixture's test screens.
        home::registerStartup();
        // A copy, not a reference: registerStartup() has just filled the shared entries, and
        // installScreens() then puts the test screens in their place. Only the three intro entries
        // are carried back from the copy, so the popups are the program's own while the screens
        // behind them remain the fixture's.
        const FeatureScreens program = FeatureScreens::shared();
        installScreens();
        FeatureScreens::shared().removeObjectsIntro = program.removeObjectsIntro;
        FeatureScreens::shared().aiExpandIntro = program.aiExpandIntro;
        FeatureScreens::shared().enhancerIntro = program.enhancerIntro;
        foundation::HomeServices::setShared(std::make_shared<home::HomeRouteServices>());
    }

    // Finds all three popups, which works only as long as the other two derive from this class;
    // the test tells them apart by typeid. The pointer does not own the popup and is good only
    // while home keeps it as a child.
    help::RemoveObjectsGuideViewController* popup() const {
        for (const auto& child : home->children()) {
            if (auto* found = dynamic_cast<help::RemoveObjectsGuideViewController*>(child.get()))
                return found;
        }
        return nullptr;
    }
};

TEST_F(IntroPopups, TheFirstKitTapIntroducesTheFeatureAndTryOpensIt) {
    struct Case {
        const char* router;
        const std::type_info& popup;
        // The defaults key under which this popup records that it was shown.
        const char* shownKey;
    };
    const Case cases[] = {
        {"RemoveObjects", typeid(help::RemoveObjectsGuideViewController),
         help::RemoveObjectsGuideViewController::kShownKey},
        {"AIEnhancer", typeid(help::EnhancerGuideViewController),
         help::EnhancerGuideViewController::kShownKey},
        {"kAIExpandRouter", typeid(help::AIExpandGuideViewController),
         help::AIExpandGuideViewController::kShownKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.router);
        // Clears the record so that the coming tap counts as the first.
        standard().removeObject(c.shownKey);
        auto kit = entry(std::string("kit-") + c.router);
        kit.router = c.router;
        kit.isKits = true;

        home->selectItem(kit);
        runTurns(1);
        auto* shown = popup();
        ASSERT_TRUE(shown);
        // Dereferenced on purpose, so that typeid yields the popup's actual class and not the
        // declared one.
        EXPECT_TRUE(typeid(*shown) == c.popup);
        EXPECT_EQ(stack(), (Names{"home"})) << "the feature waits for try";
        settle();
        tap(*shown->tryButton);
        settle();
        EXPECT_EQ(stack(), (Names{"home", "picker"})) << "try opens the route";
        EXPECT_EQ(popup(), nullptr);
        EXPECT_TRUE(standard().boolForKey(c.shownKey).value_or(false));

        // Back to home alone, so the second tap starts from the same stack as the first and any
        // picker found afterwards comes from it.
        root().popToRootViewController(false);
        settle();
        home->selectItem(kit);
        runTurns(1);
        EXPECT_EQ(popup(), nullptr) << "shown once only";
        EXPECT_EQ(stack(), (Names{"home", "picker"})) << "the next tap opens the route at once";
        settle();
        root().popToRootViewController(false);
        settle();
    }
}

} // namespace
