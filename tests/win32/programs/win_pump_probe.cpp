// A Fovix program that sets up a canvas, puts one message in its thread's queue
// as its command line names, and then queries the keyboard at most 200 times:
//   close, destroy   WM_CLOSE / WM_DESTROY posted to the canvas window
//   quit             a quit message (PostQuitMessage)
//   altf4            WM_SYSKEYDOWN of F4 posted to the canvas window
//   f4               WM_KEYDOWN of F4 (a plain key)
//   none             nothing
//   second-canvas    releases the canvas, sets up another one, posts nothing
// It ends with status 0 when all the queries returned.
#include <fovix.h>

#include <windows.h>

#include <string>

using namespace Fovix;

namespace {

void queryKeyboard() {
    for (int i = 0; i < 200; ++i)
        Input::get(Keyboard::escape, Keyboard::pushed);
}

}  // namespace

void fovix_main() {
    const std::string command = GetCommandLineA();
    const std::string kind = command.substr(command.find_last_of(' ') + 1);
    Canvas canvas(Canvas::FULLSCREEN);
    HWND window = FindWindowA("FovixWindow", nullptr);
    if (kind == "close")
        PostMessageA(window, WM_CLOSE, 0, 0);
    else if (kind == "destroy")
        PostMessageA(window, WM_DESTROY, 0, 0);
    else if (kind == "quit")
        PostQuitMessage(0);
    else if (kind == "altf4")
        PostMessageA(window, WM_SYSKEYDOWN, VK_F4, 1 << 29);
    else if (kind == "f4")
        PostMessageA(window, WM_KEYDOWN, VK_F4, 0);
    else if (kind == "second-canvas") {
        canvas.release();
        Canvas second(Canvas::FULLSCREEN);
        second.flip(1);
        queryKeyboard();
        return;
    }
    canvas.flip(1);
    queryKeyboard();
}
