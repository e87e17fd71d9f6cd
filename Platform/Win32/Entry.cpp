// The program entry on Windows: store what WinMain received, start the
// framework, run the experiment, and show whatever error escapes it in a
// message box. A program that reported an error ends with status 1.
#include "APIApplicationProperties.h"
#include "Exception.h"
#include "File.h"
#include "Framework.h"

#include <exception>
#include <string>

namespace {

const char* const caption = "Fovix Notification";
const char* const std_caption = "Fovix Notification : std lib exception";

int report(const std::string& text, const char* title) {
    MessageBoxA(nullptr, text.c_str(), title, MB_OK);
    return 1;
}

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR commandLine, int showCommand) {
    Fovix::APIApplicationProperties::startupinfo =
        Fovix::APIApplicationProperties(hInstance, hPrevInstance, commandLine, showCommand);
    if (__argv && __argc > 1)  // the C run-time's split of the command line
        Fovix::AppInfo::arguments.assign(__argv + 1, __argv + __argc);
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    // A Canvas::Error is deliberately not caught: it ends the program abnormally.
    try {
        Fovix::initialize();
        fovix_main();
    } catch (const Fovix::Exception& e) {
        return report(e.to_s(), caption);
    } catch (const char* text) {
        return report(text ? text : "", caption);
    } catch (const std::exception&) {
        // The base class's own description, whatever the exception was.
        return report(std::exception().what(), std_caption);
    }
    return 0;
}
