// The AI avatar road from home's start-up registration to a finished generation: the avatar route opens
// the picker (with the photo guide once), the picked photo goes to the real crop screen, generate runs the
// real avatar client against the fake AI server, and the route's generateComplete gets what came back; with
// the program's result entry, the result screen shows the four results.
#include "support/RoutesFixture.h"

#include <home/Startup.h>

#include <avatar/AIAvatarCropViewController.h>
#include <avatar/AIAvatarGuideViewController.h>
#include <avatar/AIAvatarProgressViewController.h>
#include <avatar/AIAvatarResultPresent.h>
#include <avatar/AIGenerateResultViewController.h>
#include <avatar/Interfaces.h>

#include <ai/AIAvatarGenerateButton.h>

#include <foundation/BaseNavigationController.h>
#include <foundation/OperationEntry.h>

#include <aiservices/AIAvatarServices.h>

#include <media/FakeFaceDetector.h>

#include <net/CloudStorage.h>
#include <net/HttpClient.h>

#include <photos/PreviewResultView.h>

#include <ui/Button.h>

#include <gfx/ImageEncoder.h>

#include <FakeAIServer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hometest {
namespace {

using Names = std::vector<std::string>;
using aiservices::testsupport::FakeAIServer;

// The fake server and the client's configuration both take these values, so the two ends agree on
// them.
const FakeAIServer::Secrets kSecrets{"test-origin-0017x", "TestTokenKey0016", "TestTokenIV00016"};

// Mixes two sets of screens: the crop entry is the program's, while the result entry records its
// input. The services run against the local fake server, and the destructor takes back the
// process-wide hooks set here.
class AvatarRoad : public RoutesTest {
protected:
    AvatarRoad() {
        avatar::registerInterfaces();
        cutout::CoreMLManager::setFaceDetector(std::make_shared<media::FakeFaceDetector>());
        // The flag is stored in the defaults; removing it makes the guide appear in the first
        // test, whatever ran before.
        standard().removeObject("kHasShowAIAvatarGuide");
        // The program's crop entry and picker hooks; the fixture's test screens for everything else.
        auto table = FeatureScreens::shared();
        // Registration writes into the shared table, so the fixture's table is copied before it,
        // the two wanted entries are lifted out after it, and the copy is then put back. The
        // picker hooks live outside that table and therefore stay as registered.
        home::registerStartup();
        auto crop = FeatureScreens::shared().aiAvatarCrop;
        programResult = FeatureScreens::shared().aiAvatarResult;
        FeatureScreens::shared() = std::move(table);
        FeatureScreens::shared().aiAvatarCrop = std::move(crop);
        // Notes what the generation hands over and returns a plain test screen, so the first test
        // can examine the data without the real result page.
        FeatureScreens::shared().aiAvatarResult = [this](const TemplateListItemModel&,
                                                         FeatureScreens::AvatarGenerated made) {
            generated.push_back(made);
            return OperationEntryRoutes::wrap(keep(ui::make<TestScreen>("avatar result")));
        };
        // The maker captures this fixture, which is why the destructor empties it before the
        // members go away.
        avatar::AIAvatarProgressViewController::serviceMaker() = [this] {
            aiservices::KOServices::Configuration configuration;
            configuration.host = server.baseURL();
            configuration.translationURL = server.translationBaseURL();
            configuration.secrets = {kSecrets.suffix, kSecrets.key, kSecrets.iv};
            configuration.appVersion = "9.8.7";
            configuration.requestTimeoutSeconds = 5;
            // Reachability comes from a source set to true by hand, so the run does not depend on
            // the machine's network state.
            configuration.reachability = reachability;
            // A plain pointer to a member: the client must be finished with the storage before the
            // fixture is destroyed.
            configuration.storage = &storage;
            auto client = std::make_shared<aiservices::AIAvatarServices>(configuration);
            clients.push_back(client);
            return client;
        };
    }
    // The order matters. Resetting the maker first prevents new clients, then the living ones are
    // cancelled and the server is released, and the wait of up to 20 seconds lets open requests
    // end while server and storage still exist.
    ~AvatarRoad() override {
        avatar::AIAvatarProgressViewController::serviceMaker() = {};
        photos::PhotoPickerViewController::hooks() = {};
        cutout::CoreMLManager::setFaceDetector(nullptr);
        for (auto& weak : clients)
            if (auto client = weak.lock())
                client->cancel();
        server.release();
        runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }, 20);
    }

    // Encodes a square photo of the given side and returns its bytes as a response body, or an
    // empty string if encoding fails. The side later serves as a mark for telling the results
    // apart.
    static std::string png(int side) {
        auto image = photo(side, side);
        auto bytes = gfx::ImageEncoder::png(*image);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }

    FakeAIServer server{kSecrets};
    std::shared_ptr<net::ManualReachabilitySource> source{
        std::make_shared<net::ManualReachabilitySource>(true)};
    std::shared_ptr<net::Reachability> reachability{std::make_shared<net::Reachability>(source)};
    // Declared after server because its initializer reads the server's addresses; members are
    // destroyed in reverse, so the storage also goes first.
    net::CloudStorage storage{server.storageURL(), server.publicBaseURL(), net::HttpClient::shared()};
    // Weak pointers leave the lifetime to the screens: a client that is already gone is skipped at
    // the end instead of being kept alive by the fixture.
    std::vector<std::weak_ptr<aiservices::AIAvatarServices>> clients;
    std::vector<FeatureScreens::AvatarGenerated> generated;
    // The program's own result screen entry.
    std::function<std::shared_ptr<ui::ViewController>(const TemplateListItemModel&,
                                                      FeatureScreens::AvatarGenerated)>
        programResult;
};

