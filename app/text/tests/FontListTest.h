#pragma once

#include <text/Font/FontListCell.h>
#include <text/Font/FontListView.h>
#include <text/Interfaces.h>

#include <foundation/AppConfig.h>
#include <foundation/FilePath.h>

#include <ui/CollectionView.h>
#include <ui/ImageView.h>
#include <ui/ProgressHUD.h>
#include <ui/ShapeLayer.h>

#include <net/HttpClient.h>
#include <net/ManualReachabilitySource.h>
#include <net/Reachability.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <testkit/LoopbackServer.h>
#include <testkit/ScreenTest.h>

#include <gtest/gtest.h>

#include <cstdlib>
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

// The test's resource host: answers each configured path, everything else 404; counts the requests.
class FontServer {
public:
    struct Reply {
        int status{200};
        std::string body;
    };

    FontServer() {
        m_server.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            ++m_requests[request.path];
            auto found = m_replies.find(request.path);
            if (found == m_replies.end()) {
                response.status = 404;
                return;
            }
            response.status = found->second.status;
            response.set_content(found->second.body, "application/octet-stream");
        });
        m_server.start();
    }

    void serve(const std::string& path, int status, std::string body) {
        std::lock_guard lock(m_mutex);
        m_replies[path] = Reply{status, std::move(body)};
    }
    int requests(const std::string& path) const {
        std::lock_guard lock(m_mutex);
        auto found = m_requests.find(path);
        return found == m_requests.end() ? 0 : found->second;
    }
    std::string url(std::string_view path) const { return m_server.url(path); }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Reply> m_replies;
    std::map<std::string, int> m_requests;
    testkit::LoopbackServer m_server;
};

// The font page on the headless phone at the editor's width, over the app's configuration with a
// reachability the test switches and a resource host of its own.
class FontListTest : public testkit::ScreenTest {
protected:
    static constexpr double kWidth = 375;
    static constexpr double kHeight = 260;

    static void SetUpTestSuite() {
        // No remote configuration to reach.
        setenv("CORVANE_REMOTE_CONFIG_URL", "http://127.0.0.1:9/remote-config.json", 1);
        net::Reachability::setShared(std::make_shared<net::Reachability>(reachabilitySource()));
        core::UserDefaults::standard().removeObject("kResourceHost");
        foundation::AppConfig::shared();
        // Its failed fetch points the resource host at the fallback: let that land first.
        EXPECT_TRUE(core::RunLoop::main().runUntil(
            [] { return core::UserDefaults::standard().stringForKey("kResourceHost").has_value(); }, 20));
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

    static std::shared_ptr<net::ManualReachabilitySource> reachabilitySource() {
        static auto source = std::make_shared<net::ManualReachabilitySource>(true);
        return source;
    }

    void setReachable(bool reachable) {
        reachabilitySource()->setReachable(reachable);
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

    FontServer server;
    std::vector<std::string> reports;
};

} // namespace text
