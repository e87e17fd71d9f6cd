// Cost of building and reading colours under each calibration mode, against a
// baseline that clamps four doubles inline. Calibration is process-wide and
// cannot return to no calibration, so the benchmarks run in registration
// order: uncalibrated, software gamma value, software table. Last, the heap in
// use after 10,000 table calibrations against after one.
#include "../tests/support/TableCalibrationLoop.h"
#include "Color.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using Fovix::Color;

namespace {

struct PlainColor {
    double r, g, b, a;
};

double levelOf(int i) { return (i & 1023) / 1023.0; }

void BM_Baseline_InlineClamp(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        const double v = levelOf(i++);
        PlainColor c{std::clamp(v, 0.0, 1.0), std::clamp(v, 0.0, 1.0), std::clamp(v, 0.0, 1.0), 1.0};
        benchmark::DoNotOptimize(c);
    }
}

void BM_Color_Uncalibrated(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        Color c(levelOf(i++));
        benchmark::DoNotOptimize(c);
    }
}

void BM_Color_SoftwareGammaValue(benchmark::State& state) {
    Color::forceSoftwareCalibration(true);
    Color::setGammaValue(2.2, 2.2, 2.2);
    int i = 0;
    for (auto _ : state) {
        Color c(levelOf(i++));
        benchmark::DoNotOptimize(c);
    }
}

void BM_Color_SoftwareGammaValue_Read(benchmark::State& state) {
    int i = 0;
    std::vector<Color> colours;
    for (int k = 0; k < 1024; ++k)
        colours.emplace_back(levelOf(k));
    for (auto _ : state)
        benchmark::DoNotOptimize(colours[i++ & 1023].getR());
}

void BM_Color_SoftwareGammaTable(benchmark::State& state) {
    std::vector<double> samples(17);
    for (int k = 0; k < 17; ++k)
        samples[k] = (k / 16.0) * (k / 16.0);
    Color::setGammaTable(samples, samples, samples);
    int i = 0;
    for (auto _ : state) {
        Color c(levelOf(i++));
        benchmark::DoNotOptimize(c);
    }
}

void BM_Color_SoftwareGammaTable_Read(benchmark::State& state) {
    int i = 0;
    std::vector<Color> colours;
    for (int k = 0; k < 1024; ++k)
        colours.emplace_back(levelOf(k));
    for (auto _ : state)
        benchmark::DoNotOptimize(colours[i++ & 1023].getR());
}

// The heap must hold the tables in force only, however many calibrations.
void reportTableCalibrationHeap() {
    FovixTest::calibrateWithMeasuredTable(0);
    const double one = FovixTest::heapInUse() / 1024.0;
    for (int step = 1; step <= 10000; ++step)
        FovixTest::calibrateWithMeasuredTable(step);
    const double many = FovixTest::heapInUse() / 1024.0;
    std::printf("heap in use after 10000 table calibrations %.1f kB, after one %.1f kB\n", many, one);
}

}  // namespace

BENCHMARK(BM_Baseline_InlineClamp);
BENCHMARK(BM_Color_Uncalibrated);
BENCHMARK(BM_Color_SoftwareGammaValue);
BENCHMARK(BM_Color_SoftwareGammaValue_Read);
BENCHMARK(BM_Color_SoftwareGammaTable);
BENCHMARK(BM_Color_SoftwareGammaTable_Read);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reportTableCalibrationHeap();
    return 0;
}
