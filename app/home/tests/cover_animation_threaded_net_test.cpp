/*
 * Drives animated covers from an address to a playing animation, over real HTTP against a loopback
 * server. The path of the address decides where things go: the package is saved under the
 * documents folder and unpacked into a folder beside it, which later loads play from without a
 * request. Views waiting for one package share its transfer, and a failed transfer or unpack must
 * leave no half-made folder. Server threads produce the replies while the test thread runs the run
 * loop, so the tests wait for a view to show or a transfer to end before they look at files,
 * counts or log lines.
 */
#include "support/CoverPackages.h"

#include <home/HomeTemplateCoverCell.h>
#include <home/NetworkAnimationView.h>
#include <home/VectorNetworkAnimationView.h>

#include <foundation/NetworkImageView.h>

#include <media/AnimationCache.h>
#include <media/AnimationView.h>

#include <net/HttpClient.h>

#include <testkit/BytesWritten.h>
#include <testkit/Gate.h>
#include <testkit/LoopbackServer.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>
#include <testkit/ZipWriter.h>

#include <ui/View.h>

#include <core/FileManager.h>
#include <core/URL.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace {

using namespace covertest;
using home::NetworkAnimationView;
using home::VectorNetworkAnimationView;
using Strings = std::vector<std::string>;

// Log lines are picked out by this text; the tests count them to see that a failed unpack is
// reported once.
constexpr std::string_view kFunction = "downloadAnimation(url:localFile:to:complete:)";

// Cover views on a 200 × 300 white screen at scale 1, against a loopback resource host that answers
// every path with one status and body (optionally held until the test opens the gate).
class CoverDownloads : public testkit::ScreenTest {
protected:
    CoverDownloads() : ScreenTest({200, 300}, 1.0) {
        root = ui::make<ui::View>(gfx::Rect{0, 0, 200, 300});
        root->setBackgroundColor(gfx::Color::rgb(1, 1, 1));
        window().setRootView(root);
        // The handler runs on a thread of the server. It counts the request before it may block,
        // so a held request is already in the count, and it waits at the gate before taking the
        // mutex, as serve() would otherwise hang for as long as a reply is held.
        server->server().Get(R"(/.*)", [this](const httplib::Request&, httplib::Response& response) {
            ++requests;
            if (holding)
                gate.wait();
            std::lock_guard lock(mutex);
            response.status = status;
            response.set_content(body, "application/zip");
        });
        server->start();
    }

    void serve(int code, std::string bytes) {
        // Status and body change under one lock, so a reply cannot pair the old status with the
        // new body.
        std::lock_guard lock(mutex);
        status = code;
        body = std::move(bytes);
    }

    std::shared_ptr<VectorNetworkAnimationView> addCover(const std::string& url) {
        auto view = ui::make<VectorNetworkAnimationView>(gfx::Rect{0, 0, 170, 226});
        root->addSubview(view);
        // Giving the view an address starts no transfer; the tests call loadAnimation themselves,
        // which lets them line up several views first.
        view->setAnimationUrl(url);
        return view;
    }

    fs::path documents() const { return core::FileManager::documentsDirectory(); }

    // Waits until the transfer into `localFile` (under the documents folder) has ended, however.
    bool settled(const fs::path& localFile) {
        // Transfers are identified by their local file. With none under way this is true at once,
        // so it has to be called after the load has been started, and it says nothing about
        // success: callers look at the files or the view for that.
        return runUntil([&] { return !NetworkAnimationView::isDownloading(documents() / localFile); });
    }

    // Must stay ahead of the log capture, whose file lies in this folder: members are initialised
    // in the order of their declaration.
    testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    LogCapture log{home / "test.log"};
    std::shared_ptr<ui::View> root;
    // Held by pointer so that a test can destroy the server midway and go on offline.
    std::unique_ptr<testkit::LoopbackServer> server = std::make_unique<testkit::LoopbackServer>();
    // Atomic, like the flag after it, because the server's threads and the test both use it
    // without the mutex.
    std::atomic<int> requests{0};
    std::atomic<bool> holding{false};
    testkit::Gate gate;
    std::mutex mutex;
    int status{200};
    std::string body;
};

