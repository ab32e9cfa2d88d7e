// The AI background road from home's start-up registration to the result page: the route opens the
// picker, the picked photo goes to the real placement screen, continue pushes the real prompt step, whose
// generation runs the real AI background client against the fake AI server, and the result page the
// registration makes comes up over the stack with the four results the server gave.
#include "support/RoutesFixture.h"

#include <home/Startup.h>

#include <ai/AIAvatarGenerateButton.h>
#include <ai/AutoSizeTextView.h>
#include <ai/background/AIBackgroundPromptEditViewController.h>
#include <ai/background/AIBackgroundResizeViewController.h>
#include <ai/background/AIBackgroundResultPresent.h>
#include <ai/background/AIBackgroundResultViewController.h>

#include <photos/PreviewResultImageView.h>
#include <photos/PreviewResultItemView.h>
#include <photos/PreviewResultView.h>

#include <foundation/AIBGPV.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/OperationEntry.h>
#include <foundation/StatusConfig.h>

#include <aiservices/AIBackgroundServices.h>

#include <net/CloudStorage.h>
#include <net/HttpClient.h>

#include <ui/Button.h>
#include <ui/Label.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/TextView.h>

#include <gfx/ImageEncoder.h>

#include <FakeAIServer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hometest {
namespace {

using Names = std::vector<std::string>;
using aiservices::AIBackgroundServices;
using aiservices::testsupport::FakeAIServer;

// Given to both the fake server and makeClient(), because the two ends have to use the same
// values.
const FakeAIServer::Secrets kSecrets{"test-origin-0017x", "TestTokenKey0016", "TestTokenIV00016"};

// Keeps the program's placement and result entries and takes the other screens from the test
// table. No client maker is installed globally; the test hands makeClient() to the placement
// screen itself.
class BackgroundRoad : public RoutesTest {
protected:
    BackgroundRoad() {
        // Marked as already shown, so the guide does not lie over the placement screen when the
        // test taps its button.
        foundation::StatusConfig::shared().setHasShowAiBackgroundResizeGuide(true);
        // The page views are counted outside the fixture, so an earlier test's count would
        // otherwise carry over.
        foundation::AIBGPV::resetPageViews();
        // The program's AI background entries; the fixture's test screens for everything else.
        auto table = FeatureScreens::shared();
        // This fills the shared table, so the test table is copied before it and restored after
        // the two background entries have been taken out.
        home::registerStartup();
        auto resize = FeatureScreens::shared().aiBackgroundResize;
        auto result = FeatureScreens::shared().aiBackgroundResult;
        FeatureScreens::shared() = std::move(table);
        FeatureScreens::shared().aiBackgroundResize = std::move(resize);
        FeatureScreens::shared().aiBackgroundResult = std::move(result);
    }
    // Clients that still exist are cancelled and the server is released before the wait, so that
    // open requests can end while the members they use are still there.
    ~BackgroundRoad() override {
        for (auto& weak : clients)
            if (auto client = weak.lock())
                client->cancel();
        server.release();
        runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }, 20);
    }

    // Builds a client bound to the fake server and to this fixture's storage, which it holds by
    // plain pointer. Just a weak reference is kept here, so the caller decides how long the client
    // lives.
    std::shared_ptr<AIBackgroundServices> makeClient() {
        aiservices::KOServices::Configuration configuration;
        configuration.host = server.baseURL();
        configuration.translationURL = server.translationBaseURL();
        configuration.secrets = {kSecrets.suffix, kSecrets.key, kSecrets.iv};
        configuration.appVersion = "9.8.7";
        configuration.requestTimeoutSeconds = 5;
        configuration.reachability = reachability;
        configuration.storage = &storage;
        auto client = std::make_shared<AIBackgroundServices>(configuration);
        clients.push_back(client);
        return client;
    }

    // Gives all four channels of each pixel the same value, alpha included. A side of 12 needs 12
    // × 12 × 4 = 576 bytes; the cast comes first so that the product is computed as size_t.
    static std::string png(int side, std::uint8_t red) {
        auto image =
            gfx::Image::fromPixels(gfx::Image::Format::RGBA8, side, side,
                                   std::vector<std::uint8_t>(std::size_t(side) * side * 4, red), 0, true);
        auto bytes = gfx::ImageEncoder::png(*image);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }

    FakeAIServer server{kSecrets};
    std::shared_ptr<net::ManualReachabilitySource> source{
        std::make_shared<net::ManualReachabilitySource>(true)};
    std::shared_ptr<net::Reachability> reachability{std::make_shared<net::Reachability>(source)};
    // Must stay below server, whose addresses its initializer reads.
    net::CloudStorage storage{server.storageURL(), server.publicBaseURL(), net::HttpClient::shared()};
    std::vector<std::weak_ptr<AIBackgroundServices>> clients;
};

