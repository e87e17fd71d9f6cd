// A Fovix program whose fovix_main ends the way FOVIX_PROBE_CASE names, so that
// tests can watch the framework's entry point report it ("state" and
// "arguments" print what the entry point set up, one argument per line in brackets).
#include <fovix.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

namespace Experiment {
struct Stimulus {};
}  // namespace Experiment

void fovix_main() {
    const char* value = std::getenv("FOVIX_PROBE_CASE");
    const std::string probe = value ? value : "";
    if (probe == "exception")
        throw Fovix::Exception(typeid(Experiment::Stimulus), "ARGUMENT ERROR",
                               "frame duration must be more than zero.");
    if (probe == "message")
        throw Fovix::Exception("min exceeds max in random(min, max)");
    if (probe == "string")
        throw "a plain character string";
    if (probe == "std")
        throw std::runtime_error("vector too long");
    if (probe == "unknown")
        throw Fovix::Canvas::Error::ALREADY_SET;  // no Exception: ends the program abnormally
    if (probe == "state")
        std::cout << "initialized " << Fovix::is_initialized << " priority "
                  << Fovix::AppState::getThreadPriority() << std::endl;
    if (probe == "arguments")
        for (const std::string& argument : Fovix::AppInfo::arguments)
            std::cout << "[" << argument << "]\n";
}
