// One worker behind its limits: whatever it does (crash, compute or wait without end, take memory without
// end, answer short, wrong or without its hello, say it is not confined, end) comes back as an outcome, and
// the worker is ended and reaped; a worker that behaves serves one request after another, through the
// exchange area, files of a request's own or buffers kept for a session, and holds nothing of this process
// but them and its socket. The stand-in for the worker fails or answers on purpose.
#include <sandbox/SharedInput.h>
#include <sandbox/SharedPages.h>
#include <sandbox/Worker.h>
#include <sandbox/WorkerPool.h>

#include <core/Logger.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using sandbox::Outcome;
using sandbox::Worker;
using Bytes = std::vector<std::uint8_t>;

std::filesystem::path standIn() {
    return sandbox::WorkerPool::workerProgram().parent_path() / "worker_stand_in";
}

// Whether `pid` is gone: neither running nor waiting to be reaped by this process.
bool gone(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD && ::kill(pid, 0) < 0 && errno == ESRCH;
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Limits the stand-ins reach quickly; an ordinary request is far inside them.
constexpr sandbox::Limits kTight{0.3, 3, 256ull << 20};
constexpr sandbox::Ceilings kCeilings{600, 1ull << 30};

const Bytes kDocument = bytesOf("<svg/> as the stand-in reads it");

// A request of `kDocument` for an output of `bytes`.
Worker::Request requestFor(std::size_t bytes, const sandbox::Limits& limits = kTight) {
    Worker::Request request;
    request.input = kDocument;
    request.outputBytes = bytes;
    request.limits = limits;
    return request;
}

// Takes an output into `bytes`.
Worker::Take keepIn(Bytes& bytes) {
    return [&bytes](const sandbox::Output& output) {
        bytes.assign(output.size(), 0);
        return output.read(bytes);
    };
}

TEST(Worker, EveryFailureInsideIsAnOutcomeAndTheWorkerIsReaped) {
    struct Row {
        const char* mode;
        sandbox::Limits limits;
        Outcome expected;
    };
    const Row rows[] = {
        {"crash", kTight, Outcome::EndedUnexpectedly},
        {"exit", kTight, Outcome::EndedUnexpectedly},
        {"short", kTight, Outcome::EndedUnexpectedly},
        {"wrong-size", kTight, Outcome::EndedUnexpectedly},
        {"wrong-serial", kTight, Outcome::EndedUnexpectedly},
        // The hello it owes before its first answer is missing, or says its sandbox did not hold.
        {"no-hello", kTight, Outcome::EndedUnexpectedly},
        {"unconfined", kTight, Outcome::EndedUnexpectedly},
        {"loop", kTight, Outcome::TookTooLong},
        // Waiting costs no CPU: the clock on the wall ends it.
        {"hang", {30, 0.3, 256ull << 20}, Outcome::TookTooLong},
        {"allocate", {30, 30, 256ull << 20}, Outcome::NeededTooMuchMemory},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        auto worker = Worker::start(standIn(), {row.mode}, kCeilings);
        ASSERT_TRUE(worker);
        const pid_t pid = worker->pid();
        bool taken = false;
        const Worker::Reply reply = worker->call(requestFor(64 * 48 * 4, row.limits), [&](const auto&) {
            taken = true;
            return true;
        });
        EXPECT_EQ(reply.outcome, row.expected);
        EXPECT_FALSE(taken);
        EXPECT_FALSE(worker->usable());
        EXPECT_TRUE(gone(pid)) << "worker " << pid << " is left behind";
    }
}

// A small input and output go through the area the worker shares with this process, a larger output
// through files of the request's own; either way the worker holds nothing of this process's but them and its
// socket.
TEST(Worker, AWorkerServesOneRequestAfterAnotherAndHoldsOnlyItsSocket) {
    // A descriptor this process leaves open across exec must not reach the worker.
    int leaked[2];
    ASSERT_EQ(::pipe(leaked), 0);
    auto counting = Worker::start(standIn(), {"descriptors"}, kCeilings);
    ASSERT_TRUE(counting);
    // Its socket, /dev/null twice, and what the request carried: the area (the first request; after that it
    // is only mapped), or the request's input and output (an output larger than the area holds).
    for (const auto& [side, held] : {std::pair{4, 4}, std::pair{1100, 5}, std::pair{4, 3}}) {
        Bytes counted;
        EXPECT_EQ(counting->call(requestFor(std::size_t(side) * side * 4), keepIn(counted)).outcome,
                  Outcome::Done);
        ASSERT_EQ(counted.size(), std::size_t(side) * side * 4);
        EXPECT_EQ(counted[0], held) << side << " × " << side;
    }
    ::close(leaked[0]);
    ::close(leaked[1]);

    auto worker = Worker::start(standIn(), {"draw"}, kCeilings);
    ASSERT_TRUE(worker);
    const pid_t pid = worker->pid();
    for (const auto& [width, height] : {std::pair{3, 2}, std::pair{640, 480}, std::pair{1100, 1000},
                                        std::pair{1024, 1024}, std::pair{1, 1}}) {
        Bytes pixels;
        EXPECT_EQ(worker->call(requestFor(std::size_t(width) * height * 4), keepIn(pixels)).outcome,
                  Outcome::Done);
        ASSERT_EQ(pixels.size(), std::size_t(width) * height * 4);
        EXPECT_EQ(pixels[0], 0x30);
        EXPECT_EQ(pixels[pixels.size() - 2], 0x10);
        EXPECT_TRUE(worker->usable());
    }
    worker.reset();
    EXPECT_TRUE(gone(pid));
}

// What this process shares with a worker cannot be made smaller under it (reading a mapped area past its
// end would end this process): a worker that tries answers with an output that is read whole, through the
// area (a small one) or through the request's files (a larger one).
TEST(Worker, WhatIsSharedCannotBeShrunkUnderThisProcess) {
    auto worker = Worker::start(standIn(), {"shrink"}, kCeilings);
    ASSERT_TRUE(worker);
    const pid_t pid = worker->pid();
    for (const int side : {64, 64, 1100}) {
        Bytes pixels;
        EXPECT_EQ(worker->call(requestFor(std::size_t(side) * side * 4), keepIn(pixels)).outcome,
                  Outcome::Done)
            << side << " × " << side;
        EXPECT_EQ(pixels.size(), std::size_t(side) * side * 4);
    }
    EXPECT_TRUE(worker->usable());
    worker.reset();
    EXPECT_TRUE(gone(pid));
}

// The kind's parameters reach the worker as they were sent and its answer's come back; an output whose
// size only the worker learns comes back at the size it says, within the room given, and one that says
// more than the room, or less than an exact output's size, ends the worker.
TEST(Worker, ParametersAndOutputsOfTheWorkersSizeComeBackAsTheWorkerAnswers) {
    auto worker = Worker::start(standIn(), {"prefix"}, kCeilings);
    ASSERT_TRUE(worker);
    const Bytes parameters = bytesOf("frame 12 of 90");
    struct Row {
        const char* name;
        std::size_t room;
        bool exact;
        std::optional<std::size_t> taken;
    };
    const Row rows[] = {
        {"exactly its room", kDocument.size(), true, kDocument.size()},
        {"within a room of the area", 4096, false, kDocument.size()},
        // 6 MB: more than the area holds, so the request has files of its own.
        {"within a room of its own file", std::size_t(6) << 20, false, kDocument.size()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Worker::Request request = requestFor(row.room);
        request.parameters = parameters;
        request.exactOutput = row.exact;
        Bytes output;
        const Worker::Reply reply = worker->call(request, keepIn(output));
        ASSERT_EQ(reply.outcome, Outcome::Done);
        EXPECT_EQ(reply.parameters, parameters);
        EXPECT_EQ(output, kDocument);
    }
    // The stand-in answers its input's size: less than an exact room.
    Worker::Request exact = requestFor(4096);
    EXPECT_EQ(worker->call(exact, {}).outcome, Outcome::EndedUnexpectedly);
    EXPECT_FALSE(worker->usable());

    auto overflowing = Worker::start(standIn(), {"wrong-size"}, kCeilings);
    ASSERT_TRUE(overflowing);
    Worker::Request loose = requestFor(4096);
    loose.exactOutput = false;
    EXPECT_EQ(overflowing->call(loose, {}).outcome, Outcome::EndedUnexpectedly);
}

// A session's buffers are kept mapped on both sides from one request to the next: each request's output is
// where the worker wrote it, in the buffer it named, read in place here, and the buffers are handed over
// once.
TEST(Worker, KeptBuffersHoldEachOutputInPlaceAndAreHandedOverOnce) {
    auto worker = Worker::start(standIn(), {"echo"}, kCeilings);
    ASSERT_TRUE(worker);
    const auto first = worker->keepBuffer(1 << 16);
    const auto second = worker->keepBuffer(1 << 16);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const auto& [buffer, text] :
         {std::pair{*first, std::string("frame 1")}, std::pair{*second, std::string("frame 2")}}) {
        Worker::Request request;
        const Bytes input = bytesOf(text);
        request.input = input;
        request.outputBytes = input.size();
        request.outputBuffer = buffer;
        request.limits = kTight;
        std::span<const std::uint8_t> mapped;
        ASSERT_EQ(worker
                      ->call(request,
                             [&](const sandbox::Output& output) {
                                 mapped = output.mapped();
                                 return true;
                             })
                      .outcome,
                  Outcome::Done);
        const std::span<std::uint8_t> kept = worker->keptBuffer(buffer);
        EXPECT_EQ(mapped.data(), kept.data());
        EXPECT_TRUE(std::equal(input.begin(), input.end(), kept.begin()));
    }
    // Both frames stay where they were drawn.
    EXPECT_EQ(worker->keptBuffer(*first)[6], '1');
    EXPECT_EQ(worker->keptBuffer(*second)[6], '2');
    // A buffer that is not kept, or an output larger than its buffer, is not sent.
    Worker::Request unknown = requestFor(16);
    unknown.outputBuffer = Worker::kMaxKeptBuffers;
    EXPECT_EQ(worker->call(unknown, {}).outcome, Outcome::EndedUnexpectedly);
    Worker::Request tooLarge = requestFor((1 << 16) + 1);
    tooLarge.outputBuffer = *first;
    EXPECT_EQ(worker->call(tooLarge, {}).outcome, Outcome::EndedUnexpectedly);
    EXPECT_TRUE(worker->usable());
    // Kept again larger at its number, in place of the first: the worker writes into the new one.
    ASSERT_EQ(worker->keepBuffer(1 << 17, *first), first);
    ASSERT_EQ(worker->keptBuffer(*first).size(), std::size_t(1) << 17);
    const Bytes larger(std::size_t(1 << 16) + 100, 'L');
    Worker::Request again;
    again.input = larger;
    again.outputBytes = larger.size();
    again.outputBuffer = *first;
    again.limits = kTight;
    ASSERT_EQ(worker->call(again, {}).outcome, Outcome::Done);
    EXPECT_TRUE(std::ranges::equal(larger, worker->keptBuffer(*first).first(larger.size())));
    EXPECT_EQ(worker->keptBuffer(*second)[6], '2');
    EXPECT_FALSE(worker->keepBuffer(16, 0));
    EXPECT_FALSE(worker->keepBuffer(16, Worker::kMaxKeptBuffers + 1));

    auto counting = Worker::start(standIn(), {"descriptors"}, kCeilings);
    ASSERT_TRUE(counting);
    const auto buffer = counting->keepBuffer(4096);
    ASSERT_TRUE(buffer);
    // The socket, /dev/null twice, the area (the input) and the kept buffer; then only the three.
    for (const int held : {5, 3}) {
        Worker::Request request = requestFor(16);
        request.outputBuffer = *buffer;
        ASSERT_EQ(counting->call(request, {}).outcome, Outcome::Done);
        EXPECT_EQ(counting->keptBuffer(*buffer)[0], held);
    }
}

// An input made once is read whole by every request that names it, of one worker or several, its output
// still through the exchange area; a worker that tries to shrink it cannot, so the next reads it whole too.
// It is made from parts, as a font trial makes it from two fonts, and holds them in order.
TEST(Worker, AnInputMadeOnceIsReadByEveryRequestThatNamesIt) {
    Bytes font(std::size_t(3) << 20);
    for (std::size_t i = 0; i < font.size(); ++i)
        font[i] = std::uint8_t(i * 7 + i / 4096);
    const std::span<const std::uint8_t> whole(font);
    const std::span<const std::uint8_t> parts[] = {whole.first(1'000'003), {}, whole.subspan(1'000'003)};
    const auto input = sandbox::SharedInput::joined(parts);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->size(), font.size());
    EXPECT_FALSE(sandbox::SharedInput::make({}));
    const std::span<const std::uint8_t> empty[] = {{}, {}};
    EXPECT_FALSE(sandbox::SharedInput::joined(empty));

    const auto requestOf = [&](std::size_t room) {
        Worker::Request request;
        request.sharedInput = input;
        request.outputBytes = room;
        request.limits = kTight;
        return request;
    };
    auto shrinking = Worker::start(standIn(), {"shrink"}, kCeilings);
    ASSERT_TRUE(shrinking);
    EXPECT_EQ(shrinking->call(requestOf(16), {}).outcome, Outcome::Done);
    for (int worker = 0; worker < 2; ++worker) {
        auto echoing = Worker::start(standIn(), {"echo"}, kCeilings);
        ASSERT_TRUE(echoing);
        for (int request = 0; request < 2; ++request) {
            Bytes echoed;
            std::span<const std::uint8_t> mapped;
            ASSERT_EQ(echoing
                          ->call(requestOf(font.size()),
                                 [&](const sandbox::Output& output) {
                                     mapped = output.mapped();
                                     echoed.assign(output.size(), 0);
                                     return output.read(echoed);
                                 })
                          .outcome,
                      Outcome::Done);
            EXPECT_TRUE(echoed == font) << "worker " << worker << ", request " << request;
            // The output came through the area, mapped here for the worker's life.
            EXPECT_FALSE(mapped.empty());
        }
    }
    // The socket, /dev/null twice, the input's file and the area (handed with the first request); then the
    // input's file alone.
    auto counting = Worker::start(standIn(), {"descriptors"}, kCeilings);
    ASSERT_TRUE(counting);
    for (const int held : {5, 4}) {
        Bytes counted;
        ASSERT_EQ(counting->call(requestOf(16), keepIn(counted)).outcome, Outcome::Done);
        ASSERT_FALSE(counted.empty());
        EXPECT_EQ(counted[0], held);
    }
}

