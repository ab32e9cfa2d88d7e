#pragma once

// Avatar screens on the manual clock: the program's AppConfig over a manual reachability source (no
// remote configuration is reachable), English strings, recorded analytics and ads, an open avatar and
// hair page-view flow, and a recording avatar client made for every progress screen. Include it in one
// test program only, together with a file-scope home folder (TemporaryFolder::asHome()).

#include <avatar/AIAvatarProgressViewController.h>
#include <avatar/Interfaces.h>

#include <ai/Interfaces.h>

#include <foundation/AppConfig.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/Interfaces.h>
#include <foundation/LanguageUtil.h>
#include <foundation/testing/ProgramConfig.h>

#include <services/Ads.h>
#include <services/RecordingAds.h>

#include <net/ManualReachabilitySource.h>
#include <net/Reachability.h>

#include <ui/ProgressHUD.h>
#include <ui/ViewController.h>

#include <gfx/Image.h>

#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <RecordingAIAvatarServices.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace avatar::testing {

// The program's AppConfig over a manual reachability source (reachable at start), from the test kit.
using foundation::testing::programReachability;
using foundation::testing::setReachable;

// Where a test writes a picture for review: "snapshots/<name>.png" beside the test program.
inline std::filesystem::path snapshotFile(const std::string& name) {
    std::filesystem::path folder = "snapshots";
    std::filesystem::create_directories(folder);
    return folder / (name + ".png");
}

// A w × h image of one colour.
inline std::shared_ptr<gfx::Image> solid(int width, int height, std::uint8_t red, std::uint8_t green,
                                         std::uint8_t blue) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(std::size_t(width) * std::size_t(height) * 4);
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {red, green, blue, 255});
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels, 0, true);
}

class AvatarScreenTest : public testkit::ScreenTest {
protected:
    using Services = aiservices::testsupport::RecordingAIAvatarServices;

    AvatarScreenTest() : ScreenTest({390, 844}, 1.0) {}

    void SetUp() override {
        programReachability();
        foundation::registerInterfaces();
        ai::registerInterfaces();
        registerInterfaces();
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);
        m_languageDefaults.setString("kUserLanguage", "en");
        foundation::LanguageUtil::setUserDefaults(&m_languageDefaults);
        foundation::LanguageUtil::reset();
        foundation::EventAnalytics::removeAllFlows();
        foundation::AvatarPV::resetPageViews();
        foundation::HairPV::resetPageViews();
        AIAvatarProgressViewController::serviceMaker() = [this] {
            auto made = std::make_shared<Services>();
            clients.push_back(made);
            return made;
        };
    }

    void TearDown() override {
        root.reset();
        present(ui::make<ui::ViewController>());
        ui::ProgressHUD::dismiss();
        settle();
        AIAvatarProgressViewController::serviceMaker() = {};
        setReachable(true);
        foundation::LanguageUtil::setUserDefaults(nullptr);
        foundation::LanguageUtil::reset();
        services::Ads::setShared(nullptr);
    }

    // The client the n-th progress screen made.
    Services& service(std::size_t n = 0) { return *clients.at(n); }

    std::vector<std::string> contents(const std::string& name) const {
        std::vector<std::string> found;
        for (const auto& event : analytics.events()) {
            if (event.name != name)
                continue;
            auto content = event.parameters.find("Content");
            found.push_back(content != event.parameters.end() && content->second.asString()
                                ? *content->second.asString()
                                : std::string("<none>"));
        }
        return found;
    }

    static const testkit::TemporaryFolder& programHome() {
        static const testkit::TemporaryFolder folder = testkit::TemporaryFolder::asHome();
        return folder;
    }

    const testkit::TemporaryFolder& home{programHome()};
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<services::RecordingAds> ads{std::make_shared<services::RecordingAds>()};
    std::vector<std::shared_ptr<Services>> clients;
    std::shared_ptr<ui::ViewController> root;

private:
    core::UserDefaults m_languageDefaults{home / "LanguageDefaults.json"};
};

} // namespace avatar::testing
