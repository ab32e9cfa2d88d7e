// The plain ISNet forward at its trained size (1024) with several worker-thread counts, on an idle CPU set
// and with one and two of its CPUs kept busy by other processes, to choose how many threads the engine asks
// for. Everything alternates: each round takes the conditions in turn and, within each, every thread count
// once, starting one further along each round, so a drift of the shared machine falls on all of them.
//
// Run it pinned to the CPU set under study (e.g. `taskset -c 4-7`); the busy processes are spinning
// children in that same set, as `stress-ng --cpu N` would be. The argument is the number of rounds.
#include <core/UsableCpuCount.h>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kPhoto = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
constexpr int kSide = 1024;
constexpr int kMaxBusy = 2;

// Processes that keep `count` CPUs of this process's set busy until they are dropped.
class BusyCpus {
public:
    explicit BusyCpus(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                for (;;)
                    asm volatile("" ::: "memory");
            }
            if (child > 0)
                m_children.push_back(child);
        }
    }
    ~BusyCpus() {
        for (pid_t child : m_children)
            kill(child, SIGKILL);
        for (pid_t child : m_children)
            waitpid(child, nullptr, 0);
    }
    BusyCpus(const BusyCpus&) = delete;
    BusyCpus& operator=(const BusyCpus&) = delete;
    bool complete(int count) const { return int(m_children.size()) == count; }

private:
    std::vector<pid_t> m_children;
};

// All usable, one fewer, half, one: the candidates, largest first, without repeats.
std::vector<int> threadCounts(int usable) {
    std::vector<int> counts{usable, usable - 1, usable / 2, 1};
    counts.erase(std::remove_if(counts.begin(), counts.end(), [](int n) { return n < 1; }), counts.end());
    std::sort(counts.rbegin(), counts.rend());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_Forward1024ThreadsUnderLoad(benchmark::State& state) {
    cv::dnn::Net net = cv::dnn::readNetFromONNX(ORLIN_MODEL_SOURCE "/isnet_reference.onnx");
    const cv::Mat photo = cv::imread(kPhoto, cv::IMREAD_COLOR);
    if (net.empty() || photo.empty()) {
        state.SkipWithError("missing the reference model (run scripts/setup) or the photo (python3-skimage)");
        return;
    }
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    cv::Mat square, rgb;
    cv::resize(photo, square, {kSide, kSide}, 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(square, rgb, cv::COLOR_BGR2RGB);
    const cv::Mat blob = cv::dnn::blobFromImage(rgb, 1.0, {}, {}, false, false, CV_32F);

    const int usable = core::usableCpuCount();
    const std::vector<int> counts = threadCounts(usable);
    auto forward = [&](int threads) {
        cv::setNumThreads(threads);
        const auto start = std::chrono::steady_clock::now();
        net.setInput(blob);
        cv::Mat out = net.forward();
        benchmark::DoNotOptimize(out.data);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    forward(usable); // the network's own set-up on its first pass

    const int rounds = static_cast<int>(state.range(0));
    std::map<std::pair<int, int>, std::vector<double>> times; // (busy CPUs, threads) → ms
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (int c = 0; c <= kMaxBusy; ++c) {
                const int busy = (c + round) % (kMaxBusy + 1);
                BusyCpus load(busy);
                if (!load.complete(busy)) {
                    state.SkipWithError("could not start the busy processes");
                    return;
                }
                for (size_t i = 0; i < counts.size(); ++i) {
                    const int threads = counts[(i + round) % counts.size()];
                    times[{busy, threads}].push_back(forward(threads));
                }
            }
        }
    }
    std::printf(
        "\nusable CPUs %d, %d rounds; median ms (fastest-slowest)\n| threads | idle | 1 busy | 2 busy | 1 "
        "busy / idle | 2 busy / idle |\n|---|---|---|---|---|---|\n",
        usable, rounds);
    for (int threads : counts) {
        double medians[kMaxBusy + 1];
        std::printf("| %d |", threads);
        for (int busy = 0; busy <= kMaxBusy; ++busy) {
            const auto& values = times[{busy, threads}];
            medians[busy] = median(values);
            std::printf(" %.0f (%.0f-%.0f) |", medians[busy], *std::min_element(values.begin(), values.end()),
                        *std::max_element(values.begin(), values.end()));
            state.counters["t" + std::to_string(threads) + "_busy" + std::to_string(busy) + "_ms"] =
                medians[busy];
        }
        std::printf(" %.2f | %.2f |\n", medians[1] / medians[0], medians[2] / medians[0]);
    }
    std::fflush(stdout);
}
BENCHMARK(BM_Forward1024ThreadsUnderLoad)
    ->Arg(5)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