// A large output's pages can be taken without a copy, sealed so that nobody writes them again: only once the
// worker let go of its mapping of them (one that keeps it is refused, and the output is read instead), and
// never an output in the exchange area or a kept buffer, which later requests write over.
TEST(Worker, AnOutputsPagesAreTakenSealedOnceTheWorkerLetsGoOfThem) {
    constexpr std::size_t kLarge = std::size_t(6) << 20;
    struct Row {
        const char* mode;
        std::size_t bytes;
        bool taken;
        std::uint8_t first;
    };
    const Row rows[] = {
        {"draw", kLarge, true, 0x30},
        {"draw", 4096, false, 0x30},
        {"linger", kLarge, false, 0x5a},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mode) + " " + std::to_string(row.bytes));
        auto worker = Worker::start(standIn(), {row.mode}, kCeilings);
        ASSERT_TRUE(worker);
        std::shared_ptr<const sandbox::SharedPages> pages;
        std::shared_ptr<const sandbox::SharedPages> again;
        Bytes read;
        ASSERT_EQ(worker
                      ->call(requestFor(row.bytes),
                             [&](const sandbox::Output& output) {
                                 pages = output.takePages();
                                 // Taken once: the file is sealed for good.
                                 again = output.takePages();
                                 read.assign(output.size(), 0);
                                 return output.read(read);
                             })
                      .outcome,
                  Outcome::Done);
        EXPECT_EQ(bool(pages), row.taken);
        EXPECT_FALSE(again);
        ASSERT_EQ(read.size(), row.bytes);
        EXPECT_EQ(read.front(), row.first);
        if (pages) {
            ASSERT_EQ(pages->bytes().size(), row.bytes);
            EXPECT_TRUE(std::equal(read.begin(), read.end(), pages->bytes().begin()));
        }
    }
}

