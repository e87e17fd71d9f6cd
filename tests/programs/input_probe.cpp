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
    std::cout << what << " listener " << Input::runningInputListner << " allReleased " << Keyboard::allReleased()
              << " escape " << Input::get(Keyboard::escape, Keyboard::pushed) << std::endl;
}

}  // namespace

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
    } else if (probe.compare(0, 11, "lose-server") == 0) {
        // The X server goes away under a running listener, while the program
        // sleeps, waits for a key, or asks for one in a loop: the program ends.
        const pid_t server = std::stoi(setting("FOVIX_PROBE_SERVER_PID"));
        std::thread([server] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kill(server, SIGKILL);
        }).detach();
        std::cout << "waiting" << std::endl;
        if (probe == "lose-server-waiting") {
            Keyboard::wait(Keyboard::escape, true);
        } else if (probe == "lose-server-polling") {
            while (!Input::get(Keyboard::escape, Keyboard::pushed)) {
            }
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(5));
        }
        std::cout << "went on" << std::endl;
    }
}
