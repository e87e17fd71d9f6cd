// What streaming the frame log to its file costs a flip, on the X server named
// by $DISPLAY (bench/run: Xvfb at 60 Hz). Blocks of 60 flip(1) take turns in
// three ways: no log, the log in memory (startFrameLog(n)), and the log
// streamed to a file (startFrameLog(path, n), its thread writing and syncing a
// batch every quarter second); 10 blocks each, so that load from elsewhere
// falls on all three. For each flip: the calling thread's CPU time inside flip
// (CLOCK_THREAD_CPUTIME_ID, which includes the spin of the last stretch before
// a vblank) and how long after the frame's onset flip returned. Medians and
// 99th percentiles per way; the baseline is no log.
#include <fovix.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int block = 60;
constexpr int rounds = 10;

double threadCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

struct Way {
    const char* name;
    std::vector<double> cpu;      // us per flip
    std::vector<double> latency;  // us from the onset to flip's return
};

}  // namespace

int main() {
    Fovix::AppState::initialize();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("fovix-bench-frame-log-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    try {
        Fovix::Canvas canvas(Fovix::Canvas::FULLSCREEN);
        Way ways[3] = {{"none", {}, {}}, {"memory", {}, {}}, {"streamed", {}, {}}};
        for (int round = 0; round < rounds; ++round) {
            for (int w = 0; w < 3; ++w) {
                if (w == 1)
                    canvas.startFrameLog(block + 10);
                else if (w == 2)
                    canvas.startFrameLog((folder / ("frames" + std::to_string(round) + ".tsv")).string(),
                                         block + 10);
                for (int i = 0; i < block; ++i) {
                    canvas.clear(Fovix::Color(i % 2 ? 0.25 : 0.75), Fovix::Canvas::BACK);
                    const double before = threadCpuMicroseconds();
                    canvas.flip(1);
                    const double cpu = threadCpuMicroseconds() - before;
                    if (i < 2)
                        continue;  // the first flips of a block wait for the way's change
                    ways[w].cpu.push_back(cpu);
                    const Fovix::Canvas::FrameRecord& r = canvas.lastFrame();
                    ways[w].latency.push_back((r.returned - r.onset).at_msec() * 1e3);
                }
                canvas.stopFrameLog();
            }
        }
        std::printf("%d blocks of %d flip(1) per way, taking turns\n", rounds, block);
        for (const Way& w : ways)
            std::printf("%-9s cpu per flip us: median %.1f p99 %.1f | onset to return us: median %.1f p99 %.1f\n",
                        w.name, percentile(w.cpu, 0.5), percentile(w.cpu, 0.99), percentile(w.latency, 0.5),
                        percentile(w.latency, 0.99));
        const double none = percentile(ways[0].cpu, 0.5);
        std::printf("ratio     cpu median streamed/none %.3f memory/none %.3f\n",
                    none > 0 ? percentile(ways[2].cpu, 0.5) / none : 0.0,
                    none > 0 ? percentile(ways[1].cpu, 0.5) / none : 0.0);
    } catch (const Fovix::Exception& e) {
        std::printf("%s\n", e.to_s().c_str());
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::filesystem::remove_all(folder);
    return 0;
}
