// A Fovix program that exercises the input listener's life cycle the way
// FOVIX_PROBE_CASE names, so that tests can watch how the process ends.
#include <fovix.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

using namespace Fovix;

namespace {

std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void report(const char* what) {
    std::cout << what << " listener " << Input::runningInputListner << " allReleased "
              << Keyboard::allReleased() << " escape " << Input::get(Keyboard::escape, Keyboard::pushed)
              << std::endl;
}

} // namespace

void fovix_main() {
    const std::string probe = setting("FOVIX_PROBE_CASE");
    if (probe == "state") {
        report("started");
    } else if (probe == "restart") {
        Input::stopListener();
        report("stopped");
        Input::startListener();
        report("restarted");
    } else if (probe == "exit") {
        report("exiting");
        std::exit(3);
    } else if (probe == "throw") {
        throw Exception(typeid(Input), "API ERROR", "thrown while the listener runs.");
    } else if (probe == "lose-server") {
        // The X server goes away under a running listener: input goes quiet,
        // and the program goes on to its normal end.
        kill(std::stoi(setting("FOVIX_PROBE_SERVER_PID")), SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Keyboard::update();
        Mouse::update();
        Mouse::x = 10;
        std::cout << "after loss: pushed " << Input::get(Keyboard::A, Keyboard::pushed) << " x "
                  << static_cast<int>(Mouse::x) << std::endl;
    }
}