// The limits of one line of /proc/<pid>/limits: its soft and hard columns.
std::pair<std::string, std::string> limitsOf(pid_t pid, const std::string& name) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(name, 0) != 0)
            continue;
        // "Limit" is 26 characters wide, "Soft Limit" and "Hard Limit" 21 each.
        auto column = [&](std::size_t from) {
            std::string value = line.substr(from, 21);
            value.erase(value.find_last_not_of(' ') + 1);
            return value;
        };
        return {column(26), column(47)};
    }
    return {};
}

// A worker starts with its ceilings as its hard limits and no core file; each request lowers its soft limits
// under them, to what that request may spend.
TEST(Worker, TheCeilingsAreHardLimitsAndEachRequestSetsTheSoftOnes) {
    constexpr sandbox::Ceilings kStarted{77, 3ull << 30};
    auto worker = Worker::start(standIn(), {"draw"}, kStarted);
    ASSERT_TRUE(worker);
    EXPECT_EQ(limitsOf(worker->pid(), "Max cpu time"), std::pair(std::string("77"), std::string("77")));
    EXPECT_EQ(limitsOf(worker->pid(), "Max address space"),
              std::pair(std::to_string(3ull << 30), std::to_string(3ull << 30)));
    EXPECT_EQ(limitsOf(worker->pid(), "Max core file size"), std::pair(std::string("0"), std::string("0")));
    ASSERT_EQ(worker->call(requestFor(16, {1, 3, 512ull << 20}), {}).outcome, Outcome::Done);
    // The CPU limit counts the worker's life: what it had spent, this request's second and one more.
    const auto [cpuSoft, cpuHard] = limitsOf(worker->pid(), "Max cpu time");
    EXPECT_GE(std::stoi(cpuSoft), 2);
    EXPECT_LE(std::stoi(cpuSoft), 5);
    EXPECT_EQ(cpuHard, "77");
    EXPECT_EQ(limitsOf(worker->pid(), "Max address space"),
              std::pair(std::to_string(512ull << 20), std::to_string(3ull << 30)));
    // A request that asks for more than the ceilings gets the ceilings.
    ASSERT_EQ(worker->call(requestFor(16, {1, 3, 8ull << 30}), {}).outcome, Outcome::Done);
    EXPECT_EQ(limitsOf(worker->pid(), "Max address space").first, std::to_string(3ull << 30));
    EXPECT_TRUE(worker->hasRoomFor({60, 60, 1 << 30}));
    EXPECT_FALSE(worker->hasRoomFor({76, 60, 1 << 30}));
}

