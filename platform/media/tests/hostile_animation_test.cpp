// Animation files from outside the app that pass the player's check and then cost the renderer what no
// check of ours can price (in the app's process they aborted it, hung it or held it for seconds): each is
// loaded and its first frame drawn, as a cover is, in a child process of its own, which must come back (the
// app keeps running) with a refusal or a picture, at a bounded cost to itself and within the worker's
// limits, and with no worker of its own left behind.
#include "HostileAnimations.h"

#include <media/AnimationPlayer.h>

#include "AnimationSession.h"

#include <gfx/Image.h>

#include <core/Logger.h>
#include <testkit/CallCost.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

constexpr int kSide = 256;
// The most a refused cover may cost in all, loaded and played at two sizes.
constexpr double kDearCoverSeconds = 2.0;

// Processes this one started that are still there, running or not yet reaped.
int childProcesses() {
    int count = 0;
    const pid_t self = ::getpid();
    DIR* folder = ::opendir("/proc");
    if (!folder)
        return -1;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(line.substr(close + 2));
        std::string state;
        long parent = 0;
        fields >> state >> parent;
        if (parent == self)
            ++count;
    }
    ::closedir(folder);
    return count;
}

double ownCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Outcome {
    std::string verdict;
    // CPU time of the calling process alone (its threads; not the processes it started).
    double callerSeconds{0};
    int childrenLeft{0};
};

// "drawn 1.23 0" → the verdict, the caller's CPU and the processes left.
Outcome parse(const std::string& answer) {
    Outcome outcome;
    std::istringstream in(answer);
    in >> outcome.verdict >> outcome.callerSeconds >> outcome.childrenLeft;
    return outcome;
}

// Loads the animation and draws its first frame, as a cover does; then lets go of it.
std::string loadAndDraw(const std::string& json) {
    const double before = ownCpuSeconds();
    std::string verdict = "refused";
    {
        auto player = media::AnimationPlayer::fromData(json);
        if (player && player->render(0, kSide, kSide))
            verdict = "drawn";
    }
    const double caller = ownCpuSeconds() - before;
    char answer[96];
    std::snprintf(answer, sizeof answer, "%s %.3f %d", verdict.c_str(), caller, childProcesses());
    return answer;
}

struct Row {
    const char* name;
    std::function<std::string()> make;
};

TEST(HostileAnimation, RefusedOrDrawnWithoutHarmToTheApp) {
    const std::vector<Row> rows = {
        {"repeater of 10^9 copies", [] { return hostile::repeater(1e9); }},
        {"precomps 10 times over 8 levels", [] { return hostile::precompFanOut(10, 8); }},
        {"precomps twice over 26 levels", [] { return hostile::precompFanOut(2, 26); }},
        {"precomps 10 times over 10 levels", [] { return hostile::precompFanOut(10, 10); }},
        {"dashes of 1e-4 along 32,000 units", [] { return hostile::tinyDashes(8000, 1e-4); }},
        {"2,000 layers of 100 masks", [] { return hostile::masks(2000, 100); }},
        {"an ellipse 10^9 wide", [] { return hostile::ellipse(1e9); }},
        {"a star of roundness 10^9", [] { return hostile::roundStar(1e9); }},
        {"20,000 rectangle and fill pairs", [] { return hostile::interleavedFills(20000); }},
        {"100,000 groups under one fill", [] { return hostile::overdrawnGroups(100000); }},
        {"an image behind a precomp", [] { return hostile::imageBehindPrecomp(12000); }},
    };
    testkit::CallLimits limits;
    // Ten times the most a row may cost: a load and a frame at the worker's limits.
    limits.wallSeconds = 120;
    // What the worker may spend on a row: its own CPU counts in the call's, the caller's own is bounded
    // apart.
    const double workerSeconds = media::AnimationSession::kLoadCpuSeconds +
                                 media::AnimationSession::kFrameCpuSeconds +
                                 media::AnimationSession::kFrameCpuSecondsPerPixel * kSide * kSide;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string json = row.make();
        // Past the check's size limit, a row would test the check, not the renderer.
        ASSERT_LE(json.size(), media::AnimationLimits{}.maxFileBytes);
        // What the first load of a process sets up (the worker program's pages, the renderer's tables) is
        // not the row's: the child loads and draws an ordinary animation first.
        const auto cost = testkit::measureCheapWork([] { loadAndDraw(samples::movingBox()); },
                                                    [&] { return loadAndDraw(json); }, limits);
        const Outcome outcome = parse(cost.answer);
        std::printf("%-36s %8.1f KB  %s  %s\n", row.name, double(json.size()) / 1024, cost.answer.c_str(),
                    cost.figures().c_str());
        EXPECT_TRUE(cost.returned) << cost.ending;
        if (!cost.returned)
            continue;
        EXPECT_TRUE(outcome.verdict == "refused" || outcome.verdict == "drawn") << cost.answer;
        EXPECT_EQ(outcome.childrenLeft, 0) << "a worker was left behind";
        // Sanitizer builds compare no cost (their instrumentation slows the caller, not the worker).
        if (testkit::callLimitsApply()) {
            // The file at the size limit is held twice, as it came and as the check wrote it, with room for
            // 96 MiB beyond (the largest row needs 16: +48 MB for 2 × 16 MiB).
            const std::uint64_t held = 2 * std::uint64_t(media::AnimationLimits{}.maxFileBytes);
            EXPECT_LE(cost.residentGrowth, held + (std::uint64_t(96) << 20)) << "the caller's own memory";
            testkit::CallCost caller = cost;
            caller.cpuSeconds = outcome.callerSeconds;
            EXPECT_TRUE(caller.withinSecondsHere(1.0)) << "the caller's own CPU time";
            // The rest is the worker's, which the kernel holds to its limits (checked once a second: one
            // more), however slow this side is.
            EXPECT_LE(cost.cpuSeconds - outcome.callerSeconds, workerSeconds + 1.0)
                << "past the worker's limits";
        }
    }
}