TEST_F(CoverDownloads, FirstLoadFetchesOnceUnpacksBesideTheDownloadAndPlaysFromThereOffline) {
    serve(200, zipped(vectorCover()));
    std::string url = server->url("/a/b/cover.zip");
    auto first = addCover(url);
    first->loadAnimation();
    EXPECT_TRUE(first->isHidden()) << "hidden while the package is on its way";
    ASSERT_TRUE(runUntil([&] { return !first->isHidden(); }));
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(tree(documents()), (Strings{"a", "a/b", "a/b/cover", "a/b/cover.zip", "a/b/cover/data.json",
                                          "a/b/cover/images", "a/b/cover/images/img_0.png"}));
    // The worker draws the first frame; it shows once it is there.
    ASSERT_TRUE(runUntil([&] { return first->animationView()->displayedFrame() == 0; }));
    runTurns(1);
    EXPECT_TRUE(pixelNear({squareCentreX(0), kSquareCentreY}, testkit::red));
    EXPECT_TRUE(pixelNear({kImageCentreX, kImageCentreY}, testkit::blue)) << "the image asset of images/";
    EXPECT_TRUE(pixelNear({squareCentreX(2), kSquareCentreY}, testkit::white));

    // Offline: the same address, and the same path on another host, play from the folder at once and
    // share the parsed animation.
    std::size_t parsed = media::AnimationCache::shared().count();
    // Counts requests started, not answered, so even a failed attempt to reach the server that is
    // gone would show up below.
    std::uint64_t sent = net::HttpClient::requestsEverStarted();
    server.reset();
    auto second = addCover(url);
    second->loadAnimation();
    // Host and port play no part in the local path: /a/b/cover.zip leads to the same a/b/cover
    // folder here too.
    auto elsewhere = addCover("https://cdn.example.com/a/b/cover.zip");
    elsewhere->loadAnimation();
    // The run loop gets no turn between the loads and these checks, so a cached cover has to show
    // within loadAnimation itself.
    EXPECT_FALSE(second->isHidden());
    EXPECT_FALSE(elsewhere->isHidden());
    EXPECT_EQ(net::HttpClient::requestsEverStarted(), sent);
    EXPECT_EQ(media::AnimationCache::shared().count(), parsed);
    ASSERT_NE(first->animationView()->animation(), nullptr);
    // Compares the animation objects, not their content: the three views hold one parsed
    // animation.
    EXPECT_EQ(second->animationView()->animation(), first->animationView()->animation());
    EXPECT_EQ(elsewhere->animationView()->animation(), first->animationView()->animation());
}

TEST_F(CoverDownloads, ViewsAskingForOnePackageTogetherShareOneTransfer) {
    serve(200, zipped(vectorCover()));
    auto first = addCover(server->url("/shared/cover.zip"));
    auto second = addCover(server->url("/shared/cover.zip"));
    // Both loads start before the run loop turns again, so the second one finds the first transfer
    // still under way and joins it.
    first->loadAnimation();
    second->loadAnimation();
    ASSERT_TRUE(runUntil([&] { return !first->isHidden() && !second->isHidden(); }));
    EXPECT_EQ(requests, 1);
    EXPECT_NE(first->animationView()->animation(), nullptr);
}

TEST_F(CoverDownloads, AViewGivenAnotherCoverMeanwhileIgnoresTheLateResultWhichStaysCached) {
    serve(200, zipped(vectorCover()));
    holding = true;
    std::string url = server->url("/late/cover.zip");
    auto reused = addCover(url);
    reused->loadAnimation();
    // Another view waiting for the same package shows when the result has been handed out.
    auto witness = addCover(url);
    witness->loadAnimation();
    // The request must have reached the server before the address changes; otherwise the reply
    // would not be a late one. One waiting handler for two views also shows that they share the
    // transfer.
    ASSERT_TRUE(runUntil([&] { return gate.waiting() == 1; }));
    reused->setAnimationUrl(server->url("/other/cover.zip"));
    gate.open();
    // Once the witness shows, the result has been handed out; checking the reused view any sooner
    // would pass without proving anything.
    ASSERT_TRUE(runUntil([&] { return !witness->isHidden(); }));
    EXPECT_TRUE(reused->isHidden());
    EXPECT_EQ(reused->animationView()->animation(), nullptr);

    // The result the view ignored was still unpacked to disk, so going back to the first address
    // plays at once and the count stays at 1.
    reused->setAnimationUrl(url);
    reused->loadAnimation();
    EXPECT_FALSE(reused->isHidden());
    EXPECT_EQ(requests, 1);
}

