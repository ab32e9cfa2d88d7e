// Adding a sticker as a new user would: the editor's Sticker tool opens the sticker picker (its list and
// sticker files from a resource host on the loopback), the chosen sticker lands on the canvas, and the
// picker opens on that page the next time.
#include "support/EditorScreenFixture.h"

#include <editor/StickerRenderView.h>

#include <panels/DynamicEditBarView.h>
#include <panels/EditBarItemView.h>
#include <panels/EditBarView.h>
#include <panels/StickerMenuView.h>
#include <panels/StickerViewController.h>

#include <materials/testing/EncipheredMaterial.h>

#include <foundation/FilePath.h>
#include <foundation/LanguageUtil.h>
#include <foundation/testing/ProgramConfig.h>

#include <testkit/LoopbackServer.h>

#include <core/FileManager.h>
#include <gfx/ImageEncoder.h>
#include <net/HttpClient.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace editor {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

Json pack(const std::string& id, const std::string& english, int count) {
    return {{"titleMap", {{"en", {{"title", english}}}}},
            {"iconFolder", "s/" + id + "/icon_"},
            {"iconSuffix", ".png"},
            {"resourceFolder", "s/" + id + "/res_"},
            {"itemCount", count}};
}

// A 300 × 150 picture with a transparent margin of 30 pixels, noisy enough that its file is enciphered in
// both regions.
std::string stickerFile() {
    auto picture = fixtures::makeImage(360, 210, [](int x, int y) {
        if (x < 30 || y < 30 || x >= 330 || y >= 180)
            return testkit::transparent;
        const unsigned h = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u);
        return testkit::Pixel{int(h & 0xff), int((h >> 8) & 0xff), int((h >> 16) & 0xff), 255};
    });
    auto encoded = gfx::ImageEncoder::png(*picture);
    EXPECT_TRUE(encoded);
    return materials::fixtures::encipherHead(encoded ? std::string(encoded->begin(), encoded->end()) : "");
}

class StickerPickingTest : public fixtures::EditorScreenTest {
protected:
    static void SetUpTestSuite() {
        // The program's configuration, with no remote configuration to reach.
        EXPECT_TRUE(foundation::testing::programConfigOnFallbackHost());
    }

    StickerPickingTest() {
        // The host has no list to offer: the picker shows the local copy.
        host.start();
        core::UserDefaults::standard().setString("kResourceHost", host.url("/res/"));
    }
    ~StickerPickingTest() override {
        EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }));
    }

    std::shared_ptr<panels::StickerViewController> presentedPicker() const {
        auto* presented = screen->presentedViewController();
        return presented ? std::dynamic_pointer_cast<panels::StickerViewController>(
                               presented->sharedAs<ui::ViewController>())
                         : nullptr;
    }

    testkit::LoopbackServer host;
};

TEST_F(StickerPickingTest, APickedStickerLandsFittedAndSelectedAndItsPageOpensNextTime) {
    const Json document{
        {"version", 1},
        {"items", {pack("foxes", "Foxes", 6), pack("owls", "Owls", 6), pack("bees", "Bees", 6)}}};
    ASSERT_TRUE(core::FileManager::writeAtomically(
        fs::path(foundation::FilePath::configurePath()) / "sticker.json", document.dump()));
    const auto stored = core::FileManager::documentsDirectory() / "s/owls/res_5";
    ASSERT_TRUE(core::FileManager::createDirectory(stored.parent_path()));
    ASSERT_TRUE(core::FileManager::writeAtomically(stored, stickerFile()));

    open();
    const auto records = screen->history().records().size();
    const auto& stickerTool = *screen->editBarView->editBarItems.at(3);
    ASSERT_EQ(stickerTool.item()->title, foundation::LanguageUtil::stringWithKey("sticker_text"));
    tap(stickerTool);
    settle();
    auto picker = presentedPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->collectionView->contentOffset().x, 0);

    // The Owls cover, then its fifth sticker.
    auto* cover = picker->collectionView->cellForItem({0, 1});
    ASSERT_NE(cover, nullptr);
    tap(*cover);
    settle();
    auto* item = picker->collectionView->cellForItem({2, 4});
    ASSERT_NE(item, nullptr);
    tap(*item);
    settle();
    EXPECT_FALSE(screen->presentedViewController());

    ASSERT_EQ(screen->renderViews().size(), 2u);
    const auto added = layerView(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<StickerRenderView>(added));
    ASSERT_TRUE(added->editRenderModel());
    EXPECT_EQ(screen->history().records().size(), records + 1);
    EXPECT_EQ(screen->history().records().back().type, EditRecordType::addItem);
    EXPECT_EQ(selected(), added);
    // The visible 300 × 150 pixels, fitted into 60 % of the canvas.
    const auto canvas = screen->centerView->bounds().size;
    const gfx::Size sticker{300 / kScale, 150 / kScale};
    const double fit = std::min(0.6 * canvas.width / sticker.width, 0.6 * canvas.height / sticker.height);
    EXPECT_EQ(added->trans(), gfx::AffineTransform::scale(fit, fit));
    EXPECT_EQ(screen->newLayers().stickerSelectSection, 2);

    // Done with the sticker: the layer bar's close button brings the main bar back.
    const auto layerBar = screen->toolBars().weakBarView.lock();
    ASSERT_TRUE(layerBar);
    tap(*layerBar->closeButton);
    settle();
    ASSERT_FALSE(selected());
    tap(stickerTool);
    settle();
    picker = presentedPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->collectionView->contentOffset().x, 2 * picker->collectionView->bounds().width());
    EXPECT_EQ(picker->menuView->selectedIndex(), 2);
    picker->close();
    settle();
    EXPECT_FALSE(screen->presentedViewController());
}

} // namespace
} // namespace editor