// Writes `text` to the file at `path`; whether it all went.
bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    file.flush();
    return bool(file);
}

// Where the kernel refuses the real worker namespaces of its own, its filter and no-new-privileges still
// hold, it says why, and the app says so in the log once, however many workers start. The refusal is made
// here: in a user namespace of this test's own whose limit of nested ones is 0.
TEST(Worker, WithoutNamespacesTheRealWorkerStillEntersItsSandboxAndTheLogSaysSoOnce) {
    const testkit::TemporaryFolder folder;
    const std::string log = (folder / "log").string();
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string uid = std::to_string(::getuid());
        const std::string gid = std::to_string(::getgid());
        if (::unshare(CLONE_NEWUSER) != 0 || !writeFile("/proc/self/setgroups", "deny") ||
            !writeFile("/proc/self/uid_map", "0 " + uid + " 1") ||
            !writeFile("/proc/self/gid_map", "0 " + gid + " 1") ||
            !writeFile("/proc/sys/user/max_user_namespaces", "0"))
            ::_exit(77);
        core::Logger::setStandardErrorEnabled(false);
        if (!core::Logger::setLogFile(log))
            ::_exit(2);
        for (int started = 0; started < 2; ++started) {
            auto worker = Worker::start(sandbox::WorkerPool::workerProgram(), {}, kCeilings);
            if (!worker)
                ::_exit(3);
            // A request of no kind's: answered as a bad one, after the hello.
            Worker::Request nothing = requestFor(16);
            nothing.kind = sandbox::Kind(0x7fff);
            worker->call(nothing, {});
            const auto confinement = worker->confinement();
            if (!confinement || !confinement->holds(sandbox::Confinement::Filter) ||
                !confinement->holds(sandbox::Confinement::NoNewPrivileges) ||
                !confinement->failed(sandbox::Confinement::Namespaces) || confinement->namespaceError == 0)
                ::_exit(4);
        }
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        std::cout << "[ skipped ] a user namespace of the test's own, to refuse nested ones in: "
                  << "this user may not make one" << std::endl;
        return;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream written(log);
    int lines = 0;
    for (std::string line; std::getline(written, line);) {
        if (line.find("without user and network namespaces") != std::string::npos)
            ++lines;
    }
    EXPECT_EQ(lines, 1);
}

