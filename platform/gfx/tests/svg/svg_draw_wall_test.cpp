// Documents from outside the app are drawn in the sandboxed worker behind limits. Whatever the worker does
// (crash, compute or wait without end, take memory without end, answer short or wrong, end) comes back as
// a refusal with its reason, this process carries on, and no worker is left behind, nor one idle past its
// time. Stand-ins for the worker
// fail on purpose; the real one draws what the app's own path draws, from inside its sandbox.
#include "SvgBudget.h"
#include "SvgDrawWall.h"
#include "SvgModelReader.h"

#include "PixelBufferPool.h"

#include "support/CostlySvgs.h"
#include "support/SvgRowCost.h"

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/SvgDrawLog.h>

#include <testkit/ManualClockTest.h>
#include <testkit/MappedNames.h>
#include <testkit/UserNamespaces.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using gfx::codec::SvgDrawWall;
using Outcome = SvgDrawWall::Outcome;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::filesystem::path standIn() {
    return sandbox::WorkerPool::workerProgram().parent_path() / "worker_stand_in";
}

// Whether `pid` is gone: neither running nor waiting to be reaped by this process.
bool gone(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD && ::kill(pid, 0) < 0 && errno == ESRCH;
}

// The processes this one started that are still there, reaped or not.
std::vector<pid_t> children() {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid())
            found.push_back(pid_t(std::stoi(name)));
    }
    std::sort(found.begin(), found.end());
    return found;
}

const std::string kSquare = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)~"
                            R"~(<rect x="2" y="2" width="6" height="6" fill="#336699"/></svg>)~";

// Takes a drawn picture of `bytes` into `pixels`.
SvgDrawWall::Take keepIn(Bytes& pixels, std::size_t bytes) {
    return [&pixels, bytes](const sandbox::Output& picture) {
        pixels.assign(bytes, 0);
        return picture.read(pixels);
    };
}

// Limits the stand-ins reach quickly; an ordinary drawing is far inside them.
constexpr sandbox::Limits kTight{0.3, 3, 256ull << 20};

// The wall's program and limits replaced for one test.
class Replaced {
public:
    explicit Replaced(std::optional<SvgDrawWall::Replacement> program,
                      std::optional<sandbox::Limits> limits = std::nullopt) {
        SvgDrawWall::replaceProgramForTesting(std::move(program));
        SvgDrawWall::replaceLimitsForTesting(limits);
    }
    ~Replaced() {
        SvgDrawWall::replaceProgramForTesting(std::nullopt);
        SvgDrawWall::replaceLimitsForTesting(std::nullopt);
    }
    Replaced(const Replaced&) = delete;
    Replaced& operator=(const Replaced&) = delete;
};

gfx::ImageDecoder::Result drawn(const std::string& document, gfx::Size size) {
    return gfx::ImageDecoder::renderSvg(bytesOf(document), size, gfx::ImageDecoder::Options{});
}

TEST(SvgDrawWall, AFailedDrawingIsRefusedWithItsReasonAndLeavesNoProcess) {
    struct Row {
        const char* mode;
        sandbox::Limits limits;
        const char* refusal;
    };
    // Filling its address space takes the memory stand-in more than a fraction of a second.
    constexpr sandbox::Limits kRoomToAllocate{30, 30, 256ull << 20};
    const Row rows[] = {
        {"crash", kTight, "drawn at 64 × 48 pixels, its drawing ended unexpectedly"},
        {"short", kTight, "drawn at 64 × 48 pixels, its drawing ended unexpectedly"},
        {"loop", kTight, "drawn at 64 × 48 pixels, it took too long"},
        {"allocate", kRoomToAllocate, "drawn at 64 × 48 pixels, it needed too much memory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const Replaced replaced(SvgDrawWall::Replacement{standIn(), {row.mode}}, row.limits);
        ASSERT_EQ(children(), std::vector<pid_t>{});
        const auto result = drawn(kSquare, {64, 48});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, "undecodable");
        EXPECT_EQ(result.error().message, std::string("the SVG document is refused: ") + row.refusal);
        EXPECT_EQ(children(), std::vector<pid_t>{});
    }
}

