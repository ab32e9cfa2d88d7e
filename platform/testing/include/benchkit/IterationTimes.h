#pragma once

// Per-iteration wall times of a benchmark loop, for the figures a mean hides: the first iteration of
// the case in this process (a cold run when the case runs alone in a fresh process, e.g. with
// --benchmark_filter), the median and the 90th percentile of the run.
//
//     benchkit::IterationTimes times(state, "case name and arguments");
//     for (auto _ : state) {
//         auto lap = times.lap();
//         ... one iteration ...
//     }
//     times.report(); // counters first_ms, median_ms, p90_ms
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchkit {

class IterationTimes {
public:
    // `key` names the case (with its arguments) in this process.
    IterationTimes(benchmark::State& state, std::string key) : m_state(state), m_key(std::move(key)) {
        m_laps.reserve(1024);
    }

    class Lap {
    public:
        explicit Lap(IterationTimes& owner) : m_owner(owner), m_start(std::chrono::steady_clock::now()) {}
        Lap(const Lap&) = delete;
        Lap& operator=(const Lap&) = delete;
        ~Lap() {
            const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - m_start;
            m_owner.add(ms.count());
        }

    private:
        IterationTimes& m_owner;
        std::chrono::steady_clock::time_point m_start;
    };

    [[nodiscard]] Lap lap() { return Lap(*this); }

    // For loops that time themselves (manual time): one iteration's milliseconds.
    void add(double ms) {
        // Google Benchmark calls a case several times while it sizes the run; only the very first
        // iteration of the process's first call is the cold one.
        firstLaps().try_emplace(m_key, ms);
        m_laps.push_back(ms);
    }

    void report() {
        if (m_laps.empty())
            return;
        std::vector<double> sorted = m_laps;
        std::sort(sorted.begin(), sorted.end());
        m_state.counters["first_ms"] = firstLaps()[m_key];
        m_state.counters["median_ms"] = sorted[sorted.size() / 2];
        m_state.counters["p90_ms"] = sorted[std::min(sorted.size() - 1, sorted.size() * 9 / 10)];
    }

private:
    static std::map<std::string, double>& firstLaps() {
        static std::map<std::string, double> laps;
        return laps;
    }

    benchmark::State& m_state;
    std::string m_key;
    std::vector<double> m_laps;
};

} // namespace benchkit
