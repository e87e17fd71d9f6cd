// The program entry on Windows: store what WinMain received, start the
// framework, run the experiment, and show whatever error escapes it in a
// message box. A program that reported an error, or whose canvas window was
// closed, ends with status 1. The display comes back on every way out: the
// canvases that outlive fovix_main are given back before a report and before
// an exception that is not reported ends the program, and a crash restores the
// display through DisplayGuardian's handlers.
#include "APIApplicationProperties.h"
#include "APICanvasProperties.h"
#include "DisplayGuardian.h"
#include "Exception.h"
#include "File.h"
#include "Framework.h"

#include <exception>
#include <string>

namespace {

const char* const caption = "Fovix Notification";
const char* const std_caption = "Fovix Notification : std lib exception";

int report(const std::string& text, const char* title) {
    Fovix::APICanvasProperties::giveBackAll();
    // A quit message left by a closed window would close the box at once.
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    MessageBoxA(nullptr, text.c_str(), title, MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
    return 1;
}

// The base class's own description, then what the exception itself says.
std::string describe(const std::exception& e) {
    std::string text = std::exception().what();
    const std::string own = e.what() ? e.what() : "";
    if (!own.empty() && own != text)
        text += "\n" + own;
    return text;
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR commandLine, int showCommand) {
    using Fovix::APIApplicationProperties;
    APIApplicationProperties::startupinfo = APIApplicationProperties(hInstance, hPrevInstance, commandLine,
                                                                     showCommand);
    if (__argv && __argc > 1)  // the C run-time's split of the command line
        Fovix::AppInfo::arguments.assign(__argv + 1, __argv + __argc);
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    Fovix::DisplayGuardian::installHandlers();
    APIApplicationProperties::entryThread = GetCurrentThreadId();
    try {
        Fovix::initialize();
        fovix_main();
    } catch (const APIApplicationProperties::WindowClosed&) {
        Fovix::APICanvasProperties::giveBackAll();
        return 1;
    } catch (const Fovix::Exception& e) {
        return report(e.to_s(), caption);
    } catch (const char* text) {
        return report(text ? text : "", caption);
    } catch (const std::exception& e) {
        return report(describe(e), std_caption);
    } catch (...) {
        // A Canvas::Error or anything else unreported still ends the program
        // abnormally, through the run-time's own handling, but only once the
        // display is back.
        Fovix::APICanvasProperties::giveBackAll();
        throw;
    }
    return APIApplicationProperties::closed ? 1 : 0;
}
