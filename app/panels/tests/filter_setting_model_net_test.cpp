// The filter sheet's model with the app's filter list against a resource host on the loopback that serves
// the generated lookup tables as the filter packages.
#include "support/FilterSettingRecorder.h"

#include <panels/FilterSettingModel.h>

#include <materials/Managers/MaterialDownloader.h>

#include <foundation/testing/ProgramConfig.h>

#include <testkit/LoopbackServer.h>
#include <testkit/TemporaryFolder.h>

#include <net/HttpClient.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <testkit/Patience.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace panels {
namespace {

namespace fs = std::filesystem;
using materials::DownloadStatus;
using testing::RecordingPanel;

// Built before the first test runs and kept until the program ends, because the tests write
// preferences and wipe the documents directory.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// Starts with the same /res/ that the fixture puts into kResourceHost, so the address of a list
// entry ends up under this folder.
constexpr const char* kPackages = "/res/corvane/filter/package/";

// Serves the generated tables under the package folder, except those it was told to refuse (404).
class ResourceHost {
public:
    // The handler is registered before the server starts. It captures this and runs on the
    // server's thread, so it takes the mutex before touching the shared sets and counts.
    ResourceHost() {
        m_server.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string path = request.path;
            std::lock_guard lock(m_mutex);
            // Counted before the decision to refuse, so a request answered with 404 shows up in
            // requests() as well.
            ++m_requests[path];
            const auto name = fs::path(path).filename();
            const auto file = fs::path(CORVANE_LOOKUP_TABLES_DIR) / name;
            // rfind with position 0 tests for a prefix. A request outside the package folder, a
            // refused name and a table that does not exist all get the same 404.
            if (path.rfind(kPackages, 0) != 0 || m_refused.contains(name.string()) || !fs::exists(file)) {
                response.status = 404;
                return;
            }
            response.set_content(core::FileManager::readFile(file).value_or(""), "image/png");
        });
        m_server.start();
    }
    // Takes the bare file name, such as high_contrast.png, while requests() below wants the full
    // path from /res/ on.
    void refuse(const std::string& name) {
        std::lock_guard lock(m_mutex);
        m_refused.insert(name);
    }
    void serve(const std::string& name) {
        std::lock_guard lock(m_mutex);
        m_refused.erase(name);
    }
    int requests(const std::string& path) {
        std::lock_guard lock(m_mutex);
        // A path nobody asked for gets an entry with 0 here, so callers need not check for it
        // first.
        return m_requests[path];
    }
    std::string url(std::string_view path) const { return m_server.url(path); }

private:
    std::mutex m_mutex;
    std::set<std::string> m_refused;
    std::map<std::string, int> m_requests;
    // Declared last and therefore destroyed first, while the mutex and the maps its handler uses
    // still exist.
    testkit::LoopbackServer m_server;
};

class FilterSettingModelNetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The failed remote fetch points the resource host at the fallback: let that land first.
        EXPECT_TRUE(foundation::testing::programConfigOnFallbackHost());
    }

    // The host's address is stored and the old documents are removed before the model is created,
    // so that no package from an earlier test counts as already downloaded.
    FilterSettingModelNetTest() {
        core::UserDefaults::standard().setString("kResourceHost", host.url("/res/"));
        fs::remove_all(core::FileManager::documentsDirectory());
        FilterSettingModel::Options options;
        options.appVersion = "1.0.0";
        model = FilterSettingModel::create(panel, options);
    }
    // The body runs before the members are destroyed, so host can still answer while the open
    // requests finish. Draining the main loop then runs what those requests left queued.
    ~FilterSettingModelNetTest() override {
        EXPECT_TRUE(core::RunLoop::main().runUntil(
            [] { return net::HttpClient::shared().activeRequestCount() == 0; }, 20));
        core::RunLoop::main().drainMain();
    }

    // Looks the entry up by id, so the tests do not depend on the order of the app's list. An
    // unknown id records a failure and returns the list's size, which is not a valid row.
    int row(const std::string& id) const {
        const auto& list = model->filterData();
        auto found = std::find_if(list.begin(), list.end(),
                                  [&](const materials::FilterModel& entry) { return entry.packageID == id; });
        EXPECT_NE(found, list.end()) << id;
        return int(found - list.begin());
    }
    void tap(const std::string& id) {
        model->selectFilter(ui::IndexPath::forRow(row(id), 0), true, true, 1.0);
    }
    // Runs the main loop while it waits and returns false if the condition does not come true in
    // time.
    bool waitFor(const std::function<bool()>& condition) {
        return core::RunLoop::main().runUntil(condition, testkit::kPatienceSeconds);
    }
    std::optional<DownloadStatus> status(const std::string& id) const {
        return model->filterData()[std::size_t(row(id))].downloadStatus;
    }
    static std::string table(const char* name) {
        // The fallback text keeps an unreadable table from matching a file that happens to be
        // empty.
        return core::FileManager::readFile(fs::path(CORVANE_LOOKUP_TABLES_DIR) / name).value_or("missing");
    }

    ResourceHost host;
    std::shared_ptr<RecordingPanel> panel = std::make_shared<RecordingPanel>();
    std::shared_ptr<FilterSettingModel> model;
};

