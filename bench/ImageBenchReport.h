// Ratio reporting for the image benchmarks: every benchmark is paired with a
// baseline measured in the same run, and the ratios are printed at the end.
#ifndef FOVIX_IMAGE_BENCH_REPORT_H
#define FOVIX_IMAGE_BENCH_REPORT_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ImageBench {

// Times every iteration of a benchmark; at the end its median and minimum
// become the counters median_ms and min_ms, which a loaded machine disturbs
// far less than the mean.
class IterationTimes {
public:
    explicit IterationTimes(benchmark::State& state) : state(state) {}
    ~IterationTimes() {
        if (times.empty())
            return;
        std::sort(times.begin(), times.end());
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["min_ms"] = times.front();
    }
    void start() { begin = std::chrono::steady_clock::now(); }
    void stop() {
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }

private:
    benchmark::State& state;
    std::chrono::steady_clock::time_point begin;
    std::vector<double> times;
};

// Console output as usual, and for each benchmark the best over its
// repetitions of the real time per iteration (the median where the benchmark
// records one with IterationTimes) and of the CPU time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
            const double toMs = 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto median = run.counters.find("median_ms");
            keepBest(milliseconds, name,
                     median != run.counters.end() ? double(median->second) : run.GetAdjustedRealTime() * toMs);
            keepBest(cpuMilliseconds, name, run.GetAdjustedCPUTime() * toMs);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // For each pair: both real times per iteration, their ratio, and the ratio
    // of the CPU times (steadier on a shared machine).
    void printRatios(const std::vector<std::pair<std::string, std::string>>& pairs,
                     const std::map<std::string, std::string>& notes) const {
        std::printf("\nBest of the repetitions, ratios in the same run:\n");
        for (const auto& pair : pairs) {
            const auto measured = milliseconds.find(pair.first);
            const auto baseline = milliseconds.find(pair.second);
            if (measured == milliseconds.end() || baseline == milliseconds.end())
                continue;
            const auto note = notes.find(pair.first);
            std::printf("  %-26s %9.3f ms  vs %-28s %9.3f ms  ratio %.3f  (CPU ratio %.3f)  %s\n",
                        pair.first.c_str(), measured->second, pair.second.c_str(), baseline->second,
                        measured->second / baseline->second,
                        cpuMilliseconds.at(pair.first) / cpuMilliseconds.at(pair.second),
                        note == notes.end() ? "" : note->second.c_str());
        }
    }

    std::map<std::string, double> milliseconds;
    std::map<std::string, double> cpuMilliseconds;

private:
    static void keepBest(std::map<std::string, double>& times, const std::string& name, double ms) {
        const auto found = times.find(name);
        if (found == times.end() || ms < found->second)
            times[name] = ms;
    }
};

}  // namespace ImageBench

#endif