TEST_F(CoverDownloads, AFailedReplyWritesNothingAndALaterLoadFetchesAgain) {
    struct Case {
        const char* what;
        int status;
        std::string body;
    };
    // The server error carries a sound package, so the status alone must be enough to refuse it.
    // The last row is the reverse: a good status with a body that merely starts like an archive.
    const std::vector<Case> cases{
        {"not found", 404, "no such cover"},
        {"server error", 500, zipped(vectorCover())},
        {"not a ZIP archive", 200, "PK but not an archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        serve(c.status, c.body);
        int before = requests;
        auto view = addCover(server->url("/failing/cover.zip"));
        view->loadAnimation();
        ASSERT_TRUE(settled("failing/cover.zip"));
        EXPECT_EQ(requests, before + 1);
        EXPECT_TRUE(view->isHidden());
        EXPECT_EQ(tree(documents()), Strings{}) << "nothing under the documents folder";

        serve(200, zipped(vectorCover()));
        // The same view is asked again, which shows that a failure neither blocks the address nor
        // uses up the view.
        view->loadAnimation();
        ASSERT_TRUE(runUntil([&] { return !view->isHidden(); }));
        EXPECT_EQ(requests, before + 2);
        view->removeFromSuperview();
        // Without this the next case would find the unpacked cover, play it without a request and
        // fail the check for an empty documents folder.
        core::FileManager::removeItem(documents() / "failing");
    }
}

// Hostile names, and a megabyte of zeros that unpacks to 1,000 MiB (four entries of 250 MiB, each within
// what an entry may hold, all within a gibibyte): nothing written outside, no folder left, nothing of the
// zeros written at all.
TEST_F(CoverDownloads, HostilePackagesWriteNothingOutsideAndLeaveNoFolder) {
    // Adds the odd entry to an otherwise sound cover, so its name is the one reason left to refuse
    // the package.
    const auto withEntry = [](const std::string& entry) {
        auto items = vectorCover();
        items.push_back({entry, "gotcha"});
        return zipped(items);
    };
    const testkit::TemporaryFolder scratch;
    testkit::writeZerosZip(scratch / "zeros.zip", 4, std::uint64_t(250) << 20);
    const struct {
        const char* name;
        std::string package;
    } cases[] = {
        {"an entry above the folder", withEntry("../evil")},
        {"an absolute entry", withEntry("/abs")},
        {"1 MB of zeros that unpack to 1,000 MiB", scratch.read("zeros.zip").value_or("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve(200, c.package);
        // The log runs on through the cases, so the one new line is counted from here.
        std::size_t logged = log.lines(kFunction).size();
        const auto written = testkit::bytesWritten();
        auto view = addCover(server->url("/h/cover.zip"));
        view->loadAnimation();
        ASSERT_TRUE(settled("h/cover.zip"));
        // The package itself, the log's lines: a few megabytes at most.
        EXPECT_LT(testkit::bytesWritten() - written, std::uint64_t(8) << 20);
        EXPECT_EQ(tree(documents()), (Strings{"h", "h/cover.zip"})) << "the package stays, nothing else";
        EXPECT_FALSE(fs::exists("/abs"));
        EXPECT_TRUE(view->isHidden());
        auto lines = log.lines(kFunction);
        EXPECT_EQ(lines.size(), logged + 1);
        // EXPECT_EQ does not stop the test, and back() on an empty vector is undefined.
        if (!lines.empty()) {
            EXPECT_NE(lines.back().find("[ERROR]"), std::string::npos) << lines.back();
        }
        view->removeFromSuperview();
        core::FileManager::removeItem(documents() / "h");
    }
}

TEST_F(CoverDownloads, AnEntryAlteredAfterZippingFailsTheUnpackAndKeepsTheOlderFolder) {
    // Stored uncompressed: one byte of data.json changes, the directory and its checksum do not.
    std::string package = zipped(vectorCover());
    // The match starts at the opening quote, so offset 5 is the 3 of 30 and the value becomes 40.
    // The JSON stays well formed and of the same length, which leaves the checksum as the one
    // thing that can give the change away.
    auto at = package.find("\"fr\":30");
    ASSERT_NE(at, std::string::npos);
    package[at + 5] = '4';
    serve(200, package);

    auto view = addCover(server->url("/crc/cover.zip"));
    view->loadAnimation();
    ASSERT_TRUE(settled("crc/cover.zip"));
    EXPECT_EQ(requests, 1) << "the archive's directory is sound, so it was accepted";
    EXPECT_EQ(tree(documents() / "crc"), Strings{"cover.zip"})
        << "neither the cover folder nor a temporary one";
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(log.lines(kFunction).size(), 1u);

    // An older folder of the same path is left as it was.
    fs::path folder = documents() / "crc" / "cover";
    unpackInto(folder, {{"data.json", "older"}});
    bool completed = false;
    // Called directly because a view may play from a folder that is already there without fetching
    // anything.
    NetworkAnimationView::downloadAnimation(*core::URL::parse(server->url("/crc/cover.zip")),
                                            documents() / "crc" / "cover.zip", folder,
                                            [&](const std::string&) { completed = true; });
    ASSERT_TRUE(settled("crc/cover.zip"));
    // The completion is not called when unpacking fails, which is why the wait above goes by the
    // transfer's end instead.
    EXPECT_FALSE(completed);
    EXPECT_EQ(tree(documents() / "crc"), (Strings{"cover", "cover.zip", "cover/data.json"}));
    EXPECT_EQ(core::FileManager::readFile(folder / "data.json"), std::optional<std::string>("older"));
    // One line from the view's load and one from the direct call.
    EXPECT_EQ(log.lines(kFunction).size(), 2u);
}

TEST_F(CoverDownloads, AFreshPackageReplacesAnOlderFolderWhole) {
    serve(200, zipped(vectorCover()));
    fs::path folder = documents() / "r" / "cover";
    // The file stale.txt has no counterpart in the new package, so it would survive if the package
    // were unpacked over the old folder instead of replacing it.
    unpackInto(folder, {{"data.json", "older"}, {"stale.txt", "left over"}});
    std::optional<std::string> completed;
    std::string url = server->url("/r/cover.zip");
    NetworkAnimationView::downloadAnimation(*core::URL::parse(url), documents() / "r" / "cover.zip", folder,
                                            [&](const std::string& text) { completed = text; });
    ASSERT_TRUE(runUntil([&] { return completed.has_value(); }));
    // The completion receives the address as text, by which a waiting view can tell whether the
    // result is still the one it wants.
    EXPECT_EQ(completed, url);
    EXPECT_EQ(tree(documents() / "r"),
              (Strings{"cover", "cover.zip", "cover/data.json", "cover/images", "cover/images/img_0.png"}));
    EXPECT_EQ(core::FileManager::readFile(folder / "data.json"), fixtureBytes("data.json"));
}

TEST_F(CoverDownloads, ACoverCellShowsItsAnimationViewOnlyWithAnAddressAndLoadsIt) {
    serve(200, zipped(vectorCover()));
    auto cell = ui::make<home::HomeTemplateCoverCell>(gfx::Rect{0, 0, 170, 226});
    root->addSubview(cell);
    cell->setAnimationUrl(std::nullopt);
    EXPECT_TRUE(cell->animationView()->isHidden());
    EXPECT_FALSE(cell->imageView()->isHidden());
    EXPECT_EQ(cell->animationView()->animationUrl(), std::nullopt);

    std::string url = server->url("/cell/cover.zip");
    // Unlike the bare view in addCover, the cell starts loading as soon as it gets an address; no
    // loadAnimation is called here.
    cell->setAnimationUrl(url);
    EXPECT_EQ(cell->animationView()->animationUrl(), std::optional(url));
    ASSERT_TRUE(runUntil([&] { return !cell->animationView()->isHidden(); }));
    EXPECT_EQ(requests, 1);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->animationView()->frame(), cell->bounds());
    EXPECT_TRUE(cell->animationView()->animationView()->isAnimationPlaying());

    // Reused for an item without a cover: the thumbnail shows again.
    cell->setAnimationUrl(std::nullopt);
    EXPECT_TRUE(cell->animationView()->isHidden());
    // The old animation is dropped, not just hidden, so a reused cell does not keep the previous
    // item's cover.
    EXPECT_EQ(cell->animationView()->animationView()->animation(), nullptr);
    // Once cached, setting the address shows it at once.
    cell->setAnimationUrl(url);
    // Checked without a turn of the run loop: the cover comes from the unpacked folder, and the
    // request count stays at 1.
    EXPECT_FALSE(cell->animationView()->isHidden());
    EXPECT_EQ(requests, 1);
}

} // namespace