TEST_F(AvatarRoad, FromTheHomeRouteThroughPickerAndCropToTheFinishedGeneration) {
    Names paths;
    std::string list;
    // Publishes four images of 8 to 11 pixels and builds the inside of a JSON array. The comma
    // goes before each path but the first, giving "av/r0.png","av/r1.png" and so on.
    for (int i = 0; i < 4; ++i) {
        paths.push_back("av/r" + std::to_string(i) + ".png");
        server.publish(paths.back(), png(8 + i));
        list += (i ? ",\"" : "\"") + paths.back() + "\"";
    }
    // The answer has to be scripted before generate is tapped, since the client asks for it by
    // this function name.
    server.script(aiservices::AIAvatarServices::kFunctionName,
                  {200, R"({"status":"200","data":{"image_url":[)" + list + R"(],"task_id":"T-9"}})"});

    auto item = entry("avatar-1");
    item.styleID = "style-1";
    item.prompt = "a knight";
    OperationEntryRoutes::openAIAvatar(item, foundation::OperationEntry::avatar, std::nullopt, false, false);
    settle();
    ASSERT_EQ(stack(), (Names{"home", "picker"}));
    // The photo guide, this once.
    auto* guide = dynamic_cast<avatar::AIAvatarGuideViewController*>(root().presentedViewController());
    ASSERT_TRUE(guide);
    guide->gotIt();
    // Closing the guide takes time, so the clock is moved on by 0.3 before the test expects it to
    // be gone.
    advance(0.3);
    settle();
    EXPECT_FALSE(root().presentedViewController());

    pick(photo(400, 300));
    ASSERT_EQ(stack().size(), 3u);
    auto crop =
        std::dynamic_pointer_cast<avatar::AIAvatarCropViewController>(root().viewControllers().back());
    ASSERT_TRUE(crop);
    // The item's styleID arrives as avatarID and its prompt as the default prompt, which shows
    // that the route's item survived the detour through the picker.
    EXPECT_EQ(crop->avatarID, std::optional<std::string>("style-1"));
    EXPECT_EQ(crop->defaultPrompt, std::optional<std::string>("a knight"));
    EXPECT_FALSE(crop->needFace);
    EXPECT_FALSE(crop->isHairStyle);

    tap(*crop->generateButton->generateButton);
    // Upload, generation and download take many turns of the loop, so the test runs it until the
    // callback has added an entry, for at most 30 seconds.
    ASSERT_TRUE(runUntil([&] { return !generated.empty(); }, 30));
    settle();
    ASSERT_EQ(generated.size(), 1u);
    const auto& made = generated[0];
    // The four addresses; the one whose image came first leads.
    Names expected;
    // The paths differ in one rising digit, so this list is already in sorted order and can be
    // compared with the sorted copy below.
    for (const auto& path : paths)
        expected.push_back(server.publicBaseURL() + path);
    // Sorted as a copy, because the delivered order depends on which download finished first and
    // may change from run to run.
    Names urls = made.urls;
    std::sort(urls.begin(), urls.end());
    EXPECT_EQ(urls, expected);
    ASSERT_TRUE(made.photo);
    // The 1 : 1 crop of a 400 × 300 photo.
    EXPECT_EQ(made.photo->pixelWidth(), 300);
    EXPECT_EQ(made.photo->pixelHeight(), 300);
    // rfind with position 0 can match just at the start, so a result of 0 means the path begins
    // with this folder; the rest of the name is left open.
    EXPECT_EQ(made.originalImagePath.rfind("corvane_control/upload/", 0), 0u) << made.originalImagePath;
    EXPECT_EQ(made.ratioIndex, 1);
    EXPECT_EQ(presentedName(), "avatar result");
}