TEST(SvgDrawWall, TheProcessThatDrewIsKeptForTheNextAndEndedWhenAsked) {
    const Replaced replaced(SvgDrawWall::Replacement{standIn(), {"draw"}}, kTight);
    const Bytes document = bytesOf(kSquare);
    Bytes pixels;
    const auto first = SvgDrawWall::draw(document, 8, 8, 8, 8, keepIn(pixels, 8 * 8 * 4));
    const auto second = SvgDrawWall::draw(document, 8, 8, 8, 8, keepIn(pixels, 8 * 8 * 4));
    ASSERT_EQ(first.outcome, Outcome::Done);
    ASSERT_EQ(second.outcome, Outcome::Done);
    EXPECT_EQ(first.pid, second.pid);
    EXPECT_FALSE(gone(first.pid));
    SvgDrawWall::endIdleProcesses();
    EXPECT_TRUE(gone(first.pid));
}

// The main run loop on a manual clock: the workers' idle time runs on it.
class IdleSvgDrawWall : public testkit::ManualClockTest {};

// The real worker that drew a large picture keeps its picture buffer mapped, as this process does, while it
// waits for the next drawing; once it has waited the idle time, it is ended and the buffer is gone from both.
// It warmed up the SVG kind alone: no other kind's threads run in it.
TEST_F(IdleSvgDrawWall, AnIdleWorkerAndItsPictureBufferGoAfterTheIdleTime) {
    SvgDrawWall::endIdleProcesses();
    ASSERT_EQ(children(), std::vector<pid_t>{});
    constexpr int kWidth = 1200, kHeight = 1000;
    static_assert(std::size_t(kWidth) * kHeight * 4 > sandbox::Worker::kAreaOutputBytes);
    Bytes pixels;
    const auto drawn = SvgDrawWall::draw(bytesOf(kSquare), kWidth, kHeight, kWidth, kHeight,
                                         keepIn(pixels, std::size_t(kWidth) * kHeight * 4));
    ASSERT_EQ(drawn.outcome, Outcome::Done);
    EXPECT_EQ(pixels[(std::size_t(500) * kWidth + 500) * 4 + 3], 0xff);
    EXPECT_EQ(testkit::mappingsNamed("memfd:worker-kept"), 1);
    EXPECT_EQ(testkit::mappingsNamed("memfd:worker-kept", drawn.pid), 1);
    const auto tasks = std::filesystem::path("/proc") / std::to_string(drawn.pid) / "task";
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(tasks), std::filesystem::directory_iterator()), 1);

    advance(sandbox::WorkerPool::kIdleSeconds - 1);
    EXPECT_EQ(children(), std::vector<pid_t>{drawn.pid});
    EXPECT_EQ(testkit::mappingsNamed("memfd:worker-kept"), 1);
    advance(1);
    // Ended and reaped on a global queue.
    EXPECT_TRUE(runUntil([&] { return testkit::mappingsNamed("memfd:worker-") == 0 && gone(drawn.pid); }));
    EXPECT_EQ(children(), std::vector<pid_t>{});
}

// Processes started ahead wait idle, as many as are kept, and the next drawings use them; they are ended and
// reaped as any idle one, and one started for a program since replaced is not kept.
TEST(SvgDrawWall, ProcessesStartedAheadDrawTheNextDrawingsAndAreReaped) {
    const Replaced replaced(SvgDrawWall::Replacement{standIn(), {"draw"}}, kTight);
    ASSERT_EQ(children(), std::vector<pid_t>{});
    std::vector<pid_t> ahead;
    for (std::size_t i = 0; i < SvgDrawWall::kIdleProcesses; ++i) {
        ahead.push_back(SvgDrawWall::startAhead());
        ASSERT_NE(ahead.back(), 0);
    }
    std::sort(ahead.begin(), ahead.end());
    EXPECT_EQ(children(), ahead);
    // As many wait as are kept: no other is started.
    EXPECT_EQ(SvgDrawWall::startAhead(), 0);
    EXPECT_EQ(children(), ahead);
    for (int drawing = 0; drawing < 3; ++drawing) {
        Bytes pixels;
        const auto result = SvgDrawWall::draw(bytesOf(kSquare), 8, 8, 8, 8, keepIn(pixels, 8 * 8 * 4));
        EXPECT_EQ(result.outcome, Outcome::Done);
        EXPECT_TRUE(std::ranges::find(ahead, result.pid) != ahead.end()) << result.pid;
        EXPECT_EQ(pixels[0], 0x30);
    }
    EXPECT_EQ(children(), ahead);
    SvgDrawWall::endIdleProcesses();
    for (const pid_t pid : ahead)
        EXPECT_TRUE(gone(pid)) << pid;

    const pid_t before = SvgDrawWall::startAhead();
    ASSERT_NE(before, 0);
    SvgDrawWall::replaceProgramForTesting(SvgDrawWall::Replacement{standIn(), {"echo"}});
    EXPECT_TRUE(gone(before));
    EXPECT_EQ(children(), std::vector<pid_t>{});
}