// The threads the process `pid` runs.
std::size_t threadsOf(pid_t pid) {
    const auto tasks = std::filesystem::path("/proc") / std::to_string(pid) / "task";
    return std::size_t(
        std::distance(std::filesystem::directory_iterator(tasks), std::filesystem::directory_iterator()));
}

// The real worker warms up the kinds it is started for, every kind when it is given none: the animation
// renderer starts its threads as it warms up (the SVG kind starts none: gfx_svg_draw_wall_test). Arguments
// that name no kind, or one twice, end it before its hello.
TEST(Worker, TheRealWorkerWarmsUpTheKindsItIsStartedFor) {
    const Bytes notAnAnimation = bytesOf("not an animation");
    for (const std::vector<std::string>& kinds : {std::vector<std::string>{"4", "5"}, {}}) {
        SCOPED_TRACE(testing::PrintToString(kinds));
        auto worker = Worker::start(sandbox::WorkerPool::workerProgram(), kinds, kCeilings);
        ASSERT_TRUE(worker);
        Worker::Request load = requestFor(0);
        load.kind = sandbox::Kind::AnimationLoad;
        load.input = notAnAnimation;
        // The load's parameters: the slot it fills (the cover's, 0) and a reserved word.
        const std::array<std::uint8_t, 8> coverSlot{};
        load.parameters = coverSlot;
        // Read, and refused by the renderer: the worker stays.
        EXPECT_EQ(worker->call(load, {}).outcome, Outcome::NotDone);
        ASSERT_TRUE(worker->usable());
        EXPECT_GT(threadsOf(worker->pid()), 1u);
    }
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"9"}, {"1", "1"}, {"one"}, {"1x"}, {""}}) {
        SCOPED_TRACE(testing::PrintToString(wrong));
        auto worker = Worker::start(sandbox::WorkerPool::workerProgram(), wrong, kCeilings);
        ASSERT_TRUE(worker);
        EXPECT_EQ(worker->call(requestFor(16), {}).outcome, Outcome::EndedUnexpectedly);
        EXPECT_FALSE(worker->confinement());
    }
}

TEST(Worker, AMissingProgramStartsNothing) {
    EXPECT_EQ(Worker::start(standIn().parent_path() / "no-such-worker", {}, kCeilings), nullptr);
}

} // namespace
