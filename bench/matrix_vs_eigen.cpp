// Fovix matrices against Eigen 3.4 on the same work, in one run:
//   sum:     D = A + B - C * 2.0            (1000 x 1000)
//   product: D = A * B                      (512 x 512)
//   view:    M(rows 251-750, cols 251-750) = S   (a 500 x 500 view of 1000 x 1000)
// Both sides use row-major storage. The repetitions of all six run interleaved in
// random order, so that load from other programs falls on both sides alike. At
// the end the ratio Fovix time / Eigen time is printed for each pair.
#include "Matrix.h"
#include "Range.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using EigenMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Gives both libraries identical inputs from a formula, so no data has to be shared between them.
// Each seed gives a different matrix, and every entry lies within [-1, 1].
double valueAt(int i, int j, double seed) { return std::sin(seed + 0.37 * i + 0.11 * j); }

// The loops run from 1 to rows and cols inclusive, matching the 1-based indexing used throughout
// for Fovix matrices, as in d(1, 1).
Fovix::Matrix fovixMatrix(int rows, int cols, double seed) {
    Fovix::Matrix m(rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            m(i, j) = valueAt(i, j, seed);
    return m;
}

// Passes i + 1 and j + 1, so Eigen's 0-based entry (0, 0) gets the same value as Fovix's entry (1,
// 1), and the two matrices hold equal data.
EigenMatrix eigenMatrix(int rows, int cols, double seed) {
    EigenMatrix m(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            m(i, j) = valueAt(i + 1, j + 1, seed);
    return m;
}

// With VIEW_OFFSET 250 and VIEW_SIZE 500, the view covers 1-based rows and columns 251 to 750 of
// the 1000 x 1000 matrix.
constexpr int SUM_SIZE = 1000;
constexpr int PRODUCT_SIZE = 512;
constexpr int VIEW_BASE = 1000;
constexpr int VIEW_SIZE = 500;
constexpr int VIEW_OFFSET = 250;

// All operands and d are built before the timed loop, so each iteration times only the expression
// and its assignment.
void fovixSum(benchmark::State& state) {
    const Fovix::Matrix a = fovixMatrix(SUM_SIZE, SUM_SIZE, 1);
    const Fovix::Matrix b = fovixMatrix(SUM_SIZE, SUM_SIZE, 2);
    const Fovix::Matrix c = fovixMatrix(SUM_SIZE, SUM_SIZE, 3);
    Fovix::Matrix d(SUM_SIZE, SUM_SIZE);
    for (auto _ : state) {
        d = a + b - c * 2.0;
        // DoNotOptimize on one element, together with ClobberMemory, keeps the compiler from
        // discarding the assignment to d.
        benchmark::DoNotOptimize(d(1, 1));
        benchmark::ClobberMemory();
    }
}

void eigenSum(benchmark::State& state) {
    const EigenMatrix a = eigenMatrix(SUM_SIZE, SUM_SIZE, 1);
    const EigenMatrix b = eigenMatrix(SUM_SIZE, SUM_SIZE, 2);
    const EigenMatrix c = eigenMatrix(SUM_SIZE, SUM_SIZE, 3);
    EigenMatrix d(SUM_SIZE, SUM_SIZE);
    for (auto _ : state) {
        // noalias tells Eigen that d does not overlap a, b or c, so the result is written directly
        // into d.
        d.noalias() = a + b - c * 2.0;
        benchmark::DoNotOptimize(d.data());
        benchmark::ClobberMemory();
    }
}

void fovixProduct(benchmark::State& state) {
    const Fovix::Matrix a = fovixMatrix(PRODUCT_SIZE, PRODUCT_SIZE, 4);
    const Fovix::Matrix b = fovixMatrix(PRODUCT_SIZE, PRODUCT_SIZE, 5);
    Fovix::Matrix d(PRODUCT_SIZE, PRODUCT_SIZE);
    for (auto _ : state) {
        d = a * b;
        benchmark::DoNotOptimize(d(1, 1));
        benchmark::ClobberMemory();
    }
}

void eigenProduct(benchmark::State& state) {
    const EigenMatrix a = eigenMatrix(PRODUCT_SIZE, PRODUCT_SIZE, 4);
    const EigenMatrix b = eigenMatrix(PRODUCT_SIZE, PRODUCT_SIZE, 5);
    EigenMatrix d(PRODUCT_SIZE, PRODUCT_SIZE);
    for (auto _ : state) {
        // Without noalias, Eigen evaluates a product into a temporary first, in case the
        // destination aliases an operand.
        d.noalias() = a * b;
        benchmark::DoNotOptimize(d.data());
        benchmark::ClobberMemory();
    }
}

void fovixView(benchmark::State& state) {
    Fovix::Matrix m = fovixMatrix(VIEW_BASE, VIEW_BASE, 6);
    const Fovix::Matrix s = fovixMatrix(VIEW_SIZE, VIEW_SIZE, 7);
    Fovix::Range rows;
    Fovix::Range cols;
    for (auto _ : state) {
        // The chained comparisons on rows and cols describe the span 251 to 750 on each axis, and
        // assigning s writes into that part of m.
        m(VIEW_OFFSET + 1 <= rows <= VIEW_OFFSET + VIEW_SIZE,
          VIEW_OFFSET + 1 <= cols <= VIEW_OFFSET + VIEW_SIZE) = s;
        benchmark::DoNotOptimize(m(1, 1));
        benchmark::ClobberMemory();
    }
}

void eigenView(benchmark::State& state) {
    EigenMatrix m = eigenMatrix(VIEW_BASE, VIEW_BASE, 6);
    const EigenMatrix s = eigenMatrix(VIEW_SIZE, VIEW_SIZE, 7);
    for (auto _ : state) {
        // block takes a 0-based start and a size, so (250, 250, 500, 500) covers the same elements
        // as the Fovix view.
        m.block(VIEW_OFFSET, VIEW_OFFSET, VIEW_SIZE, VIEW_SIZE) = s;
        benchmark::DoNotOptimize(m.data());
        benchmark::ClobberMemory();
    }
}

// Nine repetitions each, with only the aggregates reported. main reads the median aggregate of
// each.
BENCHMARK(fovixSum)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(eigenSum)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(fovixProduct)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(eigenProduct)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(fovixView)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(eigenView)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Prints the usual table and remembers each benchmark's median time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Prints the normal table first, then stores the median aggregate's real and CPU times by
    // function name, in the registered unit of microseconds.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
                cpu_medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
    }

    std::map<std::string, double> medians;
    std::map<std::string, double> cpu_medians;
};

}  // namespace