// The app's way in: the processes start on a background thread, and the next drawing uses one of them
// rather than starting another.
TEST(SvgDrawWall, PreparedDrawingProcessesAreUsedByTheNextDrawing) {
    const Replaced replaced(SvgDrawWall::Replacement{standIn(), {"draw"}}, kTight);
    ASSERT_EQ(children(), std::vector<pid_t>{});
    gfx::ImageDecoder::prepareSvgDrawing();
    // Waits for the background starts (not a verdict on their speed).
    std::vector<pid_t> started;
    for (int tries = 0; tries < 6000 && started.size() < SvgDrawWall::kIdleProcesses; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        started = children();
    }
    ASSERT_EQ(started.size(), SvgDrawWall::kIdleProcesses);
    ASSERT_TRUE(drawn(kSquare, {16, 16}));
    EXPECT_EQ(children(), started);
    SvgDrawWall::endIdleProcesses();
    for (const pid_t pid : started)
        EXPECT_TRUE(gone(pid)) << pid;
}

// The sizes of the worker buffers this process maps (a drawing worker's picture buffer, each).
std::vector<std::size_t> keptBuffersMapped() {
    std::vector<std::size_t> sizes;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("memfd:worker-kept") == std::string::npos)
            continue;
        std::size_t dash = 0;
        const std::uint64_t start = std::stoull(line, &dash, 16);
        const std::uint64_t end = std::stoull(line.substr(dash + 1), nullptr, 16);
        sizes.push_back(std::size_t(end - start));
    }
    return sizes;
}

std::size_t pictureBytes(gfx::Size size) {
    return std::size_t(size.width) * std::size_t(size.height) * 4;
}

// An icon is drawn in the area the worker keeps from one drawing to the next, and read here into a buffer
// that may have held an earlier picture of its size (large pixel buffers are kept for reuse); a larger
// picture is drawn in the picture buffer the worker keeps (the same, or made again larger) and read the same
// way; a picture larger still is drawn in a file of its own, whose pages the image takes. Every byte comes
// from the drawing, so a mostly transparent picture after an opaque one shows nothing of it.
TEST(SvgDrawWall, APictureShowsNothingOfThePictureBeforeIt) {
    const std::string opaque = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)~"
                               R"~(<rect width="10" height="10" fill="#c03"/></svg>)~";
    const std::string corner = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)~"
                               R"~(<rect width="1" height="1" fill="#0c3"/></svg>)~";
    gfx::ImageDecoder::Options fromApp;
    fromApp.allowSvg = true;
    fromApp.svgFromApp = true;
    struct Row {
        gfx::Size before;
        gfx::Size after;
    };
    const Row rows[] = {
        {{1000, 1000}, {1000, 1000}},
        {{1000, 1000}, {300, 200}},
        {{700, 400}, {700, 400}},
        // Past the area: into the worker's picture buffer, kept for the next.
        {{1500, 1500}, {1500, 1500}},
        {{1500, 1500}, {1200, 1000}},
        // The buffer is made again for the larger picture, in place of the smaller one.
        {{1200, 1000}, {1500, 1500}},
        {{1000, 1000}, {1500, 1500}},
        // Past what a picture buffer holds: a file of the drawing's own, whose pages become the image's.
        {{4200, 4100}, {4200, 4100}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(int(row.before.width)) + " then " + std::to_string(int(row.after.width)));
        SvgDrawWall::endIdleProcesses();
        ASSERT_TRUE(keptBuffersMapped().empty());
        // Dropped at once: its buffer goes back for reuse.
        ASSERT_TRUE(drawn(opaque, row.before));
        const pid_t drew = children().at(0);
        const std::uint64_t reusedBefore = gfx::PixelBufferPool::shared().reused();
        const auto walled = drawn(corner, row.after);
        ASSERT_TRUE(walled) << walled.error().message;
        // The same drawing process, and here the buffer the opaque picture had: the cases this test is about.
        EXPECT_EQ(children(), std::vector<pid_t>{drew});
        const bool inTheArea = pictureBytes(row.after) <= sandbox::Worker::kAreaOutputBytes;
        const bool kept = !inTheArea && pictureBytes(row.after) <= SvgDrawWall::kMaxKeptPictureBytes;
        if (row.before == row.after && !kept) {
            EXPECT_EQ(gfx::PixelBufferPool::shared().reused() > reusedBefore, inTheArea);
        }
        // One picture buffer, of the largest picture drawn into one; none for pictures elsewhere.
        std::vector<std::size_t> expected;
        for (const gfx::Size size : {row.before, row.after}) {
            const std::size_t bytes = pictureBytes(size);
            if (bytes > sandbox::Worker::kAreaOutputBytes && bytes <= SvgDrawWall::kMaxKeptPictureBytes)
                expected = {std::max(expected.empty() ? 0 : expected.front(), (bytes + 4095) / 4096 * 4096)};
        }
        EXPECT_EQ(keptBuffersMapped(), expected);
        const auto own = gfx::ImageDecoder::renderSvg(bytesOf(corner), row.after, fromApp);
        ASSERT_TRUE(own);
        EXPECT_TRUE(std::ranges::equal((*own)->pixels(), (*walled)->pixels()));
    }
    SvgDrawWall::endIdleProcesses();
    EXPECT_TRUE(keptBuffersMapped().empty());
}

