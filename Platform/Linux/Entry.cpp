// The program entry on Linux: start the framework, run the experiment, and
// report in one line on standard output whatever error escapes it.
#include "Exception.h"
#include "File.h"
#include "Framework.h"

#include <cstdio>
#include <exception>
#include <iostream>

namespace {

int report(const std::string& line) {
    std::cout << line << std::endl;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        Fovix::AppInfo::arguments.assign(argv + 1, argv + argc);
    // A Canvas::Error is deliberately not caught: it ends the program abnormally.
    try {
        Fovix::initialize();
        fovix_main();
    } catch (const Fovix::Exception& e) {
        return report(e.to_s());
    } catch (const char* text) {
        return report(text ? text : "");
    } catch (const std::exception& e) {
        return report(e.what());
    }
    return 0;
}
