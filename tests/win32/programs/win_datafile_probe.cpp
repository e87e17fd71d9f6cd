// A Fovix program that writes FOVIX_DATA_ROWS rows to the data file
// FOVIX_DATA_PATH, starts one more row and ends itself at once with
// TerminateProcess (exit code 9), as a killed program ends.
#include <fovix.h>

#include <windows.h>

#include <cstdlib>

void fovix_main() {
    using namespace Fovix;
    const int rows = std::atoi(std::getenv("FOVIX_DATA_ROWS"));
    DataFile data(std::getenv("FOVIX_DATA_PATH"));
    for (int row = 1; row <= rows; ++row)
        data.writeRow({{"trial", row}, {"rt", 400 + row / 3.0}, {"response", row % 2 ? "left" : "right"}});
    data.set("trial", rows + 1);
    TerminateProcess(GetCurrentProcess(), 9);
}