TEST_F(BackgroundRoad, FromTheHomeRouteThroughPlacementAndPromptToTheResultPageWithFourTiles) {
    Names paths;
    std::string list;
    // The fill values are 40, 90, 140 and 190, which fit in a byte and give four different images.
    // The JSON list grows alongside, with a comma before each path but the first.
    for (int i = 0; i < 4; ++i) {
        paths.push_back("bg/r" + std::to_string(i) + ".png");
        server.publish(paths.back(), png(12, std::uint8_t(40 + 50 * i)));
        list += (i ? ",\"" : "\"") + paths.back() + "\"";
    }
    // Scripted before the route opens, so the answer is ready when the prompt step's generation
    // asks for it.
    server.script(AIBackgroundServices::kFunctionName,
                  {200, R"({"status":"200","data":{"image_url":[)" + list + R"(],"task_id":"T-1"}})"});

    OperationEntryRoutes::openAIBackground("AIBackground", foundation::OperationEntry::aiBackground, false,
                                           false);
    settle();
    ASSERT_EQ(stack(), (Names{"home", "picker"}));
    pick(photo(400, 300));
    auto placement =
        std::dynamic_pointer_cast<ai::AIBackgroundResizeViewController>(root().viewControllers().back());
    ASSERT_TRUE(placement);
    // Has to be set before the tap on continue, so that the work started from there gets a client
    // for the fake server.
    placement->makeService = [this] { return makeClient(); };
    tap(*placement->generateButton);
    std::shared_ptr<ai::AIBackgroundPromptEditViewController> step;
    // The prompt step does not appear at once, so the top of the stack is tested on each turn
    // until the cast succeeds. The shared pointer then keeps the step for the lines below.
    ASSERT_TRUE(runUntil(
        [&] {
            step = std::dynamic_pointer_cast<ai::AIBackgroundPromptEditViewController>(
                root().viewControllers().back());
            return step != nullptr;
        },
        20));
    settle();

    const std::string prompt = "a quiet harbour at dawn";
    step->textView->textView()->setText(prompt);
    // The change callback is called by hand after setText(), so that the step takes note of the
    // new prompt before generate is tapped.
    step->autoSizeTextViewDidChange(*step->textView);
    tap(*step->generateButton->generateButton);
    // Waits for any presented screen; whether it is the right one is decided by the cast below,
    // which fails with a clearer result than a timeout.
    ASSERT_TRUE(runUntil([&] { return presented() != nullptr; }, 30));
    settle();

    auto* page = dynamic_cast<ai::AIBackgroundResultViewController*>(presented());
    ASSERT_TRUE(page);
    auto* container = root().presentedViewController();
    ASSERT_TRUE(dynamic_cast<foundation::BaseNavigationController*>(container));
    EXPECT_EQ(container->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    EXPECT_TRUE(page->navigationController()->isNavigationBarHidden());

    // The page carries what the prompt step made: its upload, prompt, ratio and four results.
    ASSERT_EQ(server.uploadRequests().size(), 1u);
    const auto& present = page->presenter();
    // Compares with the path the server really received, so the page must refer to this run's
    // single upload.
    EXPECT_EQ(present->originalImagePath(), server.uploadRequests()[0]);
    EXPECT_EQ(present->prompt(), prompt);
    // The test picks no ratio on the placement screen, so the value is the one that applies
    // without a choice.
    EXPECT_EQ(present->ratio(), "Original");
    EXPECT_EQ(page->promptValueLabel->text(), prompt);
    // A copy is sorted, since the order of the results is not fixed; the presenter's order stays
    // untouched for the tile check.
    Names urls = present->imageURLs();
    std::sort(urls.begin(), urls.end());
    Names expected;
    for (const auto& path : paths)
        expected.push_back(server.publicBaseURL() + path);
    EXPECT_EQ(urls, expected);
    // The tiles load their images separately, so the loop runs until the last of the four has one.
    ASSERT_TRUE(runUntil(
        [&] {
            for (int i = 0; i < 4; ++i)
                if (!page->preview->image(i))
                    return false;
            return true;
        },
        20));
    // Here the order does count: tile i must carry the i-th address of the presenter, whichever
    // result that is.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(page->preview->itemViews()[std::size_t(i)]->imageView->url,
                  present->imageURLs()[std::size_t(i)]);
    // Under the page the stack is back where the route began.
    EXPECT_EQ(stack(), Names{"home"});
}

} // namespace
} // namespace hometest
