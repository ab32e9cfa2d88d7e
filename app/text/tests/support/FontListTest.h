#pragma once

#include <text/Font/FontListCell.h>
#include <text/Font/FontListView.h>
#include <text/Interfaces.h>

#include <foundation/AppConfig.h>
#include <foundation/FilePath.h>
#include <foundation/testing/ProgramConfig.h>
#include <foundation/testing/ResourceHost.h>

#include <ui/CollectionView.h>
#include <ui/ImageView.h>
#include <ui/ProgressHUD.h>
#include <ui/ShapeLayer.h>

#include <net/HttpClient.h>
#include <net/ManualReachabilitySource.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <testkit/ScreenTest.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace text {

// Font files of Debian's fonts-dejavu-core and fonts-inter, the downloads of these tests.
inline const std::filesystem::path kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";
inline const std::filesystem::path kInterRegular = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";

inline std::string fontBytes(const std::filesystem::path& file) {
    auto bytes = core::FileManager::readFile(file);
    EXPECT_TRUE(bytes) << file << " (fonts-dejavu-core and fonts-inter are test dependencies)";
    return bytes.value_or("");
}

// The font page on the headless phone at the editor's width, over the app's configuration with a
// reachability the test switches and a resource host of its own.
class FontListTest : public testkit::ScreenTest {
protected:
    static constexpr double kWidth = 375;
    static constexpr double kHeight = 260;

    static void SetUpTestSuite() {
        // No remote configuration to reach.
        // Its failed fetch points the resource host at the fallback: let that land first.
        EXPECT_TRUE(foundation::testing::programConfigOnFallbackHost());
    }

    FontListTest() {
        registerInterfaces();
        pointResourceHostAtServer();
        setReachable(true);
        std::filesystem::remove_all(core::FileManager::documentsDirectory() / "fonts");
        std::filesystem::remove(listFile());
    }

    ~FontListTest() override {
        // The list refresh and preview loads of the views made here end before the next test.
        EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }, 20));
        core::RunLoop::main().drainMain();
        ui::ProgressHUD::dismiss();
    }

    void setReachable(bool reachable) {
        foundation::testing::programReachability().setReachable(reachable);
        EXPECT_TRUE(runUntil([&] { return foundation::AppConfig::shared().isReachable() == reachable; }, 20));
    }

    // A failed download switches the resource host: every test starts on its own.
    void pointResourceHostAtServer() {
        core::UserDefaults::standard().setString("kResourceHost", server.url("/res/"));
    }

    static std::filesystem::path listFile() {
        return std::filesystem::path(foundation::FilePath::configurePath()) / "font.json";
    }
    static std::filesystem::path downloaded(const std::string& packageURL) {
        return core::FileManager::documentsDirectory() / packageURL;
    }

    // Shows a font page at the top of the window, reporting into `reports`.
    std::shared_ptr<FontListView> show(std::shared_ptr<FontListView> list) {
        list->hasSelectedFont = [this](const std::string& name) { reports.push_back(name); };
        window().addSubview(list);
        list->layoutIfNeeded();
        runTurns();
        return list;
    }

    // The cell of an item, scrolling the grid to it (without animation) when it is not on screen.
    static FontListCell* cell(FontListView& list, int item) {
        const ui::IndexPath path{0, item};
        if (!list.collectionView()->cellForItem(path)) {
            list.collectionView()->scrollToItem(path, ui::CollectionView::CenteredVertically, false);
            list.collectionView()->layoutIfNeeded();
        }
        return dynamic_cast<FontListCell*>(list.collectionView()->cellForItem(path));
    }

    void tapItem(FontListView& list, int item) {
        auto* shown = cell(list, item);
        ASSERT_NE(shown, nullptr) << "item " << item;
        runTurns();
        tap(centerOf(*shown));
        runTurns();
    }

    // Scrolls the grid back to its top, so that items further down leave the screen.
    static void scrollToTop(FontListView& list) {
        auto& grid = *list.collectionView();
        grid.setContentOffset({-grid.contentInset().left, -grid.contentInset().top});
        grid.layoutIfNeeded();
    }

    static bool ringShown(const FontListCell& shown) { return !shown.progressShapeLayer()->isHidden(); }
    static double ringEnd(const FontListCell& shown) { return shown.progressShapeLayer()->strokeEnd(); }
    static bool iconShown(const FontListCell& shown) {
        auto icon = shown.downloadImageView.lock();
        return icon && !icon->isHidden();
    }

    foundation::testing::ResourceHost server;
    std::vector<std::string> reports;
};

} // namespace text