// Follows the same road with the program's result entry, and so checks what the first test leaves
// out: the container, the presenter's values and the loaded tiles.
TEST_F(AvatarRoad, FromTheAvatarRouteThroughCropAndProgressToTheResultScreenWithItsTiles) {
    ASSERT_TRUE(programResult);
    // Puts back the entry that the constructor set aside, in place of the one that merely records.
    FeatureScreens::shared().aiAvatarResult = programResult;
    // With the guide marked as shown nothing covers the picker, so the photo can be picked
    // straight after settling.
    standard().setBool("kHasShowAIAvatarGuide", true);
    Names urls;
    std::string list;
    for (int i = 0; i < 4; ++i) {
        const std::string path = "av/t" + std::to_string(i) + ".png";
        // The side identifies the file: t0 is 8 pixels wide and t3 is 11, which the tile check at
        // the end relies on.
        server.publish(path, png(8 + i));
        urls.push_back(server.publicBaseURL() + path);
        list += (i ? ",\"" : "\"") + path + "\"";
    }
    server.script(aiservices::AIAvatarServices::kFunctionName,
                  {200, R"({"status":"200","data":{"image_url":[)" + list + R"(],"task_id":"T-10"}})"});

    auto item = entry("avatar-2");
    item.styleID = "style-2";
    item.prompt = "a painter";
    item.categoryID = "cat-2";
    OperationEntryRoutes::openAIAvatar(item, foundation::OperationEntry::avatar, std::nullopt, false, false);
    settle();
    pick(photo(300, 300));
    auto crop =
        std::dynamic_pointer_cast<avatar::AIAvatarCropViewController>(root().viewControllers().back());
    ASSERT_TRUE(crop);
    tap(*crop->generateButton->generateButton);
    ASSERT_TRUE(runUntil([&] { return presentedName() == "AIGenerateResultViewController"; }, 30));
    settle();

    // The result screen, root of a full-screen container with its bar hidden, on the route's item.
    auto* container = dynamic_cast<foundation::BaseNavigationController*>(root().presentedViewController());
    ASSERT_TRUE(container);
    EXPECT_TRUE(container->isNavigationBarHidden());
    EXPECT_EQ(container->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    // presented() gives the page inside the container, whereas root().presentedViewController()
    // above gives the container itself.
    auto* screen = dynamic_cast<avatar::AIGenerateResultViewController*>(presented());
    ASSERT_TRUE(screen);
    const auto& present = *screen->presenter();
    EXPECT_EQ(present.avatarID(), "style-2");
    EXPECT_EQ(present.categoryID(), std::optional<std::string>("cat-2"));
    EXPECT_EQ(present.prompt(), std::optional<std::string>("a painter"));
    EXPECT_EQ(present.aspectRatioIndex(), 1);
    // The item was given no gender, so the presenter must have none either.
    EXPECT_FALSE(present.gender());
    // A copy is sorted for the comparison; the presenter's own order is needed again for the
    // tiles.
    Names shown = present.imageURLs();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, urls);

    // The four tiles load their results from the storage.
    auto& preview = *screen->preview;
    ASSERT_TRUE(runUntil(
        [&] {
            for (int i = 0; i < 4; ++i)
                if (!preview.image(i))
                    return false;
            return true;
        },
        30));
    // Tile i must show the image of address i in the presenter's order, which may differ from the
    // published one. If tile 0 has the address of t2, its index in urls is 2 and the expected
    // width is 8 + 2 = 10.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(
            preview.image(i)->pixelWidth(),
            8 + int(std::find(urls.begin(), urls.end(), present.imageURLs()[std::size_t(i)]) - urls.begin()))
            << i;
    // The picker and crop went once the result screen was up.
    EXPECT_EQ(stack(), (Names{"home"}));
}

} // namespace
} // namespace hometest