// The natural size the shape menu takes from the shape model, without drawing, is the size a drawing at the
// natural size has: over the built-in shapes and documents whose size is fractional, stated by the view box
// alone, at another scale or brought to a target; and what a drawing refuses, it refuses alike.
TEST(SvgDrawWall, TheSizeFromTheModelIsTheSizeDrawn) {
    struct Row {
        std::string name;
        std::string document;
        double scale;
        std::optional<gfx::Size> target;
    };
    std::vector<Row> rows;
    const auto folder = std::filesystem::path(GFX_TEST_FIXTURES) / "../../../../app/resources/Shape/Basic";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        rows.push_back({entry.path().filename().string(),
                        std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
                        1, std::nullopt});
    }
    ASSERT_EQ(rows.size(), 32u);
    const std::string fractional = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="24.5" height="10.2">)~"
                                   R"~(<rect width="20" height="10" fill="#000"/></svg>)~";
    const std::string viewBoxOnly = R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 33.3 12">)~"
                                    R"~(<circle cx="6" cy="6" r="5"/></svg>)~";
    rows.push_back({"fractional", fractional, 1, std::nullopt});
    rows.push_back({"view box only", viewBoxOnly, 1, std::nullopt});
    rows.push_back({"fractional at scale 3", fractional, 3, std::nullopt});
    rows.push_back({"view box only to a target", viewBoxOnly, 1, gfx::Size{200, 200}});
    rows.push_back({"too many pixels",
                    R"~(<svg xmlns="http://www.w3.org/2000/svg" width="9000" height="9000">)~"
                    R"~(<rect width="1" height="1"/></svg>)~",
                    1, std::nullopt});
    rows.push_back({"refused by the model", "<!DOCTYPE svg>" + fractional, 1, std::nullopt});
    int refused = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gfx::ImageDecoder::Options options;
        options.allowSvg = true;
        options.scale = row.scale;
        options.targetPixelSize = row.target;
        const auto size = gfx::ImageDecoder::svgSize(bytesOf(row.document), options);
        const auto decoded = gfx::ImageDecoder::decode(bytesOf(row.document), options);
        ASSERT_EQ(bool(size), bool(decoded));
        if (!decoded) {
            ++refused;
            EXPECT_EQ(size.error().code, decoded.error().code);
            EXPECT_EQ(size.error().message, decoded.error().message);
            continue;
        }
        EXPECT_EQ(*size, (*decoded)->size());
    }
    EXPECT_EQ(refused, 2);
}

TEST(SvgDrawWall, AMissingProgramRefusesAndNothingIsDrawnInProcess) {
    const Replaced replaced(
        SvgDrawWall::Replacement{standIn().parent_path() / "no-such-drawing-program", {}});
    const auto result = drawn(kSquare, {10, 10});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "the SVG document is refused: the drawing program is missing");
}

// The seam's library input is what the worker is handed, byte for byte.
TEST(SvgDrawWall, TheSeamShowsWhatTheWorkerReads) {
    const Replaced replaced(SvgDrawWall::Replacement{standIn(), {"echo"}});
    std::mutex mutex;
    Bytes reported;
    gfx::SvgDrawLog::setObserver([&](const gfx::SvgDrawLog::Event& event) {
        const std::lock_guard lock(mutex);
        if (event.step == gfx::SvgDrawLog::Step::Load)
            reported.assign(event.libraryInput.begin(), event.libraryInput.end());
    });
    const auto result = drawn(kSquare, {100, 100});
    gfx::SvgDrawLog::setObserver({});
    ASSERT_TRUE(result);
    const auto pixels = (*result)->pixels();
    ASSERT_FALSE(reported.empty());
    ASSERT_GE(pixels.size(), reported.size());
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + std::ptrdiff_t(reported.size())), reported);
    // What the model wrote, not the document as it came.
    EXPECT_NE(reported, bytesOf(kSquare));
}

