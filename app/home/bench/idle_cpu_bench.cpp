// What the program costs while nothing happens: the Corvane program in its window on a private X server,
// on the home screen, with no host reachable (the resource hosts and the remote configuration point at a
// closed loopback port, and no ad network exists). After ten seconds of start-up and first failures, its
// CPU time (user + system, from /proc/<pid>/stat) is read over sixty seconds of real time and given as a
// share of one core ("core_percent"). Target: under 2 %. CORVANE_BENCH_PROGRAM, when set, names another
// build of the program to measure (one made before a change, kept beside this one for its resources).
#include "../tests/support/ProgramRun.h"
#include "support/Xvfb.h"

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr auto kStartUp = std::chrono::seconds(10);
// Long enough to take in the banner's retries (every 64 seconds at most) and a cover's loops.
constexpr auto kMeasured = std::chrono::seconds(60);
constexpr const char* kNoHost = "http://127.0.0.1:9/";

// The program in its window, ended when this goes.
class RunningProgram {
public:
    RunningProgram(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& set,
                   const std::filesystem::path& scratch)
        : m_pid(hometest::startProgram(arguments, set, {"WAYLAND_DISPLAY"}, scratch)) {}
    ~RunningProgram() {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return m_pid > 0; }
    // Still running (not exited).
    bool running() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

    // User plus system CPU seconds so far (fields 14 and 15 of /proc/<pid>/stat).
    std::optional<double> cpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
        std::string line;
        if (!std::getline(in, line))
            return std::nullopt;
        // The command name may hold spaces: count fields from the closing parenthesis.
        auto close = line.rfind(')');
        if (close == std::string::npos)
            return std::nullopt;
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        double ticks = 0;
        for (int index = 3; index <= 15 && fields >> field; ++index) {
            if (index == 14 || index == 15)
                ticks += std::stod(field);
        }
        return ticks / double(sysconf(_SC_CLK_TCK));
    }

private:
    pid_t m_pid{0};
};

std::string programPath() {
    const char* other = std::getenv("CORVANE_BENCH_PROGRAM");
    return other && *other ? other : CORVANE_PROGRAM;
}

void BM_IdleHomeWithoutHosts(benchmark::State& state) {
    const std::string program = programPath();
    std::string why;
    auto xvfb = Xvfb::start(why);
    if (!xvfb) {
        state.SkipWithError(("no display: " + why).c_str());
        return;
    }
    auto scratch = std::filesystem::temp_directory_path() / "corvane-idle-cpu-bench";
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::map<std::string, std::string> environment{
        {"CORVANE_HOME", (scratch / "home").string()},
        {"CORVANE_PHOTOS", (scratch / "photos").string()},
        {"CORVANE_RESOURCE_HOST", kNoHost},
        {"CORVANE_FALLBACK_RESOURCE_HOST", kNoHost},
        {"CORVANE_REMOTE_CONFIG_URL", std::string(kNoHost) + "config"}};
    // The first launch shows the guide; the home screen is what later launches show.
    auto first = hometest::runProgram(
        {program, "--headless", "--screenshot", (scratch / "guide.png").string()}, environment, {}, scratch);
    if (first.exitCode != 0) {
        state.SkipWithError("the program failed on its first launch");
        return;
    }
    environment["DISPLAY"] = xvfb->display();
    environment["SDL_VIDEODRIVER"] = "x11";
    benchkit::IterationTimes times(state, "IdleHomeWithoutHosts");
    for (auto _ : state) {
        RunningProgram running({program}, environment, scratch);
        if (!running.started()) {
            state.SkipWithError("the program did not start");
            break;
        }
        std::this_thread::sleep_for(kStartUp);
        auto before = running.cpuSeconds();
        auto from = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kMeasured);
        auto after = running.cpuSeconds();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        if (!running.running() || !before || !after) {
            state.SkipWithError("the program ended before it was measured");
            break;
        }
        state.SetIterationTime(wall);
        times.add(wall * 1000);
        state.counters["core_percent"] = 100 * (*after - *before) / wall;
    }
    times.report();
    std::filesystem::remove_all(scratch);
}

BENCHMARK(BM_IdleHomeWithoutHosts)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
