// The cost of a data file's per-row sync: 10,000 rows of the orientation task
// written with DataFile::writeRow (each row formatted, written and fsync'ed),
// against the same bytes written by a bare write + fsync per row, and by a
// bare write without sync (what the sync itself costs). The three take turns
// in blocks of 1,000 rows, so that load from elsewhere falls on all of them;
// figures are per row.
#include "DataFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int rows = 10000;
constexpr int block = 1000;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Writes lines [first, first + block) with one write per line, synced or not.
Clock::duration bareRows(int fd, const std::vector<std::string>& lines, int first, bool sync) {
    const auto start = Clock::now();
    for (int i = first; i < first + block; ++i) {
        if (write(fd, lines[i].data(), lines[i].size()) != static_cast<ssize_t>(lines[i].size()) ||
            (sync && fsync(fd) != 0)) {
            std::perror("bare write");
            std::exit(1);
        }
    }
    return Clock::now() - start;
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "fovix-bench-data.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;

    // The rows, and the very lines DataFile writes for them (no field needs quotes).
    std::vector<Fovix::DataRow> values;
    std::vector<std::string> lines;
    for (int i = 0; i < rows; ++i) {
        values.push_back({{"trial", i + 1},
                          {"orientation", i % 2 ? 45 : -45},
                          {"contrast", 0.05 * (1 + i % 5)},
                          {"rt", 350 + (i * 7919 % 1000) / 3.0},
                          {"response", i % 3 ? "left" : "right"}});
        std::string line;
        for (const auto& entry : values.back())
            line += (line.empty() ? "" : "\t") + entry.second.text();
        lines.push_back(line + "\n");
    }

    Clock::duration ours{}, synced{}, unsynced{};
    Fovix::DataFile data((folder / "ours.tsv").string());
    const int syncedFd = open((folder / "synced.tsv").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    const int unsyncedFd = open((folder / "unsynced.tsv").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    for (int first = 0; first < rows; first += block) {
        const auto start = Clock::now();
        for (int i = first; i < first + block; ++i)
            data.writeRow(values[i]);
        ours += Clock::now() - start;
        synced += bareRows(syncedFd, lines, first, true);
        unsynced += bareRows(unsyncedFd, lines, first, false);
    }
    close(syncedFd);
    close(unsyncedFd);
    std::ifstream oursFile(data.path()), syncedFile(folder / "synced.tsv");
    const std::string oursText((std::istreambuf_iterator<char>(oursFile)), std::istreambuf_iterator<char>());
    const std::string syncedText((std::istreambuf_iterator<char>(syncedFile)), std::istreambuf_iterator<char>());
    fs::remove_all(folder);
    if (oursText.size() < syncedText.size() ||
        oursText.compare(oursText.size() - syncedText.size(), syncedText.size(), syncedText) != 0) {
        std::fprintf(stderr, "the bare writes did not write the bytes DataFile wrote\n");
        return 1;
    }

    const double perRow = microseconds(ours) / rows;
    const double syncedPerRow = microseconds(synced) / rows;
    const double unsyncedPerRow = microseconds(unsynced) / rows;
    size_t bytes = 0;
    for (const std::string& line : lines)
        bytes += line.size();
    std::printf("%d rows of %.1f bytes on average, in %s\n", rows, static_cast<double>(bytes) / rows,
                folder.c_str());
    std::printf("  DataFile::writeRow, synced     %10.2f us per row\n", perRow);
    std::printf("  bare write + fsync             %10.2f us per row\n", syncedPerRow);
    std::printf("  bare write, no sync            %10.2f us per row\n", unsyncedPerRow);
    std::printf("per row: ours %.2f baseline %.2f nosync %.2f (us)\n", perRow, syncedPerRow, unsyncedPerRow);
    return 0;
}