// The real worker draws what the app's own path draws, pixel for pixel, at every size.
TEST(SvgDrawWall, TheWorkerDrawsWhatTheAppsOwnPathDraws) {
    const std::string document =
        R"~(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30" viewBox="0 0 40 30">)~"
        R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)~"
        R"~(</linearGradient><clipPath id="c"><circle cx="20" cy="15" r="12"/></clipPath></defs>)~"
        R"~(<rect width="40" height="30" fill="url(#g)" clip-path="url(#c)"/>)~"
        R"~(<path d="M2 2 C10 28 30 -10 38 28" fill="none" stroke="#0a0" stroke-width="2" opacity="0.5"/></svg>)~";
    for (const gfx::Size size : {gfx::Size{40, 30}, gfx::Size{123, 77}, gfx::Size{1000, 750}}) {
        SCOPED_TRACE(size.width);
        gfx::ImageDecoder::Options fromApp;
        fromApp.allowSvg = true;
        fromApp.svgFromApp = true;
        const auto own = gfx::ImageDecoder::renderSvg(bytesOf(document), size, fromApp);
        const auto walled = drawn(document, size);
        ASSERT_TRUE(own);
        ASSERT_TRUE(walled) << walled.error().message;
        EXPECT_EQ((*own)->pixelWidth(), (*walled)->pixelWidth());
        EXPECT_EQ((*own)->pixelHeight(), (*walled)->pixelHeight());
        EXPECT_TRUE(std::ranges::equal((*own)->pixels(), (*walled)->pixels()));
    }
}

// The value of the field `name` ("NoNewPrivs") in /proc/<pid>/status.
std::string statusField(pid_t pid, const std::string& name) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", name.size() + 1));
    }
    return {};
}

// The hard limit of the line `name` ("Max cpu time") in /proc/<pid>/limits.
std::string hardLimit(pid_t pid, const std::string& name) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(name, 0) == 0) {
            // "Limit" is 26 characters wide, "Soft Limit" 21, then "Hard Limit".
            std::istringstream hard(line.substr(47));
            std::string value;
            hard >> value;
            return value;
        }
    }
    return {};
}

std::string namespaceOf(const std::string& process, const char* kind) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + process + "/ns/" + kind, error).string();
}

// The real worker, kept idle between drawings, is in its sandbox: no new privileges, its filter, hard limits
// under the soft ones each drawing gets, and, where the kernel lets this user make them, user and network
// namespaces of its own. It goes on drawing in there.
TEST(SvgDrawWall, TheWorkerWaitsForItsNextDrawingInItsSandbox) {
    SvgDrawWall::endIdleProcesses();
    ASSERT_EQ(children(), std::vector<pid_t>{});
    ASSERT_TRUE(drawn(kSquare, {32, 32}));
    const std::vector<pid_t> kept = children();
    ASSERT_EQ(kept.size(), 1u);
    const pid_t worker = kept[0];
    EXPECT_EQ(statusField(worker, "NoNewPrivs"), "1");
    EXPECT_EQ(statusField(worker, "Seccomp"), "2");
    for (const char* limit : {"Max cpu time", "Max address space"}) {
        const std::string hard = hardLimit(worker, limit);
        EXPECT_FALSE(hard.empty()) << limit;
        EXPECT_NE(hard, "unlimited") << limit;
    }
    EXPECT_EQ(hardLimit(worker, "Max core file size"), "0");
    if (const auto refusal = testkit::userNamespacesRefusal()) {
        std::cout << "[ skipped ] the worker's own namespaces: " << *refusal << std::endl;
    } else {
        for (const char* kind : {"user", "net"}) {
            EXPECT_FALSE(namespaceOf(std::to_string(worker), kind).empty()) << kind;
            EXPECT_NE(namespaceOf(std::to_string(worker), kind), namespaceOf("self", kind)) << kind;
        }
    }
    const auto again = drawn(kSquare, {32, 32});
    ASSERT_TRUE(again);
    EXPECT_EQ(children(), kept);
    SvgDrawWall::endIdleProcesses();
}

