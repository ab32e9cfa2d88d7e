#pragma once

// AI screens on the manual clock, with their real server clients talking to the fake AI server and its
// storage on a loopback port, the app's strings in English, recorded analytics and ads, and the
// documents folder in a temporary home.

#include <ai/AIRoutes.h>
#include <ai/Interfaces.h>

#include <aiservices/KOServices.h>

#include <foundation/Interfaces.h>
#include <foundation/LanguageUtil.h>

#include <services/Ads.h>
#include <services/RecordingAds.h>

#include <net/CloudStorage.h>
#include <net/HttpClient.h>
#include <net/ManualReachabilitySource.h>
#include <net/Reachability.h>

#include <ui/NavigationController.h>
#include <ui/ViewController.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <FakeAIServer.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ai::testing {

// What the save-page route was asked for.
struct SaveRequest {
    std::shared_ptr<gfx::Image> image;
    foundation::OperationEntry from;
    std::shared_ptr<ui::ViewController> page;
};

class AIScreenTest : public testkit::ScreenTest {
protected:
    // Scale 1 keeps snapshots and pixel probes cheap.
    AIScreenTest() : ScreenTest({390, 844}, 1.0) {}

    void SetUp() override {
        foundation::registerInterfaces();
        registerInterfaces();
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);
        m_languageDefaults.setString("kUserLanguage", "en");
        foundation::LanguageUtil::setUserDefaults(&m_languageDefaults);
        foundation::LanguageUtil::reset();
        AIRoutes::shared().makeSavePage = [this](std::shared_ptr<gfx::Image> image,
                                                 foundation::OperationEntry from) {
            auto page = ui::make<ui::ViewController>();
            saveRequests.push_back({std::move(image), from, page});
            return page;
        };
    }

    // Subclasses drop their screens and clients first.
    void TearDown() override {
        // The window lets go of the screens (and they of their clients).
        root.reset();
        present(ui::make<ui::ViewController>());
        settle();
        for (auto& weak : m_clients) {
            if (auto client = weak.lock())
                client->cancel();
        }
        server.release();
        // A cancelled download retry keeps its client until its time comes, and a report until it ends.
        advance(10);
        EXPECT_TRUE(runUntil(
            [&] {
                return std::all_of(m_clients.begin(), m_clients.end(),
                                   [](const auto& weak) { return weak.expired(); });
            },
            20));
        runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }, 20);
        core::RunLoop::main().drainMain();
        AIRoutes::shared() = AIRoutes{};
        foundation::LanguageUtil::setUserDefaults(nullptr);
        foundation::LanguageUtil::reset();
        services::Ads::setShared(nullptr);
    }

    aiservices::KOServices::Configuration configuration() {
        aiservices::KOServices::Configuration configuration;
        configuration.host = server.baseURL();
        configuration.translationURL = server.translationBaseURL();
        configuration.secrets = {kSecrets.suffix, kSecrets.key, kSecrets.iv};
        configuration.appVersion = "9.8.7";
        configuration.requestTimeoutSeconds = 5;
        configuration.reachability = reachability;
        configuration.storage = &storage;
        return configuration;
    }
    // A client of the fake server; the fixture waits for it to go after the test.
    template <typename Client> std::shared_ptr<Client> makeService() {
        auto client = std::make_shared<Client>(configuration());
        m_clients.push_back(client);
        return client;
    }

    // `screen` as root of a full-screen navigation controller presented over a plain root.
    template <typename Screen>
    std::shared_ptr<ui::NavigationController> presentInNavigation(std::shared_ptr<Screen> screen) {
        root = ui::make<ui::ViewController>();
        present(root);
        auto navigation = ui::make<ui::NavigationController>(screen);
        navigation->setNavigationBarHidden(true, false);
        navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        root->present(navigation, false);
        runTurns(2);
        return navigation;
    }

    void setReachable(bool reachable) {
        source->setReachable(reachable);
        EXPECT_TRUE(runUntil([&] { return reachability->isReachable() == reachable; }, 20));
    }

    // Publishes a result image at `path` in the storage.
    void publishImage(const std::string& path, const gfx::Image& image) { server.publish(path, png(image)); }
    static std::string reply(const std::string& data) { return R"({"status":"200","data":)" + data + "}"; }

    // A w × h image of one colour.
    static std::shared_ptr<gfx::Image> solid(int width, int height, std::uint8_t red, std::uint8_t green,
                                             std::uint8_t blue,
                                             std::optional<std::uint8_t> alpha = std::nullopt) {
        std::vector<std::uint8_t> pixels;
        pixels.reserve(std::size_t(width) * std::size_t(height) * 4);
        for (int i = 0; i < width * height; ++i) {
            pixels.push_back(red);
            pixels.push_back(green);
            pixels.push_back(blue);
            pixels.push_back(alpha.value_or(255));
        }
        return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels, 0,
                                      !alpha.has_value());
    }
    static std::string png(const gfx::Image& image) {
        auto bytes = gfx::ImageEncoder::png(image);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }

    // The contents of the recorded events named `name`.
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
    // The methods of the requests the server saw on `path`.
    std::vector<std::string>
    methodsOf(const std::vector<aiservices::testsupport::FakeAIServer::Request>& requests) const {
        std::vector<std::string> methods;
        for (const auto& request : requests)
            methods.push_back(request.method);
        return methods;
    }

    static inline const aiservices::testsupport::FakeAIServer::Secrets kSecrets{
        "test-origin-0017x", "TestTokenKey0016", "TestTokenIV00016"};

    // One home for the program: the standard user defaults keep the folder they first saw.
    static const testkit::TemporaryFolder& programHome() {
        static const testkit::TemporaryFolder folder = testkit::TemporaryFolder::asHome();
        return folder;
    }

    const testkit::TemporaryFolder& home{programHome()};
    testkit::RecordedAnalytics analytics;
    aiservices::testsupport::FakeAIServer server{kSecrets};
    std::shared_ptr<net::ManualReachabilitySource> source{
        std::make_shared<net::ManualReachabilitySource>(true)};
    std::shared_ptr<net::Reachability> reachability{std::make_shared<net::Reachability>(source)};
    net::CloudStorage storage{server.storageURL(), server.publicBaseURL(), net::HttpClient::shared()};
    std::shared_ptr<services::RecordingAds> ads{std::make_shared<services::RecordingAds>()};
    std::shared_ptr<ui::ViewController> root;
    std::vector<SaveRequest> saveRequests;

private:
    core::UserDefaults m_languageDefaults{home / "LanguageDefaults.json"};
    std::vector<std::weak_ptr<aiservices::KOServices>> m_clients;
};

} // namespace ai::testing