TEST_F(FilterSettingModelNetTest, ATappedPackageIsFetchedDecipheredAndApplied) {
    tap("warm");
    // The selection moves only once the package has arrived and its table can be used, so this one
    // condition covers the whole download.
    ASSERT_TRUE(waitFor([&] { return model->filterSelectedIndexPath().row() == row("warm"); }));
    ASSERT_FALSE(panel->downloads.empty());
    EXPECT_EQ(panel->downloads.front().status, DownloadStatus::downloading);
    // The first report carries a token 0.01, sent when the download is queued.
    EXPECT_DOUBLE_EQ(panel->downloads.front().progress, 0.01);
    EXPECT_EQ(panel->downloads.back().status, DownloadStatus::downloaded);
    EXPECT_EQ(panel->downloads.back().indexPath, ui::IndexPath::forRow(row("warm"), 0));
    for (const auto& report : panel->downloads)
        EXPECT_GE(report.progress, 0.0);

    // Progress reports go to the panel alone; the layer hears of the filter once, at the end.
    ASSERT_EQ(panel->layer->sent.size(), 1u);
    const auto& filter = panel->layer->sent[0].filter;
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->id, "warm");
    EXPECT_EQ(filter->title, "Warm");
    ASSERT_TRUE(filter->filterTableURL);
    // The deciphered table lies beside the package, under the host's path in the documents folder.
    const auto package = core::FileManager::documentsDirectory() / "res/corvane/filter/package/warm.png";
    EXPECT_EQ(filter->filterTableURL->path(), fs::path(package).replace_extension("decrypt").string());
    EXPECT_EQ(core::FileManager::readFile(package), table("warm.png"));
    // The host serves the table as it is, so the .decrypt file must hold the same bytes as the
    // package.
    EXPECT_EQ(core::FileManager::readFile(filter->filterTableURL->path()), table("warm.png"));
    EXPECT_EQ(panel->filterSliderHidden, false);
    EXPECT_EQ(panel->compareHidden, false);

    // On the device now: the next choice of it is immediate.
    tap("sepia");
    tap("warm");
    // Checked without waiting, which shows that the second choice did not go through a download.
    // The three messages are warm, sepia and warm again.
    EXPECT_EQ(model->filterSelectedIndexPath().row(), row("warm"));
    EXPECT_EQ(panel->layer->sent.size(), 3u);
}

TEST_F(FilterSettingModelNetTest, OfTwoTapsInARowTheLastDownloadIsAppliedAndTheFirstWaits) {
    tap("cool");
    tap("faded");
    // Waiting for the second package is enough, since the first one is done by then, as the next
    // check confirms.
    ASSERT_TRUE(waitFor([&] { return status("faded") == DownloadStatus::downloaded; }));
    EXPECT_EQ(status("cool"), DownloadStatus::downloaded);
    EXPECT_EQ(model->filterSelectedIndexPath().row(), row("faded"));
    // Although both packages arrived, only the one tapped last was sent to the layer.
    ASSERT_EQ(panel->layer->sent.size(), 1u);
    EXPECT_EQ(panel->layer->sent[0].filter->id, "faded");
    EXPECT_EQ(core::FileManager::readFile(panel->layer->sent[0].filter->filterTableURL->path()),
              table("faded.png"));
}

TEST_F(FilterSettingModelNetTest, APackageTheHostRefusesEndsFailedSelectsNothingAndIsAskedForAgain) {
    const std::string package = std::string(kPackages) + "high_contrast.png";
    struct Case {
        const char* name;
        // A closed port in place of the resource host refuses the connection itself.
        bool closedPort;
    };
    const Case cases[] = {{"the host answers 404", false}, {"the connection is refused", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so the files, the model and the recorded calls are all set
        // back before each of them.
        fs::remove_all(core::FileManager::documentsDirectory());
        FilterSettingModel::Options options;
        options.appVersion = "1.0.0";
        model = FilterSettingModel::create(panel, options);
        panel->downloads.clear();
        panel->layer->sent.clear();
        host.refuse("high_contrast.png");
        // The host's counts run on across the cases. The first goes from 0 to 1 on the refusal and
        // to 2 on the retry; the second starts at 2, stays there while the connection is refused,
        // and reaches 3.
        const int before = host.requests(package);
        // Changed after the model was created, so the case also depends on the address being read
        // at the time of the tap.
        if (c.closedPort)
            core::UserDefaults::standard().setString("kResourceHost", "http://127.0.0.1:9/res/");
        tap("punch");
        ASSERT_TRUE(waitFor([&] { return status("punch") == DownloadStatus::downloadFailed; }));
        EXPECT_EQ(panel->downloads.back().status, DownloadStatus::downloadFailed);
        EXPECT_EQ(panel->downloads.back().progress, 0);
        // Row 0 is the entry for no filter, so the failure leaves the selection where it started.
        EXPECT_EQ(model->filterSelectedIndexPath().row(), 0);
        EXPECT_TRUE(panel->layer->sent.empty());
        EXPECT_FALSE(model->lookupTableURL(host.url(package)));
        EXPECT_EQ(host.requests(package), before + (c.closedPort ? 0 : 1));

        // A tap on the failed entry asks again; the host now serves it.
        host.serve("high_contrast.png");
        // Needed for the closed port; in the other case it writes the same address again.
        core::UserDefaults::standard().setString("kResourceHost", host.url("/res/"));
        tap("punch");
        ASSERT_TRUE(waitFor([&] { return status("punch") == DownloadStatus::downloaded; }));
        EXPECT_EQ(host.requests(package), before + (c.closedPort ? 1 : 2));
        ASSERT_EQ(panel->layer->sent.size(), 1u);
        EXPECT_EQ(panel->layer->sent[0].filter->id, "punch");
        // The next case deletes the documents directory, so requests must have ended before the
        // loop goes round.
        ASSERT_TRUE(waitFor([] { return net::HttpClient::shared().activeRequestCount() == 0; }));
    }
}

} // namespace
} // namespace panels