// Copies argv so that the random-interleaving flag can be inserted right after the program name.
// The benchmark library then reads it like any flag from the command line, and the repetitions of
// all six benchmarks are mixed.
int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    // A char array rather than a string literal, because Initialize takes mutable char pointers.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    // Passed by pointer because Initialize rewrites the count as it removes the flags it
    // recognises.
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nMedians of 9 repetitions, wall clock: Fovix, Eigen, Fovix / Eigen [goal], and the ratio of\n"
                "the calling thread's CPU times (which leaves out OpenBLAS's worker threads)\n");
    // goal is the largest acceptable Fovix / Eigen ratio. For example, 1150 us against 1000 us
    // gives 1.15, which exceeds 1.1 and prints SLOWER THAN GOAL.
    const struct {
        const char* name;
        const char* fovix;
        const char* eigen;
        double goal;
    } pairs[] = {{"(a) D = A + B - C * 2.0, 1000 x 1000", "fovixSum", "eigenSum", 1.1},
                 {"(b) D = A * B, 512 x 512", "fovixProduct", "eigenProduct", 1.2},
                 {"(c) 500 x 500 view of 1000 x 1000 = S", "fovixView", "eigenView", 1.1}};
    for (const auto& pair : pairs) {
        const auto fovix = reporter.medians.find(pair.fovix);
        const auto eigen = reporter.medians.find(pair.eigen);
        // Skips a pair whose benchmarks did not run, for example when a --benchmark_filter left
        // one out.
        if (fovix == reporter.medians.end() || eigen == reporter.medians.end())
            continue;
        const double ratio = fovix->second / eigen->second;
        // ReportRuns fills cpu_medians together with medians, so both keys found above are present
        // in it too.
        const double cpu_ratio = reporter.cpu_medians[pair.fovix] / reporter.cpu_medians[pair.eigen];
        std::printf("  %-40s %10.1f us %10.1f us %6.3f  [<= %.1f] %-16s cpu %6.3f\n", pair.name, fovix->second,
                    eigen->second, ratio, pair.goal, ratio <= pair.goal ? "ok" : "SLOWER THAN GOAL", cpu_ratio);
    }
    benchmark::Shutdown();
    return 0;
}
