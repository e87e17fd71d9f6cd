// A Fovix program whose fovix_main ends in the way its command line names:
//   return     returns normally
//   exception  throws an Exception raised on behalf of a canvas
//   message    throws an Exception built from a message alone
//   text       throws a character string
//   std        throws a standard-library exception
//   canvas     sets up a canvas, then throws an Exception
//   manifest   prints its DPI awareness and its manifest, then returns
// Started with "arguments" first, it prints each of AppInfo::arguments in brackets.
#include <fovix.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <typeinfo>

using namespace Fovix;

void fovix_main() {
    if (!AppInfo::arguments.empty() && AppInfo::arguments[0] == "arguments") {
        for (const std::string& argument : AppInfo::arguments)
            std::printf("[%s]\n", argument.c_str());
        return;
    }
    const std::string command = GetCommandLineA();
    const std::string kind = command.substr(command.find_last_of(' ') + 1);
    if (kind == "exception")
        throw Exception(typeid(Canvas), "ARGUMENT ERROR", "frame duration must be more than zero.");
    if (kind == "message")
        throw Exception("only a message");
    if (kind == "text")
        throw "a plain text";
    if (kind == "std")
        throw std::runtime_error("a runtime error");
    if (kind == "manifest") {
        const DPI_AWARENESS awareness = GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext());
        std::printf("DPI awareness %d\n", static_cast<int>(awareness));
        HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
        if (found)
            std::fwrite(LockResource(LoadResource(nullptr, found)), 1, SizeofResource(nullptr, found), stdout);
        return;
    }
    if (kind == "canvas") {
        Canvas canvas(Canvas::FULLSCREEN);
        canvas.flip(1);
        throw Exception(typeid(canvas), "TEST ERROR", "thrown while a canvas was set up.");
    }
}