// A cover as the home screen plays it: its file opened, then 30 frames drawn at a size, and again at the
// next size, the refusal of either remembered for the file. "played", or "refused: <the log's reason>",
// with " (remembered)" when the file was refused again at once.
std::string playAsCover(const std::filesystem::path& file) {
    const testkit::TemporaryFolder logs;
    const auto log = logs / "log.txt";
    core::Logger::setStandardErrorEnabled(false);
    core::Logger::setLogFile(log);
    bool refused = false;
    for (const int side : {512, 1170}) {
        auto player = media::AnimationPlayer::fromFile(file);
        if (!player) {
            refused = true;
            continue;
        }
        for (int frame = 0; frame < 30 && player->refusal().empty(); ++frame)
            player->render(frame % player->frameCount(), side, side);
        refused = refused || !player->refusal().empty();
    }
    core::Logger::closeLogFile();
    if (!refused)
        return "played";
    std::ifstream lines(log);
    std::string line, reason;
    bool remembered = false;
    while (std::getline(lines, line)) {
        if (const auto at = line.find("animation refused"); at != std::string::npos && reason.empty())
            reason = line.substr(line.find("): ", at) + 3);
        remembered = remembered || line.find("was refused before; not tried again") != std::string::npos;
    }
    return "refused: " + reason + (remembered ? " (remembered)" : "");
}

// The dearest files: each passes the check and the first frame's limits, and cost seconds before the
// session priced its frames and its load against its yardstick (AnimationSession.h). Each is refused, its
// whole play costing little, the worker's CPU counted.
TEST(HostileAnimation, DearCoversRefusedWithinTheirBudget) {
    const std::vector<Row> rows = {
        {"an ellipse 10^9 wide", [] { return hostile::ellipse(1e9); }},
        {"a star of roundness 10^9", [] { return hostile::roundStar(1e9); }},
        {"repeater of 5,000 copies", [] { return hostile::repeater(5000, 40); }},
        {"2,000 overdrawing layers", [] { return hostile::overdrawingLayers(2000, 40); }},
        {"precomps 10 times over 10 levels", [] { return hostile::precompFanOut(10, 10); }},
        {"a crossed stroke of 2,000 points", [] { return hostile::crossedStroke(2000); }},
    };
    testkit::CallLimits limits;
    limits.wallSeconds = 120;
    const testkit::TemporaryFolder folder;
    int written = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = folder.write("cover_" + std::to_string(++written) + ".json", row.make());
        const auto cost = testkit::measureCheapWork([] { loadAndDraw(samples::movingBox()); },
                                                    [&] { return playAsCover(file); }, limits);
        std::printf("%-36s  %s  %s\n", row.name, cost.answer.c_str(), cost.figures().c_str());
        EXPECT_TRUE(cost.returned) << cost.ending;
        EXPECT_EQ(cost.answer.rfind("refused: ", 0), 0u) << cost.answer;
        EXPECT_GT(cost.answer.size(), std::string("refused:  (remembered)").size()) << "a refusal says why";
        EXPECT_TRUE(cost.answer.ends_with(" (remembered)")) << "the second size opens the file again";
        if (testkit::callLimitsApply()) {
            EXPECT_TRUE(cost.withinSecondsHere(kDearCoverSeconds))
                << "the whole play's CPU, the worker's too";
        }
    }
}

} // namespace
