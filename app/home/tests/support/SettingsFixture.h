/*
 * Sets up and tears down the world around a settings test. The constructor hands the fixture's own
 * fakes and defaults to process-wide setters, and the destructor clears those setters while the
 * members still exist. A test calls showSettings first, which fills settings and navigation, then
 * reads the screen with cellAt and the effects from the recording members.
 */
#pragma once

#include <home/Interfaces.h>
#include <home/Settings/SettingCell.h>
#include <home/Settings/SettingController.h>

#include <foundation/AppConfig.h>
#include <foundation/AppSettings.h>
#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/Interfaces.h>
#include <foundation/LanguageUtil.h>

#include <services/MailComposer.h>
#include <services/ShareService.h>
#include <services/WebEngine.h>

#include <media/Haptics.h>
#include <media/RecordingHaptics.h>

#include <ui/CollectionView.h>
#include <ui/IndexPath.h>
#include <ui/Label.h>
#include <ui/NavigationController.h>
#include <ui/ProgressHUD.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <core/Bundle.h>
#include <core/UserDefaults.h>

#include <memory>

namespace settingstest {

// A 375 × 812 phone with insets 44 / 34 (the screen metrics are fixed at their first use, so every test
// of a program uses it), the settings screen's services replaced by recording fakes, and the language
// choice kept in the test's defaults.
class SettingsTest : public testkit::ScreenTest {
protected:
    // The member initialisers below have run before this body starts, so the fakes and the
    // defaults already exist when they are handed over.
    SettingsTest() : testkit::ScreenTest({375, 812}) {
        window().setSafeAreaInsets({44, 0, 34, 0});
        foundation::registerInterfaces();
        home::registerInterfaces();
        media::Haptics::setShared(haptics);
        services::ShareService::setShared(share);
        services::MailComposer::setShared(mail);
        // The factory captures this and keeps a second reference to each engine it makes, so a
        // test can look at an engine after the screen has dropped it. The capture is also why the
        // destructor must clear the factory.
        services::WebEngine::setFactory([this] {
            auto engine = std::make_shared<services::RecordingWebEngine>();
            engines.push_back(engine);
            return engine;
        });
        // The store is switched before the reset, here and in the destructor, so that the reset
        // runs with the new store in place.
        foundation::LanguageUtil::setUserDefaults(defaults.get());
        foundation::LanguageUtil::reset();
        config = foundation::AppConfig::create(
            {defaults.get(), core::Bundle::main(), nullptr, nullptr, foundation::AppSettings::current()});
    }

    ~SettingsTest() override {
        // The queued turns run while the fakes are still installed, so work left over from the
        // test meets them and not an empty service.
        ui::ProgressHUD::dismiss();
        runTurns(2);
        services::WebEngine::setFactory(nullptr);
        services::MailComposer::setShared(nullptr);
        services::ShareService::setShared(nullptr);
        media::Haptics::setShared(nullptr);
        foundation::LanguageUtil::setUserDefaults(nullptr);
        foundation::LanguageUtil::reset();
    }

    // The settings screen pushed on a navigation stack over a placeholder home.
    std::shared_ptr<home::SettingController> showSettings() {
        // Both dependencies are raw pointers; the fixture keeps ownership of the config and the
        // defaults.
        settings = ui::make<home::SettingController>(
            home::SettingController::Dependencies{config.get(), defaults.get()});
        navigation = ui::make<ui::NavigationController>(ui::make<ui::ViewController>());
        navigation->setNavigationBarHidden(true, false);
        present(navigation);
        navigation->pushViewController(settings, false);
        settle();
        return settings;
    }

    // Takes the section first, while the index path takes the item first. The result is null when
    // the list has no cell there or the cell has another class.
    static home::SettingCell* cellAt(ui::CollectionView& list, int section, int item) {
        return dynamic_cast<home::SettingCell*>(list.cellForItem(ui::IndexPath::forItem(item, section)));
    }

    // Declared before defaults, whose file lies inside it. Members go in reverse order, so the
    // folder outlives the defaults, and the defaults outlive config and settings, which were given
    // raw pointers to them.
    testkit::TemporaryFolder folder = testkit::TemporaryFolder::asHome();
    std::unique_ptr<core::UserDefaults> defaults =
        std::make_unique<core::UserDefaults>(folder / "defaults.json");
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<media::RecordingHaptics> haptics = std::make_shared<media::RecordingHaptics>();
    std::shared_ptr<services::RecordingShareService> share =
        std::make_shared<services::RecordingShareService>();
    std::shared_ptr<services::RecordingMailComposer> mail =
        std::make_shared<services::RecordingMailComposer>();
    // In order of creation, so engines.back() is the latest one.
    std::vector<std::shared_ptr<services::RecordingWebEngine>> engines;
    std::shared_ptr<foundation::AppConfig> config;
    std::shared_ptr<home::SettingController> settings;
    std::shared_ptr<ui::NavigationController> navigation;
};

} // namespace settingstest
