// A Fovix program whose globals write files, as experiment programs have them:
// a results file opened (and so emptied) when the program starts, and a log
// that gets one line each time the program starts. It writes the results'
// header, takes the display over (starting its guardian), writes one result
// and ends normally.
#include <fovix.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::ofstream results(setting("FOVIX_PROBE_RESULTS"));

struct StartLog {
    StartLog() { std::ofstream(setting("FOVIX_PROBE_LOG"), std::ios::app) << "started" << std::endl; }
} startLog;

}  // namespace

void fovix_main() {
    results << "trial,response" << std::endl;
    Fovix::Canvas canvas(Fovix::Canvas::FULLSCREEN);
    canvas.clear(Fovix::Color(0.5), Fovix::Canvas::BACK);
    canvas.flip(1);
    results << "1,left" << std::endl;
}
