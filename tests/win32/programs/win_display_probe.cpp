// A Fovix program that changes the display and then ends as its command line
// names:
//   win_display_probe MODE ENDING [FILE]
// MODE     keep    the current mode, gamma 2.0 loaded
//          switch  800 x 600 at 60 Hz, gamma 2.0 loaded
//          plain   the current mode, gamma untouched
// ENDING   close, destroy, quit   WM_CLOSE / WM_DESTROY to the canvas window, or
//                                 a quit message, then 200 keyboard queries
//          altf4     WM_SYSKEYDOWN of F4, after writing 2311 bytes of records
//                    to FILE with a local std::ofstream that is never flushed
//          canvas-error  sets the canvas up a second time (Canvas::Error)
//          string    throws a std::string
//          crash     writes through a null pointer
//          outlive   the canvas is at file scope; throws an Exception
//          run       flips, querying Escape each frame, until Escape (status
//                    0) or for 30 s (status 3)
// It writes "ready" on standard output once the display is changed.
#include <fovix.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace Fovix;

namespace {

Canvas outliving;

std::vector<std::string> arguments() {
    std::vector<std::string> words;
    std::string command = GetCommandLineA();
    size_t at = 0;
    while (at < command.size()) {
        const bool quoted = command[at] == '"';
        const size_t start = at + (quoted ? 1 : 0);
        const size_t end = command.find(quoted ? '"' : ' ', start);
        words.push_back(command.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? command.size() : command.find_first_not_of(' ', end + 1);
    }
    words.erase(words.begin());  // the program
    return words;
}

void queryKeyboard() {
    for (int i = 0; i < 200; ++i)
        Input::get(Keyboard::escape, Keyboard::pushed);
}

void writeRecords(const std::string& file) {
    std::ofstream results(file, std::ios::binary);
    for (int trial = 0; results.tellp() < 2311 - 23; ++trial)
        results << "trial " << trial << "\tresponse 1\n";
    while (results.tellp() < 2311)
        results << '.';
    HWND window = FindWindowA("FovixWindow", nullptr);
    PostMessageA(window, WM_SYSKEYDOWN, VK_F4, 1 << 29);
    queryKeyboard();
}

}  // namespace

void fovix_main() {
    const std::vector<std::string> args = arguments();
    const std::string mode = args.size() > 0 ? args[0] : "";
    const std::string ending = args.size() > 1 ? args[1] : "";
    Canvas local;
    Canvas& canvas = ending == "outlive" ? outliving : local;
    if (mode == "switch")
        canvas.set(800, 600, 32, 60, Canvas::FULLSCREEN);
    else
        canvas.set(Canvas::FULLSCREEN);
    if (mode != "plain")
        canvas.setGammaValue(2.0, 2.0, 2.0);
    canvas.clear(Color(0, 0.5, 1, 1), Canvas::BACK);
    canvas.flip(1);
    std::printf("ready\n");
    std::fflush(stdout);

    HWND window = FindWindowA("FovixWindow", nullptr);
    if (ending == "close")
        PostMessageA(window, WM_CLOSE, 0, 0);
    else if (ending == "destroy")
        PostMessageA(window, WM_DESTROY, 0, 0);
    else if (ending == "quit")
        PostQuitMessage(0);
    else if (ending == "altf4")
        writeRecords(args.at(2));
    else if (ending == "canvas-error")
        canvas.set(Canvas::FULLSCREEN);
    else if (ending == "string")
        throw std::string("a thrown string");
    else if (ending == "crash")
        *static_cast<volatile int*>(nullptr) = 1;
    else if (ending == "outlive")
        throw Exception(typeid(canvas), "TEST ERROR", "thrown while a canvas outlives fovix_main.");
    else if (ending == "run") {
        const Clock start;
        while ((Clock() - start).at_msec() < 30000) {
            canvas.clear(Color(0, 0.5, 1, 1), Canvas::BACK);
            canvas.flip(1);
            if (Input::get(Keyboard::escape, Keyboard::pushed))
                return;
            Sleep(2);  // no retrace to wait for under wine
        }
        std::exit(3);
    }
    queryKeyboard();
}
