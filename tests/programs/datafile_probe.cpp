// A Fovix program that writes FOVIX_DATA_ROWS rows of the orientation task to
// the data file FOVIX_DATA_PATH (experiment name FOVIX_DATA_EXPNAME), prints
// the random seed and the file's path, starts one more row and kills itself
// with SIGKILL in the middle of it.
#include <fovix.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

void fovix_main() {
    using namespace Fovix;
    AppInfo::expname = std::getenv("FOVIX_DATA_EXPNAME");
    const int rows = std::atoi(std::getenv("FOVIX_DATA_ROWS"));
    TrialList trials({{"orientation", {-45, 45}}, {"contrast", {0.05, 0.1, 0.2, 0.4, 0.8}}}, 4);
    trials.shuffle(1);
    DataFile data(std::getenv("FOVIX_DATA_PATH"));
    std::cout << "seed " << randomSeed() << "\npath " << data.path() << std::endl;
    for (int row = 1; row <= rows; ++row, trials.next())
        data.writeRow({{"trial", row},
                       {"orientation", trials["orientation"]},
                       {"contrast", trials["contrast"]},
                       {"rt", 400 + row / 3.0},
                       {"response", row % 2 ? "left" : "right"}});
    data.set("trial", rows + 1).set(trials.current());
    std::raise(SIGKILL);
}
