/*
 * Watches real temporary folders and compares the reported changes with what was done to them.
 * Batches arrive through the main queue, so they reach the recorder only while a test runs or
 * drains the main loop, on the same thread that then reads them. To show that something was not
 * reported, a test makes a later change and waits for that one first. The recorder is declared
 * before the watcher because the handler points to it and must not outlive it.
 */
#include <testkit/Patience.h>
#include <testkit/TemporaryFolder.h>

#include <core/DispatchQueue.h>
#include <core/FileWatcher.h>
#include <core/RunLoop.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using core::FileWatcher;
using Kind = FileWatcher::Change::Kind;
namespace fs = std::filesystem;

namespace {

// Limits each wait for a change; the wait ends early once the change has been recorded.
constexpr double kTimeout = testkit::kPatienceSeconds;

// Collects the batches a watcher delivers on the main queue.
struct Recorder {
    std::vector<std::vector<FileWatcher::Change>> batches;

    // The handler holds a plain pointer to this recorder, so the recorder must neither move nor go
    // away while a watcher may still call it.
    FileWatcher::Handler handler() {
        return [this](std::vector<FileWatcher::Change> batch) { batches.push_back(std::move(batch)); };
    }
    // Searches all batches so far, since changes may be split between batches in any way. Kind and
    // path must both match exactly.
    bool saw(Kind kind, const fs::path& path) const {
        for (const auto& batch : batches)
            if (std::find(batch.begin(), batch.end(), FileWatcher::Change{kind, path}) != batch.end())
                return true;
        return false;
    }
    // Runs the main loop, which is what lets the batches arrive. A change recorded earlier counts
    // too, so waiting twice for the same change proves nothing new.
    bool waitFor(Kind kind, const fs::path& path) {
        return core::RunLoop::main().runUntil([&] { return saw(kind, path); }, kTimeout);
    }
    // Counts entries rather than batches, so two requests in one batch would show as 2. A rescan
    // carries an empty path.
    int rescans() const {
        int count = 0;
        for (const auto& batch : batches)
            count += int(std::count(batch.begin(), batch.end(), FileWatcher::Change{Kind::Rescan, {}}));
        return count;
    }
};

TEST(FileWatcherTest, ReportsFilesOnceClosedInFoldersOldAndNew) {
    testkit::TemporaryFolder root;
    fs::create_directories(root / "old");
    Recorder recorder;
    FileWatcher watcher(root.path(), core::DispatchQueue::main(), recorder.handler());
    ASSERT_TRUE(watcher.isWatching());

    // A file still being written is not reported; a later, finished file shows that events got through.
    std::ofstream slow(root / "old/slow.jpg", std::ios::binary);
    slow << "first half";
    // Pushes the bytes to the file while it stays open, so there has been a creation and a write
    // but no close.
    slow.flush();
    root.write("marker", "x");
    ASSERT_TRUE(recorder.waitFor(Kind::Created, root / "marker"));
    EXPECT_FALSE(recorder.saw(Kind::Created, root / "old/slow.jpg"));
    slow << "second half";
    slow.close();
    ASSERT_TRUE(recorder.waitFor(Kind::Created, root / "old/slow.jpg"));

    // A folder made now joins the watch.
    fs::create_directories(root / "new");
    // Waits for the folder before writing into it, so the file below arrives in a folder the
    // watcher already knows.
    ASSERT_TRUE(recorder.waitFor(Kind::Created, root / "new"));
    root.write("new/inside.jpg", "x");
    EXPECT_TRUE(recorder.waitFor(Kind::Created, root / "new/inside.jpg"));
    EXPECT_EQ(recorder.rescans(), 0);
}

TEST(FileWatcherTest, ReportsMovesAndRemovalsIncludingFoldersMovedIn) {
    testkit::TemporaryFolder outside;
    testkit::TemporaryFolder root;
    fs::create_directories(root / "album");
    Recorder recorder;
    FileWatcher watcher(root.path(), core::DispatchQueue::main(), recorder.handler());

    // Renaming from outside the watched tree makes it an arrival without a matching departure. A
    // rename works only within one file system, so both temporary folders must share one.
    fs::rename(outside.write("in.jpg", "x"), root / "album/in.jpg");
    EXPECT_TRUE(recorder.waitFor(Kind::MovedIn, root / "album/in.jpg"));
    fs::rename(root / "album/in.jpg", outside / "out.jpg");
    EXPECT_TRUE(recorder.waitFor(Kind::MovedOut, root / "album/in.jpg"));

    // A whole folder moved in: it and its files are reported, and it is watched from then on.
    outside.write("trip/day1/a.jpg", "x");
    fs::rename(outside / "trip", root / "trip");
    EXPECT_TRUE(recorder.waitFor(Kind::MovedIn, root / "trip"));
    EXPECT_TRUE(recorder.waitFor(Kind::MovedIn, root / "trip/day1/a.jpg"));
    // The file sits two levels below the moved folder, so its removal is seen only if the
    // subfolders joined the watch as well.
    fs::remove(root / "trip/day1/a.jpg");
    EXPECT_TRUE(recorder.waitFor(Kind::Removed, root / "trip/day1/a.jpg"));

    // Links to folders are not followed.
    fs::create_directory_symlink(outside.path(), root / "link");
    outside.write("through-link.jpg", "x");
    root.write("after-link.jpg", "x");
    // Made after the file behind the link, so once it has arrived the missing report is not just a
    // late one.
    ASSERT_TRUE(recorder.waitFor(Kind::Created, root / "after-link.jpg"));
    EXPECT_FALSE(recorder.saw(Kind::Created, root / "link/through-link.jpg"));
    EXPECT_EQ(recorder.rescans(), 0);
}

TEST(FileWatcherTest, AFolderThatCannotBeWatchedAsksForOneRescan) {
    testkit::TemporaryFolder root;
    fs::create_directories(root / "blocked/deeper");
    fs::create_directories(root / "fine");
    Recorder recorder;
    FileWatcher::Options options;
    // Makes any folder named "blocked" fail to be watched, which is hard to provoke otherwise. Its
    // child "deeper" must not cause a request of its own.
    options.refuseWatchForTesting = [](const fs::path& folder) { return folder.filename() == "blocked"; };
    FileWatcher watcher(root.path(), core::DispatchQueue::main(), recorder.handler(), options);
    ASSERT_TRUE(watcher.isWatching());
    // Waits for the first request before the second folder is made, so the two cannot merge into
    // one batch.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return recorder.rescans() > 0; }, kTimeout));

    // A second refused folder later asks again, once; the rest of the tree is still watched.
    fs::create_directories(root / "fine/blocked");
    // Waits for exactly 2. The check after the next file has arrived catches a third request that
    // came late.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return recorder.rescans() == 2; }, kTimeout));
    root.write("fine/ok.jpg", "x");
    ASSERT_TRUE(recorder.waitFor(Kind::Created, root / "fine/ok.jpg"));
    EXPECT_EQ(recorder.rescans(), 2);
    for (const auto& batch : recorder.batches) {
        if (std::find(batch.begin(), batch.end(), FileWatcher::Change{Kind::Rescan, {}}) != batch.end()) {
            EXPECT_EQ(batch.size(), 1u); // a rescan stands for everything else in its batch
        }
    }
}

TEST(FileWatcherTest, AnOverflowGivesOneRescanAndWatchingGoesOn) {
    testkit::TemporaryFolder root;
    Recorder recorder;
    FileWatcher watcher(root.path(), core::DispatchQueue::main(), recorder.handler());
    // Stands in for lost events without having to flood the system with real ones.
    watcher.simulateOverflowForTesting();
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return recorder.rescans() > 0; }, kTimeout));
    // One overflow gives one batch holding a single rescan, with nothing beside it.
    EXPECT_EQ(recorder.batches.size(), 1u);
    EXPECT_EQ(recorder.rescans(), 1);
    root.write("later.jpg", "x");
    EXPECT_TRUE(recorder.waitFor(Kind::Created, root / "later.jpg"));
}

TEST(FileWatcherTest, NothingIsDeliveredAfterTheWatcherGoes) {
    testkit::TemporaryFolder root;
    Recorder recorder;
    {
        FileWatcher watcher(root.path(), core::DispatchQueue::main(), recorder.handler());
        root.write("a.jpg", "x");
        ASSERT_TRUE(recorder.waitFor(Kind::Created, root / "a.jpg"));
        // The loop does not run again before the watcher is destroyed, so a batch for this
        // overflow can at most be waiting in the main queue.
        watcher.simulateOverflowForTesting(); // a batch that may already be queued when it goes
    }
    // Runs whatever was left in the queue. The count of 0 below means that such a batch is dropped
    // and not handed to the handler late.
    core::RunLoop::main().drainMain();
    root.write("b.jpg", "x");
    core::RunLoop::main().drainMain();
    EXPECT_EQ(recorder.rescans(), 0);
    EXPECT_FALSE(recorder.saw(Kind::Created, root / "b.jpg"));

    // A root that does not exist is reported through the state and does not throw.
    FileWatcher missing(root / "missing", core::DispatchQueue::main(), recorder.handler());
    EXPECT_FALSE(missing.isWatching());
}

} // namespace