// A document the budget admits can still cost more than a drawing process may spend: the wall refuses it and
// says so. Its CPU limit is lowered here far under what this document costs at 12 MP (the budget puts it near
// its limit), so the row keeps its meaning whatever the budget comes to admit; the same document within the
// wall's own limits is drawn.
// The CPU a drawing may take follows its size, as the budget sizes it on the costliest documents it admits;
// a drawing that computes without end is refused as taking too long, under the limit of its size, which
// the kernel holds the worker to (in whole seconds past what it had used when the drawing began, and one
// more in case this side is slow to look).
TEST(SvgDrawWall, ADrawingIsHeldToTheCpuLimitOfItsSize) {
    for (const auto& [width, height] : {std::pair{100, 100}, std::pair{512, 512}, std::pair{8000, 8000}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        EXPECT_DOUBLE_EQ(SvgDrawWall::limitsFor(kSquare.size(), width, height).cpuSeconds,
                         gfx::codec::SvgBudget::cpuSecondsFor(std::uint64_t(width), std::uint64_t(height)));
    }
    EXPECT_LT(gfx::codec::SvgBudget::cpuSecondsFor(100, 100),
              gfx::codec::SvgBudget::cpuSecondsFor(8000, 8000));
    // The wall's own limits: only its program is replaced, by one that computes without end.
    const Replaced replaced(SvgDrawWall::Replacement{standIn(), {"loop"}});
    ASSERT_EQ(children(), std::vector<pid_t>{});
    // The soft CPU limit of the looping worker, read while it loops.
    std::optional<long> kernelLimit;
    std::atomic<bool> drawing{true};
    std::thread watcher([&] {
        while (drawing && !kernelLimit) {
            for (const pid_t pid : children()) {
                std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
                for (std::string line; std::getline(limits, line);) {
                    if (!line.starts_with("Max cpu time"))
                        continue;
                    std::istringstream values(line.substr(std::string_view("Max cpu time").size()));
                    std::string soft;
                    values >> soft;
                    if (soft != "unlimited")
                        kernelLimit = std::stol(soft);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto result = drawn(kSquare, {100, 100});
    drawing = false;
    watcher.join();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message,
              "the SVG document is refused: drawn at 100 × 100 pixels, it took too long");
    EXPECT_EQ(children(), std::vector<pid_t>{});
    // The stand-in had used a few milliseconds when the drawing began.
    ASSERT_TRUE(kernelLimit);
    const double limit = gfx::codec::SvgBudget::cpuSecondsFor(100, 100);
    EXPECT_GE(*kernelLimit, long(std::ceil(limit)) + 1);
    EXPECT_LE(*kernelLimit, long(std::ceil(limit + 1)) + 1);
}

TEST(SvgDrawWall, AnAdmittedDocumentDearerThanTheWallAllowsIsRefusedByTheWall) {
    const Bytes data = bytesOf(costlysvg::gradientsAndOpacity());
    const auto reading = gfx::codec::SvgModelReader::read(data);
    ASSERT_TRUE(reading.model);
    ASSERT_EQ(gfx::codec::SvgBudget::refusalAt(*reading.model, 4000, 3000), std::nullopt);
    auto call = [&] { return svgrowcost::answerOf(drawn(costlysvg::gradientsAndOpacity(), {4000, 3000})); };

    auto limits = SvgDrawWall::limitsFor(data.size(), 4000, 3000);
    limits.cpuSeconds = 0.005;
    const Replaced replaced(std::nullopt, limits);
    const testkit::CallCost refused = svgrowcost::measureRow(
        "gradients and opacity, admitted, dearer than the wall allows", "4000 x 3000 mask", data.size(),
        "drawn at 4000 × 3000 pixels, it took too long", 0, call);
    if (refused.returned && testkit::callLimitsApply()) {
        EXPECT_LE(refused.cpuSeconds, 1.0) << refused.figures();
    }

    SvgDrawWall::replaceLimitsForTesting(std::nullopt);
    const testkit::CallCost drawnCost =
        svgrowcost::measureRow("gradients and opacity, within the wall's limits", "4000 x 3000 mask",
                               data.size(), "image", 4000ull * 3000 * 4, call);
    if (drawnCost.returned && testkit::callLimitsApply()) {
        // As the hostile tables hold a shape of a few elements: a few times the filling of its picture.
        EXPECT_LE(drawnCost.relativeCpu(), 8.0) << drawnCost.figures();
    }
}

} // namespace
